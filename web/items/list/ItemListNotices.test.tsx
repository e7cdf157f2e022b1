// The item list's answer notices against a fake cloud: the barcode question only to an owner or
// admin with no answer kept in the cloud, and the GST answers of kept items, one by one or for a
// whole HSN, stopping at the first item the cloud refuses.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { get, putRows } from '../../cloud/localdb';
import { setReachable } from '../../cloud/transport';
import { envelope, failure, fakeFetch, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { ItemList } from './ItemList';
import { barcodeAnswerKey, useBarcodeAnswer } from './barcodeAnswer';

const MEDICINE_RULE = {
  kind: 'HSN', prefix: '3004', except: [], question: 'Is it one of the life-saving drugs listed in Notification 10/2025?',
  options: [{ variant: 'lifesaving', label: 'Listed life-saving drug', rateBps: 0, exempt: true }, { variant: 'default', label: 'Any other medicine', rateBps: 500, exempt: false }],
};
const RICE_RULE = {
  kind: 'HSN', prefix: '1006', except: [], question: 'Is it sold loose or pre-packed and labelled?',
  options: [{ variant: 'loose', label: 'Loose', rateBps: 0, exempt: true }, { variant: 'packed', label: 'Pre-packed', rateBps: 500, exempt: false }],
};
const item = (id: string, name: string, hsnCode: string, extra: Record<string, unknown> = {}) =>
  ({ id, serverId: id, name, hsnCode, unit: 'PCS', _sync: 'synced', isActive: true, ...extra });

type Cloud = { prefs?: Record<string, unknown> | 'fail'; refuse?: string; putFails?: boolean };
function cloud(c: Cloud = {}) {
  return fakeFetch((r: SeenRequest) => {
    if (r.path === '/business-preferences' && r.method === 'GET') return c.prefs === 'fail' ? failure(500, 'Down') : envelope(c.prefs ?? {});
    if (r.path === '/business-preferences') return c.putFails ? failure(403, 'Only the owner can change this') : envelope({ itemBarcodeAnswer: (r.body as { itemBarcodeEnabled: boolean }).itemBarcodeEnabled });
    if (r.path === '/gst/rates/questions') return envelope({ items: [MEDICINE_RULE, RICE_RULE] });
    if (r.method === 'PATCH' && r.path.startsWith('/products/')) {
      const id = r.path.split('/')[2]!;
      return id === c.refuse ? failure(422, 'This item is locked for the audit') : envelope({ id, ...(r.body as object) });
    }
    return envelope({ items: [], pagination: { total: 0, totalPages: 1 } });
  });
}
const show = (business: Record<string, unknown>) => render(<ItemList go={() => {}} onSignedOut={() => {}} business={{ id: 'b1', industryType: 'pharmacy', registrationType: 'regular', ...business }} />);
// Lets the replies already given reach the screen: a few turns of the event loop, no clock.
const settle = () => act(async () => { for (let i = 0; i < 5; i += 1) await new Promise((r) => setTimeout(r, 0)); });
const patches = (seen: SeenRequest[]) => seen.filter((r) => r.method === 'PATCH').map((r) => [r.path, r.body]);

beforeEach(async () => {
  await freshShop('b1');
  localStorage.clear();
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); setReachable(true); });

describe('the barcode question', () => {
  it.each([
    ['owner', {}, true],
    ['admin', { itemBarcodeAnswer: null }, true],
    ['owner', { itemBarcodeAnswer: false }, false],
    ['cashier', {}, false],
    ['manager', {}, false],
  ])('%s with preferences %j: asked %s', async (role, prefs, asked) => {
    const { seen } = cloud({ prefs });
    show({ role });
    const readPrefs = () => seen.some((r) => r.path === '/business-preferences');
    if (asked) expect(await screen.findByText('Do you scan barcodes on your items?', { selector: 'div' }, { timeout: 5000 })).toBeTruthy();
    else {
      await waitFor(() => expect(readPrefs()).toBe(true), { timeout: 5000 });
      await settle();
      expect(screen.queryByText('Do you scan barcodes on your items?', { selector: 'div' })).toBeNull();
    }
  }, 20_000);

  it('an answer is sent once, kept for this shop and hides the question; a refusal shows its reason and keeps it', async () => {
    const { seen } = cloud({ putFails: true });
    show({ role: 'owner' });
    fireEvent.click(await screen.findByRole('button', { name: 'No' }, { timeout: 5000 }));
    expect((await screen.findByRole('alert', undefined, { timeout: 5000 })).textContent).toBe('Only the owner can change this');
    expect(localStorage.getItem(barcodeAnswerKey())).toBeNull();
    cleanup();
    cloud();
    show({ role: 'owner' });
    fireEvent.click(await screen.findByRole('button', { name: 'No' }, { timeout: 5000 }));
    await waitFor(() => expect(screen.queryByText('Do you scan barcodes on your items?', { selector: 'div' })).toBeNull(), { timeout: 5000 });
    expect(localStorage.getItem('morvanta.barcodeAnswer.b1')).toBe('no');
    expect(seen.filter((r) => r.method === 'PUT').map((r) => r.body)).toEqual([{ itemBarcodeEnabled: false }]);
  }, 20_000);

  it.each([
    ['the cloud\'s answer replaces the kept one', 'yes', { itemBarcodeAnswer: false }, false, 'no'],
    ['no answer in the cloud removes the kept one', 'yes', {}, null, null],
    ['a failed read keeps the kept one', 'no', 'fail' as const, false, 'no'],
  ])('the kept answer: %s', async (_what, keptValue, prefs, shown, after) => {
    localStorage.setItem(barcodeAnswerKey(), keptValue);
    const { seen } = cloud({ prefs });
    const answers: Array<boolean | null> = [];
    function Probe() { answers.push(useBarcodeAnswer()); return null; }
    render(<Probe />);
    expect(answers[0]).toBe(keptValue === 'yes');
    await waitFor(() => expect(seen.some((r) => r.path === '/business-preferences')).toBe(true), { timeout: 5000 });
    await waitFor(() => expect(answers.at(-1)).toBe(shown), { timeout: 5000 });
    expect(localStorage.getItem(barcodeAnswerKey())).toBe(after);
  }, 20_000);
});

describe('GST answers', () => {
  const medicines = () => putRows('products', [
    item('m1', 'Paracetamol 500', '30049099'), item('m2', 'Cough syrup', '30049011'), item('m3', 'Risdiplam 60 mg', '30049099'),
    item('m4', 'Vitamin C', '30049099', { gstVariant: 'default' }), item('m5', 'Old stock', '30049099', { isActive: false }),
  ] as never);

  it.each([
    ['medicines only', false, /^3 items need one GST answer — nearly every medicine is 5%\./],
    ['with loose rice', true, /^4 items need one GST answer — their HSN has two rates/],
  ])('the notice counts the kept items without an answer: %s', async (_what, rice, text) => {
    await medicines();
    if (rice) await putRows('products', [item('r1', 'Sona masoori', '1006')] as never);
    cloud({ prefs: { itemBarcodeAnswer: true } });
    show({ role: 'owner' });
    await waitFor(() => expect(screen.getByTestId('gst-answers').textContent).toMatch(text), { timeout: 5000 });
  }, 20_000);

  it('a shop that issues no tax invoices is not asked', async () => {
    await medicines();
    const { seen } = cloud({ prefs: { itemBarcodeAnswer: true } });
    const view = show({ role: 'owner', registrationType: 'composition' });
    await waitFor(() => expect(seen.some((r) => r.path === '/gst/rates/questions')).toBe(true), { timeout: 5000 });
    await settle();
    expect(screen.queryByTestId('gst-answers')).toBeNull();
    // The same kept items ask a regular shop.
    view.unmount();
    show({ role: 'owner' });
    expect(await screen.findByTestId('gst-answers', undefined, { timeout: 5000 })).toBeTruthy();
  }, 20_000);

  it('marking a whole HSN asks first, then saves item by item and stops at the one refused; the earlier keep their answer', async () => {
    await medicines();
    const { seen } = cloud({ prefs: { itemBarcodeAnswer: true }, refuse: 'm3' });
    show({ role: 'owner' });
    fireEvent.click(await screen.findByRole('button', { name: 'Answer now' }, { timeout: 5000 }));
    // Cough syrup has an HSN of its own: it is asked on its own card only.
    expect(screen.getByText('All 2 items with HSN 30049099:')).toBeTruthy();
    expect(screen.queryByText(/^All 1 items/)).toBeNull();
    expect(screen.getByText('Risdiplam 60 mg (HSN 30049099): Is it one of the 37 drugs named in Annexure I of Notification 10/2025? Every other medicine is 5%.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Listed life-saving drug · Nil' })).toBeNull();
    fireEvent.click(within(screen.getByText('All 2 items with HSN 30049099:').parentElement!).getByRole('button', { name: 'Any other medicine · 5%' }));
    expect(await screen.findByText('Mark all 2 items with HSN 30049099 as: Any other medicine · 5%?')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Yes' }));
    expect((await screen.findByRole('alert', undefined, { timeout: 5000 })).textContent).toBe('This item is locked for the audit');
    const answer = { gstVariant: 'default', isGstExempt: false, defaultGstRateBps: 500 };
    expect(patches(seen)).toEqual([['/products/m1', answer], ['/products/m3', answer]]);
    expect((await get('products', 'm1'))?.gstVariant).toBe('default');
    expect((await get('products', 'm3'))?.gstVariant).toBeUndefined();
    await waitFor(() => expect(screen.getByTestId('gst-answers').textContent).toMatch(/^2 items need one GST answer/), { timeout: 5000 });
  }, 20_000);

  it('one item answered on its own card', async () => {
    await putRows('products', [item('r1', 'Sona masoori', '1006')] as never);
    const { seen } = cloud({ prefs: { itemBarcodeAnswer: true } });
    show({ role: 'owner', industryType: 'kirana' });
    fireEvent.click(await screen.findByRole('button', { name: 'Answer now' }, { timeout: 5000 }));
    fireEvent.click(screen.getByRole('button', { name: 'Loose · Nil' }));
    await waitFor(() => expect(screen.queryByTestId('gst-answers')).toBeNull(), { timeout: 5000 });
    expect(patches(seen)).toEqual([['/products/r1', { gstVariant: 'loose', isGstExempt: true, defaultGstRateBps: 0 }]]);
  }, 20_000);
});
