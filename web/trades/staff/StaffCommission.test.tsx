// The staff commission panel: what it shows of the cloud's month, what it sends for a rule, a
// person and a payout, what it refuses before sending anything, and what it keeps shut offline.
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { resetLocalDbForTests } from '../../cloud/localdb';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { resetTransportForTests } from '../../cloud/transport';
import { StaffCommission } from './index';
import { currentMonth, ruleBody, ruleText } from './rules';

const saved = vi.hoisted(() => ({ names: [] as string[] }));
vi.mock('../../cloud/desktop', async (load) => ({
  ...(await load<typeof import('../../cloud/desktop')>()),
  saveBlobAs: vi.fn(async (_: Blob, name: string) => { saved.names.push(name); return null; }),
}));

type Rec = Record<string, unknown>;
let seen: SeenRequest[];
let month: Rec;
let staff: Rec[];
let rules: Rec[];
let sheetStatus: number;

const row = (over: Rec): Rec => ({ staffId: 'stf_meena', name: 'Meena', lines: 2, salesPaise: 29999, commissionPaise: 3000, settledPaise: 0, duePaise: 3000, ...over });

beforeEach(async () => {
  await resetLocalDbForTests();
  resetTransportForTests();
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
  saved.names = [];
  sheetStatus = 200;
  staff = [{ id: 'stf_raju', name: 'Raju' }, { id: 'stf_meena', name: 'Meena' }];
  rules = [{ id: 'r1', mode: 'PERCENT', rateBps: 1250 }, { id: 'r2', staffId: 'stf_raju', mode: 'FLAT', flatPaise: 2500 }, { id: 'r3', staffId: 'stf_gone', mode: 'PERCENT', rateBps: 500 }];
  month = {
    items: [row({}), row({ staffId: 'stf_raju', name: 'Raju', duePaise: 0, settledPaise: 3750, commissionPaise: 3750 }), row({ staffId: undefined, name: 'Sunil', commissionPaise: 0, duePaise: 500 })],
    totalCommissionPaise: 6750, totalDuePaise: 3000, unknownNames: ['Sunil', 'Kalu'], note: 'Worked out from 3 issued bills.',
  };
  ({ seen } = fakeFetch((req) => {
    if (req.method === 'GET' && req.path.startsWith('/staff/commission/export')) return new Response('a,b', { status: 200 });
    if (req.method === 'GET' && req.path.startsWith('/staff/commission')) return sheetStatus === 200 ? envelope(month) : failure(sheetStatus, 'No');
    if (req.method === 'GET' && req.path.startsWith('/staff/rates')) return envelope({ items: rules });
    if (req.method === 'GET' && req.path.startsWith('/staff')) return envelope({ items: staff });
    if (req.method === 'GET') return failure(404, 'No such endpoint');
    return envelope({ ok: true }, req.method === 'POST' ? 201 : 200);
  }));
});
afterEach(() => { cleanup(); vi.restoreAllMocks(); vi.unstubAllGlobals(); resetSessionForTests(); });

const writes = () => seen.filter((r) => r.method !== 'GET').map((r) => ({ method: r.method, path: r.path, body: r.body }));
const sheetReads = () => seen.filter((r) => r.method === 'GET' && r.path.startsWith('/staff/commission?')).length;
const card = (title: string) => screen.getByText(title, { selector: 'div' }).closest('.card') as HTMLElement;
const open = async () => {
  render(<StaffCommission onSignedOut={() => {}} />);
  await screen.findByText('Total commission');
  await screen.findByText('Someone');
};

describe('the month sheet', () => {
  it('shows each row and the totals, pays only a listed person with something due, and names the unlisted names', async () => {
    await open();
    expect(seen.find((r) => r.path.startsWith('/staff/commission?'))?.path).toBe(`/staff/commission?month=${currentMonth()}`);
    const table = within(card('Staff commission')).getByRole('table');
    const rows = within(table).getAllByRole('row').map((r) => within(r).queryAllByRole('cell').map((c) => c.textContent));
    expect(rows.slice(1)).toEqual([
      ['Meena', '2', '₹299.99', '₹30.00', '₹0.00', '₹30.00', 'Pay commission'],
      ['Raju', '2', '₹299.99', '₹37.50', '₹37.50', '₹0.00', 'Pay commission'],
      ['Sunil', '2', '₹299.99', '₹0.00', '₹0.00', '₹5.00', 'Pay commission'],
      ['Total commission', '', '', '₹67.50', '', '₹30.00', ''],
    ]);
    expect([...table.querySelectorAll('b')].map((b) => b.textContent)).toEqual(['₹30.00', '₹30.00', '₹37.50', '₹0.00', '₹0.00', '₹5.00', 'Total commission', '₹67.50', '₹30.00']);
    const pays = within(table).getAllByRole('button', { name: 'Pay commission' }) as HTMLButtonElement[];
    expect(pays.map((b) => b.disabled)).toEqual([false, true, true]);
    expect(screen.getByText(/Names on bills that are not on the staff list yet:/).textContent).toBe('Names on bills that are not on the staff list yet: Sunil, Kalu');
    expect(screen.getByText('Worked out from 3 issued bills.')).toBeTruthy();
  });

  it('says so for a month with no named lines, with no table and no zero total', async () => {
    month = { items: [], totalCommissionPaise: 0, totalDuePaise: 0, unknownNames: [], note: '' };
    render(<StaffCommission />);
    await screen.findByText('No bill lines with a "Done by" name in this month.');
    expect(screen.queryByText('Total commission')).toBeNull();
  });

  it('loads the month picked, keeps the month when the field is cleared, and saves a file by its name', async () => {
    await open();
    const picker = screen.getByLabelText('Month') as HTMLInputElement;
    fireEvent.change(picker, { target: { value: '2026-03' } });
    await waitFor(() => expect(seen.some((r) => r.path === '/staff/commission?month=2026-03')).toBe(true));
    const reads = sheetReads();
    fireEvent.change(picker, { target: { value: '' } });
    expect(picker.value).toBe('2026-03');
    fireEvent.click(screen.getByRole('button', { name: 'Excel' }));
    await waitFor(() => expect(saved.names).toEqual(['staff-commission-2026-03.xlsx']));
    expect(seen.find((r) => r.path.startsWith('/staff/commission/export'))?.path).toBe('/staff/commission/export?month=2026-03&format=xlsx&view=sheet');
    expect(sheetReads()).toBe(reads);
  });

  it('pays a typed amount once under the pay row\'s key, refusing what is not an amount, then reads the sheet again', async () => {
    await open();
    fireEvent.click(within(card('Staff commission')).getAllByRole('button', { name: 'Pay commission' })[0]);
    const form = screen.getByRole('form', { name: 'Pay commission' });
    const amount = within(form).getByLabelText('Amount in rupees');
    for (const typed of ['', '0', '0.00', '12.345', 'ten']) {
      fireEvent.change(amount, { target: { value: typed } });
      fireEvent.click(within(form).getByRole('button', { name: 'Pay' }));
      expect(screen.getByRole('alert').textContent).toBe('Type the amount in rupees');
    }
    expect(writes()).toEqual([]);
    fireEvent.change(amount, { target: { value: '12.50' } });
    const reads = sheetReads();
    fireEvent.click(within(form).getByRole('button', { name: 'Pay' }));
    await waitFor(() => expect(screen.queryByRole('form', { name: 'Pay commission' })).toBeNull());
    expect(writes()).toEqual([{ method: 'POST', path: '/staff/commission/settle', body: { staffId: 'stf_meena', amountPaise: 1250 } }]);
    expect(seen.find((r) => r.method === 'POST')?.headers['idempotency-key']).toBeTruthy();
    await waitFor(() => expect(sheetReads()).toBe(reads + 1));
  });

  it('shows the cloud\'s refusal of a payout on the card', async () => {
    await open();
    fakeFetch((req) => (req.method === 'POST' ? failure(422, 'Only ₹30.00 is due to Meena. Pay that or less.') : envelope(month)));
    fireEvent.click(within(card('Staff commission')).getAllByRole('button', { name: 'Pay commission' })[0]);
    fireEvent.change(screen.getByLabelText('Amount in rupees'), { target: { value: '40' } });
    fireEvent.click(screen.getByRole('button', { name: 'Pay' }));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain('Only ₹30.00 is due to Meena. Pay that or less.');
    expect(card('Staff commission').contains(alert)).toBe(true);
  });

  it('hands a sign-out to its owner', async () => {
    sheetStatus = 401;
    const onSignedOut = vi.fn();
    render(<StaffCommission onSignedOut={onSignedOut} />);
    await waitFor(() => expect(onSignedOut).toHaveBeenCalled());
  });
});

describe('staff and rules', () => {
  it('lists rules by whose they are and reads each rule as it pays', async () => {
    await open();
    const table = within(card('Commission rules')).getByRole('table');
    const rows = within(table).getAllByRole('row').slice(1).map((r) => within(r).getAllByRole('cell').slice(0, 2).map((c) => c.textContent));
    expect(rows).toEqual([['Everyone', '12.5%'], ['Raju', '₹25.00 for each unit'], ['Someone', '5%']]);
    expect(ruleText({ id: 'x', mode: 'PERCENT', rateBps: 750 })).toBe('7.5%');
    const person = within(card('Commission rules')).getByLabelText('Person') as HTMLSelectElement;
    expect([...person.options].map((o) => o.textContent)).toEqual(['Everyone', 'Meena', 'Raju']);
  });

  it.each([
    ['0', 'PERCENT'], ['0.00', 'PERCENT'], ['100.01', 'PERCENT'], ['7.555', 'PERCENT'], ['', 'PERCENT'],
    ['0', 'FLAT'], ['0.00', 'FLAT'], ['1234567890', 'FLAT'], ['-5', 'FLAT'],
  ] as const)('refuses a rate of %j as %s', (typed, mode) => {
    expect(ruleBody('', mode, typed)).toEqual({ error: mode === 'PERCENT' ? 'Give the commission percent, like 10 or 7.5' : 'Give the amount in rupees for each unit' });
  });

  it('saves a percent for everyone and an amount for a person, then clears the rate and reads the rules and the month again', async () => {
    await open();
    const rulesCard = card('Commission rules');
    const rate = within(rulesCard).getByLabelText('Rate') as HTMLInputElement;
    expect(rate.placeholder).toBe('10');
    fireEvent.change(rate, { target: { value: '100.01' } });
    fireEvent.click(within(rulesCard).getByRole('button', { name: 'Save rule' }));
    expect(within(rulesCard).getByRole('alert').textContent).toBe('Give the commission percent, like 10 or 7.5');
    const first = sheetReads();
    fireEvent.change(rate, { target: { value: '7.5' } });
    fireEvent.click(within(rulesCard).getByRole('button', { name: 'Save rule' }));
    await waitFor(() => expect(rate.value).toBe(''));
    // The month this save reads again is asked for after the box clears: counted before the next save.
    await waitFor(() => expect(sheetReads()).toBe(first + 1));
    fireEvent.change(within(rulesCard).getByLabelText('Person'), { target: { value: 'stf_raju' } });
    fireEvent.change(within(rulesCard).getByLabelText('Kind'), { target: { value: 'FLAT' } });
    expect(rate.placeholder).toBe('25');
    const reads = sheetReads();
    fireEvent.change(rate, { target: { value: '25' } });
    fireEvent.submit(rate.closest('form')!);
    await waitFor(() => expect(writes()).toHaveLength(2));
    expect(writes()).toEqual([
      { method: 'PUT', path: '/staff/rates', body: { mode: 'PERCENT', rateBps: 750 } },
      { method: 'PUT', path: '/staff/rates', body: { staffId: 'stf_raju', mode: 'FLAT', flatPaise: 2500 } },
    ]);
    await waitFor(() => expect(sheetReads()).toBe(reads + 1));
  });

  it('adds a trimmed name, refuses an empty one, and removes a person', async () => {
    await open();
    const staffCard = card('Staff');
    const name = within(staffCard).getByLabelText('Name') as HTMLInputElement;
    expect(name.placeholder).toBe('Name, like Meena');
    fireEvent.change(name, { target: { value: '   ' } });
    fireEvent.submit(name.closest('form')!);
    expect(within(staffCard).getByRole('alert').textContent).toBe('Type the name');
    fireEvent.change(name, { target: { value: '  Kavita ' } });
    fireEvent.submit(name.closest('form')!);
    await waitFor(() => expect(name.value).toBe(''));
    fireEvent.click(within(within(staffCard).getByRole('table')).getAllByRole('button', { name: 'Remove' })[0]);
    await waitFor(() => expect(writes()).toHaveLength(2));
    expect(writes()).toEqual([{ method: 'PUT', path: '/staff', body: { name: 'Kavita' } }, { method: 'DELETE', path: '/staff/stf_meena', body: null }]);
  });

  it('keeps every write shut while the cloud cannot be reached', async () => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    await open();
    const shut = ['Add to staff', 'Save rule', 'Pay commission', 'Remove'].flatMap((n) => screen.getAllByRole('button', { name: n }) as HTMLButtonElement[]);
    expect(shut.length).toBeGreaterThan(4);
    expect(shut.every((b) => b.disabled)).toBe(true);
  });
});
