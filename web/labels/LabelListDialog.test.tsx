import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../cloud/session';
import { LabelListDialog } from './LabelListDialog';

const TEA = { id: 'lb_tea', name: 'Assam tea 250 g', barcode: '8901234567890', sku: 'TEA250', qty: 750, sellingPricePaise: 14000 };
const DAL = { id: 'lb_dal', name: 'Toor dal 1 kg', barcode: null, sku: ' DAL1 ', qty: 2, sellingPricePaise: null };
const LOOSE = { id: 'lb_loose', name: 'Loose sugar', barcode: '', sku: null, qty: 4, sellingPricePaise: 4500 };

beforeEach(() => {
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
  localStorage.clear();
  localStorage.setItem('morvanta.kotNet', JSON.stringify({ label: '127.0.0.1:9100' }));
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); vi.restoreAllMocks(); resetSessionForTests(); localStorage.clear(); });

/** The stand-in cloud's label list: GET, PATCH of printed ids, DELETE. */
function labelCloud(entries: object[], over: (req: SeenRequest) => Response | null = () => null) {
  let list = [...entries] as { id: string }[];
  return fakeFetch((req) => {
    const answer = over(req);
    if (answer) return answer;
    if (req.method === 'GET' && req.path === '/pos/labels') return envelope({ items: list });
    if (req.method === 'PATCH' && req.path === '/pos/labels/printed') {
      const ids = (req.body as { ids: string[] }).ids;
      list = list.filter((e) => !ids.includes(e.id));
      return envelope({ items: list });
    }
    if (req.method === 'DELETE' && req.path.startsWith('/pos/labels/')) return envelope(null);
    return failure(404, 'Not here');
  });
}

const printedCopies = (bytes: readonly number[]) => [...String.fromCharCode(...bytes).matchAll(/PRINT (\d+),1/g)].map((m) => Number(m[1]));

describe('the label list', () => {
  it('prints every label in blocks of at most 500, marks those entries printed and says what it left out', async () => {
    const cloud = labelCloud([TEA, DAL, LOOSE]);
    const sends: number[][] = [];
    render(<LabelListDialog close={vi.fn()} print={async (bytes) => { sends.push(printedCopies(bytes)); }} />);
    expect(await screen.findByText('Assam tea 250 g')).toBeTruthy();
    expect(screen.getByText('no barcode or SKU')).toBeTruthy();
    expect(screen.getByText('Not printed, because they have no barcode or SKU: Loose sugar')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Print 752 labels' }));
    expect(await screen.findByText('Sent to the label printer.')).toBeTruthy();
    expect(sends).toEqual([[500], [250, 2]]);
    expect(cloud.seen.find((r) => r.method === 'PATCH')?.body).toEqual({ ids: ['lb_tea', 'lb_dal'] });
    expect(screen.queryByText('Assam tea 250 g')).toBeNull();
    expect(screen.getByText('Loose sugar')).toBeTruthy();
  });

  it('marks only the entries sent before a block failed, and says why it stopped', async () => {
    const cloud = labelCloud([TEA, DAL]);
    let n = 0;
    render(<LabelListDialog close={vi.fn()} print={async () => { n += 1; if (n === 2) throw new Error('The printer 127.0.0.1:9100 could not be reached.'); }} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Print 752 labels' }));
    expect((await screen.findByRole('alert')).textContent).toBe('The printer 127.0.0.1:9100 could not be reached.');
    expect(cloud.seen.some((r) => r.method === 'PATCH')).toBe(false);
    expect(screen.getByText('Assam tea 250 g')).toBeTruthy();

    // A list whose first entry fits one block: that entry is marked, the rest stay.
    cleanup();
    const small = { ...TEA, qty: 3 };
    const big = { ...DAL, id: 'lb_big', qty: 600 };
    const second = labelCloud([small, big]);
    n = 0;
    render(<LabelListDialog close={vi.fn()} print={async () => { n += 1; if (n === 2) throw new Error(''); }} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Print 603 labels' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Could not print');
    await waitFor(() => expect(second.seen.find((r) => r.method === 'PATCH')?.body).toEqual({ ids: ['lb_tea'] }));
    await waitFor(() => expect(screen.queryByText('Assam tea 250 g')).toBeNull());
    expect(screen.getByText('Toor dal 1 kg')).toBeTruthy();
  });

  it('keeps the entries when the labels printed but the list could not be marked', async () => {
    labelCloud([{ ...TEA, qty: 3 }], (req) => (req.method === 'PATCH' ? failure(500, 'The list is busy') : null));
    const print = vi.fn(async () => undefined);
    render(<LabelListDialog close={vi.fn()} print={print} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Print 3 labels' }));
    expect((await screen.findByRole('alert')).textContent).toBe('The labels were sent to the printer, but the list could not be updated: The list is busy');
    expect(print).toHaveBeenCalledTimes(1);
    expect(screen.getByText('Assam tea 250 g')).toBeTruthy();
  });

  it('removes an entry, and tells a refused removal apart from one the shop does not have yet', async () => {
    let refuse: Response | null = null;
    labelCloud([{ ...TEA, qty: 1 }, DAL], (req) => (req.method === 'DELETE' ? refuse : null));
    render(<LabelListDialog close={vi.fn()} print={vi.fn()} />);
    await screen.findByText('Assam tea 250 g');
    refuse = failure(404, 'Not found');
    fireEvent.click(screen.getAllByRole('button', { name: 'Remove' })[0]);
    expect((await screen.findByRole('alert')).textContent).toBe('This part comes with the next Quorvel update. It is not switched on for your shop yet.');
    refuse = null;
    fireEvent.click(screen.getAllByRole('button', { name: 'Remove' })[0]);
    await waitFor(() => expect(screen.queryByText('Assam tea 250 g')).toBeNull());
    expect(screen.getByRole('button', { name: 'Print 2 labels' })).toBeTruthy();
  });

  it.each([
    ['offline', () => { vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false); labelCloud([TEA]); }, 'The label list needs the internet.'],
    ['the cloud lacks the list', () => { fakeFetch(() => failure(404, 'Not found')); }, 'This part comes with the next Quorvel update. It is not switched on for your shop yet.'],
    ['the list is empty', () => { labelCloud([]); }, 'No labels are waiting. Add an item from Price check, or from the Palvento phone.'],
  ])('%s: says so', async (_name, arrange, text) => {
    arrange();
    render(<LabelListDialog close={vi.fn()} print={vi.fn()} />);
    expect(await screen.findByText(text)).toBeTruthy();
    expect(screen.queryByRole('button', { name: /^Print/ })).toBeNull();
  });

  it('without a label printer, says where to set one up and keeps Print off', async () => {
    localStorage.setItem('morvanta.kotNet', JSON.stringify({ main: '127.0.0.1:9100' }));
    labelCloud([{ ...TEA, qty: 1 }]);
    render(<LabelListDialog close={vi.fn()} print={vi.fn()} />);
    expect(await screen.findByText('No label printer is set up on this computer. Set it up in Quorvel, under Invoice & Print.')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Print 1 label' }) as HTMLButtonElement).disabled).toBe(true);
  });
});
