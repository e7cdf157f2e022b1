import { describe, expect, it, vi } from 'vitest';
import { boot, isCustomerWindow } from './boot';

function page() {
  const doc = document.implementation.createHTMLDocument('Quorvel');
  const root = doc.createElement('div');
  root.id = 'root';
  doc.body.appendChild(root);
  return doc;
}

describe('boot', () => {
  it('sets the title, drops stale lock keys, starts labels, loads the dictionary, then renders', async () => {
    localStorage.setItem('morvanta.applock.pending.v1.u1', 'x');
    localStorage.setItem('morvanta.applock.record', 'keep');
    const order: string[] = [];
    const doc = page();
    await boot({
      document: doc, search: '',
      startLabels: () => order.push('labels'),
      loadDictionary: async () => { order.push('dictionary'); },
      render: () => order.push('render'),
    });
    expect(doc.title).toBe('Palvento');
    expect(order).toEqual(['labels', 'dictionary', 'render']);
    expect(localStorage.getItem('morvanta.applock.pending.v1.u1')).toBeNull();
    expect(localStorage.getItem('morvanta.applock.record')).toBe('keep');
  });

  it('draws the first screen once the font\'s faces are in, in the customer window too', async () => {
    for (const search of ['', '?app=customer']) {
      const order: string[] = [];
      let faces: () => void = () => {};
      const done = boot({
        document: page(), search, startLabels: () => {}, loadDictionary: async () => {}, loadKept: async () => {}, installStores: async () => {},
        firstFaces: () => new Promise<void>((r) => { faces = () => { order.push('faces'); r(); }; }),
        render: () => order.push('render'), views: { customer: () => null, wrapApp: () => null },
      });
      await new Promise((r) => setTimeout(r, 5));
      expect(order).toEqual([]);
      faces();
      await done;
      expect(order).toEqual(['faces', 'render']);
    }
  });

  it('renders also when the dictionary fails to load', async () => {
    const render = vi.fn();
    await boot({ document: page(), search: '', startLabels: () => {}, loadDictionary: async () => { throw new Error('chunk missing'); }, render });
    expect(render).toHaveBeenCalledTimes(1);
  });

  it('reads the kept records with the dictionary before the first render, and renders when that read fails', async () => {
    const order: string[] = [];
    let answer: () => void = () => {};
    const kept = new Promise<void>((r) => { answer = r; });
    const done = boot({
      document: page(), search: '', startLabels: () => {}, loadDictionary: async () => { order.push('dictionary'); },
      loadKept: () => kept.then(() => { order.push('kept'); }), render: () => order.push('render'),
    });
    await new Promise((r) => setTimeout(r, 10));
    expect(order).toEqual(['dictionary']);
    answer();
    await done;
    expect(order).toEqual(['dictionary', 'kept', 'render']);
    const render = vi.fn();
    await boot({ document: page(), search: '', startLabels: () => {}, loadDictionary: async () => {},
      loadKept: async () => { throw new Error('no database'); }, render });
    expect(render).toHaveBeenCalledTimes(1);
  });

  it('joins the offline keep to the client before the first render, but not in the customer window', async () => {
    const order: string[] = [];
    const deps = {
      startLabels: () => {}, loadDictionary: async () => {}, loadKept: async () => {},
      installStores: async () => { await new Promise((r) => setTimeout(r, 5)); order.push('stores'); },
      render: () => order.push('render'),
    };
    await boot({ document: page(), search: '', ...deps });
    await boot({ document: page(), search: '?app=customer', ...deps });
    expect(order).toEqual(['stores', 'render', 'render']);
  });

  it('stops without a root element', async () => {
    const doc = document.implementation.createHTMLDocument('x');
    await expect(boot({ document: doc, search: '', startLabels: () => {}, loadDictionary: async () => {}, render: () => {} }))
      .rejects.toThrow('#root missing from index.html');
  });

  it('knows the customer window by its address', () => {
    expect(isCustomerWindow('?app=customer')).toBe(true);
    expect(isCustomerWindow('?app=main')).toBe(false);
  });
});
