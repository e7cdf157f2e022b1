import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { forgetKeptForTests, loadKept } from '../../cloud/kept';
import { newInstallId } from '../../cloud/ids';
import { all, meta, putRows, resetLocalDbForTests, setMeta } from '../../cloud/localdb';
import { blankForm, blankRow } from './form';
import { heldKey, parkedKey, writeParked, type HeldBill } from './keep';
import { InvoiceEditor } from './InvoiceEditor';
import { godownKey } from '../../stock/godowns';
import { LINE } from '../../cloud/sync/sync.testkit';

const business = { id: 'b1', registrationType: 'regular', stateCode: '24', role: 'owner' };
const heldBill = (id: string, notes: string): HeldBill => ({
  id, heldAt: '2026-11-28T10:00:00.000Z', customer: `Buyer ${id}`, lines: 0, form: { ...blankForm('2026-11-28'), notes },
});

// A parked bill's write can be made to fail, as on a full disk.
let failParks = false;
vi.mock('../../cloud/kept', async (original) => {
  const m = await original<typeof import('../../cloud/kept')>();
  return { ...m, keepValue: (k: string, v: unknown) => (failParks && k.startsWith('vq.parked-bill:') ? Promise.reject(new Error('full')) : m.keepValue(k, v)) };
});

/** Held bills an older install left in browser storage, carried over by the start's read. */
async function startWithHeld(list: HeldBill[]): Promise<void> {
  localStorage.setItem(heldKey('b1'), JSON.stringify(list));
  await loadKept(newInstallId, localStorage);
}
const heldIds = async () => ((await meta<HeldBill[]>(heldKey('b1'))) ?? []).map((b) => b.id);

beforeEach(async () => {
  failParks = false;
  forgetKeptForTests();
  await resetLocalDbForTests();
  fakeFetch(() => failure(404, 'Not here'));
}, 20_000); // the last test's editor may still be closing its reads on a busy machine
afterEach(() => { cleanup(); vi.restoreAllMocks(); vi.unstubAllGlobals(); });

// The editor's first render reads the local database and the trade tables: room for a busy machine.
const ROOM = { timeout: 20_000 };
const WAIT = { timeout: 8_000 };
const FILED = 'A GST return for this month is already filed. A bill dated in it is not in that return — it has to be reported late. Pick a later date, or check with your CA.';

describe('taking a held bill back', () => {
  it('parks it first and leaves the held list alone when the park did not stick', ROOM, async () => {
    await startWithHeld([heldBill('h1', 'Deliver by noon')]);
    failParks = true;
    render(<InvoiceEditor go={vi.fn()} business={business} />);
    fireEvent.click(await screen.findByRole('tab', { name: /Buyer h1/ }, WAIT));
    expect(await screen.findByText('This computer cannot keep a held bill. Finish this bill first.', {}, WAIT)).toBeTruthy();
    expect(await heldIds()).toEqual(['h1']);
  });

  it('opens the editor on it and takes it off the list', ROOM, async () => {
    await startWithHeld([heldBill('h1', 'Deliver by noon'), heldBill('h2', 'Other')]);
    render(<InvoiceEditor go={vi.fn()} business={business} />);
    fireEvent.click(await screen.findByRole('tab', { name: /Buyer h1/ }, WAIT));
    await waitFor(() => expect((screen.getByLabelText('Notes') as HTMLTextAreaElement).value).toBe('Deliver by noon'), WAIT);
    expect(await heldIds()).toEqual(['h2']);
    expect(localStorage.getItem(heldKey('b1'))).toBeNull();
    // Read once: the parked copy is gone after the editor opened on it.
    await waitFor(async () => expect(await meta(parkedKey('b1'))).toBeUndefined(), WAIT);
  });
});

describe('the save gate', () => {
  const rum = { id: 'p1', name: 'Rum 750 ml', unit: 'BTL', sellingPricePaise: 50000, defaultGstRateBps: 0, hsnCode: '2208', isLiquor: true, isActive: true };
  const soap = { id: 'p2', name: 'Soap', unit: 'PCS', sellingPricePaise: 4000, defaultGstRateBps: 1800, hsnCode: '3401', isActive: true };
  it.each([
    ['liquor in a shop without bar mode', business, rum, '24', 'Liquor can be billed only when bar mode is on. Remove the liquor lines or switch bar mode on.'],
    ['a composition shop billing another state', { ...business, registrationType: 'composition' }, soap, '27',
      'A composition shop cannot make a bill to another state. Ask your CA.'],
  ])('%s: the refusal shows and nothing can be saved', ROOM, async (_what, shop, item, state, text) => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    await writeParked('b1', { ...blankForm('2026-12-01'), customer: { id: 'ct_1', displayName: 'Mehta', stateCode: state },
      rows: [{ ...blankRow(), product: item, quantity: '1' }] });
    render(<InvoiceEditor go={vi.fn()} business={shop} />);
    expect(await screen.findByText(text, {}, WAIT)).toBeTruthy();
    for (const name of ['Review & Save', 'Save as Draft']) expect((screen.getByRole('button', { name }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe('"Paid now" in the save gate', () => {
  const soap = { id: 'p2', serverId: 'p2', name: 'Soap', unit: 'PCS', sellingPricePaise: 4000, defaultGstRateBps: 1800, hsnCode: '3401', isActive: true };
  const mehta = { id: 'ct_1', serverId: 'ct_1', displayName: 'Mehta', type: 'CUSTOMER', stateCode: '24' };
  const row = (r: { id: string; serverId: string }) => ({ _sync: 'synced' as const, _error: null, updatedAt: '2026-12-01T00:00:00.000Z', ...r });
  const pressCtrlS = () => fireEvent.keyDown(screen.getByLabelText('Notes'), { key: 's', ctrlKey: true });

  /** Offline, a bill of one soap (₹40 to ₹47.20, as prices include tax or not) with the "Paid now" tenders typed in its dialog. */
  async function billWithTenders(first: string, more: string[]): Promise<void> {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    await putRows('contacts', [row(mehta)]);
    await putRows('products', [row(soap)]);
    await setMeta('offlineLine', LINE);
    await writeParked('b1', { ...blankForm('2026-12-01'), customer: mehta, rows: [{ ...blankRow(), product: soap, quantity: '1' }] });
    render(<InvoiceEditor go={vi.fn()} business={business} />);
    fireEvent.click(await screen.findByRole('checkbox', { name: 'Paid now' }, WAIT));
    fireEvent.click(screen.getByTitle('Payment type'));
    fireEvent.change(screen.getByLabelText('Amount paid now, blank for the whole bill'), { target: { value: first } });
    for (const [i, amount] of more.entries()) {
      fireEvent.click(screen.getByRole('button', { name: '+ Add payment type' }));
      fireEvent.change(screen.getAllByLabelText('Amount paid')[i], { target: { value: amount } });
    }
    fireEvent.click(screen.getByRole('button', { name: 'Done' }));
  }

  it.each([
    ['a blank first tender with UPI 40 beside it', '', ['40']],
    ['cash 40 and UPI 20, more than the bill together', '40', ['20']],
    ['cash 500 on a bill of one soap', '500', []],
  ])('%s: neither the buttons nor Ctrl+S save the bill or its money', ROOM, async (_what, first, more) => {
    await billWithTenders(first, more);
    expect((screen.getByRole('button', { name: 'Save as Draft' }) as HTMLButtonElement).disabled).toBe(true);
    pressCtrlS();
    await new Promise((r) => setTimeout(r, 2000))
    expect(await all('invoices')).toEqual([]);
    expect(await all('payments')).toEqual([]);
  });

  it('tenders that fit are saved with the bill by Ctrl+S', ROOM, async () => {
    await billWithTenders('30', ['10']);
    await waitFor(() => expect((screen.getByRole('button', { name: 'Save as Draft' }) as HTMLButtonElement).disabled).toBe(false), WAIT);
    pressCtrlS();
    await waitFor(async () => expect((await all('payments')).map((p) => p.receivedPaise).sort()).toEqual([1000, 3000]), WAIT);
    expect(await all('invoices')).toHaveLength(1);
  });
});

describe('where the goods leave from', () => {
  it.each([[false, ['Main · default', 'Back room']], [true, null]])('online %s: the godown choice', ROOM, async (online, want) => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(online);
    localStorage.setItem(godownKey('list'), JSON.stringify([{ id: 'g1', name: 'Main', isDefault: true }, { id: 'g2', name: 'Back room' }]));
    render(<InvoiceEditor go={vi.fn()} business={business} />);
    await screen.findByRole('button', { name: 'Save as Draft' }, WAIT);
    const select = screen.queryByLabelText('Goods leave from') as HTMLSelectElement | null;
    expect(select ? [...select.options].map((o) => o.text) : null).toEqual(want);
  });
});

describe('the bill date', () => {
  it('a day 100 days back in a filed month shows the age note and the filed-month warning together', ROOM, async () => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(true);
    setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
    const day = new Date(Date.now() + 330 * 60_000 - 100 * 86_400_000).toISOString().slice(0, 10);
    const { seen } = fakeFetch((req) => (req.path.startsWith('/invoices/date-check')
      ? envelope({ date: day, warning: 'The GST return for this month is already filed.' }) : failure(404, 'Not here')));
    try {
      render(<InvoiceEditor go={vi.fn()} business={business} />);
      await screen.findByRole('button', { name: 'Save as Draft' }, WAIT);
      fireEvent.change(document.getElementById('inv-date') as HTMLInputElement, { target: { value: day } });
      expect(await screen.findByText(FILED, {}, WAIT)).toBeTruthy();
      expect(screen.getByText(/^Dated more than 30 days ago\.|^This date is in the last financial year/)).toBeTruthy();
      expect(seen.filter((r) => r.path.startsWith('/invoices/date-check')).map((r) => r.path)).toEqual([`/invoices/date-check?date=${day}`]);
    } finally {
      resetSessionForTests();
    }
  });

  it('starts on the India day, whatever the computer\'s zone, and that day is not a date in the future', ROOM, async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    // 20:30 in London on the 16th is 02:00 on the 17th in India.
    vi.setSystemTime(new Date('2026-12-16T20:30:00Z'));
    try {
      render(<InvoiceEditor go={vi.fn()} business={business} />);
      await screen.findByRole('button', { name: 'Save as Draft' }, WAIT);
      const date = document.getElementById('inv-date') as HTMLInputElement;
      expect([date.value, date.max]).toEqual(['2026-12-17', '2026-12-17']);
      expect(date.classList.contains('bad')).toBe(false);
    } finally {
      vi.useRealTimers();
    }
  });
});
