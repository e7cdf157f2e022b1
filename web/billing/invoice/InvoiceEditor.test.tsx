import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { failure, fakeFetch } from '../../cloud/fakeCloud.testkit';
import { forgetKeptForTests, loadKept } from '../../cloud/kept';
import { newInstallId } from '../../cloud/ids';
import { meta, resetLocalDbForTests } from '../../cloud/localdb';
import { blankForm, blankRow } from './form';
import { heldKey, parkedKey, writeParked, type HeldBill } from './keep';
import { InvoiceEditor } from './InvoiceEditor';
import { godownKey } from '../../stock/godowns';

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
});
afterEach(() => { cleanup(); vi.restoreAllMocks(); vi.unstubAllGlobals(); });

// The editor's first render reads the local database and the trade tables: room for a busy machine.
const ROOM = { timeout: 20_000 };
const WAIT = { timeout: 8_000 };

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
