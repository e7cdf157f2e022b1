import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { resetTransportForTests } from '../../cloud/transport';
import { Loans } from './index';

beforeEach(() => {
  resetTransportForTests();
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); resetTransportForTests(); });

type Rec = Record<string, unknown>;
const CASH = { id: 'ba_cash', name: 'Counter cash', type: 'CASH', isActive: true, balancePaise: 0 };
const BANK = { id: 'ba_bank', name: 'HDFC Current', type: 'BANK', isActive: true, balancePaise: 0 };
const loan = (over: Rec = {}): Rec => ({
  id: 'ln_1', lenderName: 'HDFC Bank', loanType: 'BUSINESS', status: 'ACTIVE', accountNumberLast4: '4321', startDate: '2026-01-31',
  annualRateBps: 1200, tenureMonths: 12, principalPaise: 10_000_000, emiPaise: 1_234_560, bankAccountId: 'ba_bank', notes: 'Machine',
  balance: { outstandingPaise: 9_211_512, repaymentCount: 1, interestPaidPaise: 100_000 }, ...over,
});
const row = (n: number): Rec => ({ installmentNumber: n, dueDate: '2026-02-28', totalPaise: 888_488, principalPaise: 788_488, interestPaise: 100_000, closingBalancePaise: 9_211_512 });

/** The cloud's loan family over the records given; every write is recorded and answered by onWrite when it says so. */
function cloud(opts: { loans?: Rec[]; payments?: Rec[]; schedule?: Rec; onWrite?: (req: SeenRequest) => Response | null } = {}) {
  const state = { loans: opts.loans ?? [loan()], payments: opts.payments ?? [], schedule: opts.schedule ?? { remaining: null, original: { rows: [row(1)] } } };
  const writes: SeenRequest[] = [];
  const fake = fakeFetch((req) => {
    if (req.method === 'GET' && req.path.startsWith('/bank-accounts')) return envelope({ accounts: [CASH, BANK], totals: { balancePaise: 0, accountCount: 2, byType: {} } });
    if (req.method === 'GET' && req.path === '/loans') return envelope({ data: state.loans });
    if (req.method === 'GET' && /^\/loans\/[^/]+\/payments/.test(req.path)) return envelope({ data: state.payments });
    if (req.method === 'GET' && /^\/loans\/[^/]+\/schedule$/.test(req.path)) return envelope(state.schedule);
    if (req.method === 'GET') return failure(404, 'No such endpoint');
    writes.push(req);
    return opts.onWrite?.(req) ?? envelope({ ok: true }, 201);
  });
  return { ...fake, state, writes };
}

const button = (name: string | RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;
const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, value: string) => fireEvent.change(field(label), { target: { value } });
const gets = (seen: SeenRequest[], path: RegExp) => seen.filter((r) => r.method === 'GET' && path.test(r.path)).length;
const cardOf = (lender: string) => {
  const card = screen.getAllByRole('button').find((b) => b.classList.contains('loan-card') && b.textContent?.includes(lender));
  if (!card) throw new Error(`no card ${lender}`);
  return card;
};

describe('the loan desk', () => {
  it('shows a card per loan; a closed loan is dimmed with its status, and a press opens and closes the panel', async () => {
    cloud({ loans: [loan(), loan({ id: 'ln_2', lenderName: 'Muthoot Gold', loanType: 'GOLD', status: 'CLOSED', accountNumberLast4: null, balance: null })] });
    render(<Loans onSignedOut={() => {}} />);
    const card = within(await waitFor(() => cardOf('HDFC Bank')));
    expect(card.getByText('BUSINESS')).toBeTruthy();
    expect(card.getByText('···· 4321')).toBeTruthy();
    expect(card.getByText('from 31 Jan 2026 · 12% p.a. · 12 months')).toBeTruthy();
    expect(card.getByText('₹92,115.12')).toBeTruthy();
    expect(card.getByText('₹12,345.60')).toBeTruthy();
    expect(card.getByText('1 repayment · interest paid ₹1,000.00')).toBeTruthy();
    const closed = cardOf('Muthoot Gold');
    expect(closed.classList.contains('inactive')).toBe(true);
    expect(within(closed).getByText('GOLD · CLOSED')).toBeTruthy();
    expect(within(closed).getAllByText('—')).toHaveLength(2);
    expect(closed.textContent).not.toContain('repayment');

    fireEvent.click(cardOf('HDFC Bank'));
    expect(cardOf('HDFC Bank').getAttribute('aria-pressed')).toBe('true');
    const panel = screen.getByRole('region', { name: 'HDFC Bank' });
    expect(within(panel).getByText('₹1,00,000.00 at 12% for 12 months · Machine')).toBeTruthy();
    fireEvent.click(cardOf('HDFC Bank'));
    expect(screen.queryByRole('region', { name: 'HDFC Bank' })).toBeNull();
  });

  it('says no loans are recorded until the form is open, and shows the error card with Try again on a failed first load', async () => {
    cloud({ loans: [] });
    render(<Loans onSignedOut={() => {}} />);
    await screen.findByText('No loans recorded');
    fireEvent.click(button('+ Add loan account'));
    expect(screen.queryByText('No loans recorded')).toBeNull();
    fireEvent.click(button('Close'));
    expect(screen.getByText('No loans recorded')).toBeTruthy();
    cleanup();

    fakeFetch(() => { throw new TypeError('fetch failed'); });
    render(<Loans onSignedOut={() => {}} />);
    await screen.findAllByRole('button', { name: 'Try again' }, { timeout: 8000 });
    cloud();
    fireEvent.click(screen.getAllByRole('button', { name: 'Try again' })[0]);
    await waitFor(() => cardOf('HDFC Bank'));
  });
});

describe('adding a loan', () => {
  it('keeps Save loan off until the terms read, refuses a rate above 100 % with its line, and warns of cash without blocking', async () => {
    const { writes, seen } = cloud({ loans: [] });
    render(<Loans onSignedOut={() => {}} />);
    await screen.findByText('No loans recorded');
    fireEvent.click(button('+ Add loan account'));
    expect(document.activeElement).toBe(field('Lender'));
    expect(field('Kind').value).toBe('BUSINESS');
    type('Lender', ' SBI ');
    type('Amount borrowed (₹)', '20000');
    type('Interest rate (% a year)', '100.5');
    type('Tenure (months)', '24');
    expect(screen.getByText('Enter a rate like 10.5.')).toBeTruthy();
    expect(button('Save loan').disabled).toBe(true);
    type('Interest rate (% a year)', '0');
    expect(screen.queryByText('Enter a rate like 10.5.')).toBeNull();
    expect(button('Save loan').disabled).toBe(false);
    for (const t of ['0', '1000']) {
      type('Tenure (months)', t);
      expect(button('Save loan').disabled).toBe(true);
    }
    type('Tenure (months)', '24');

    const warning = /A loan or deposit of Rs 20,000 or more in cash/;
    fireEvent.change(field('EMIs paid from'), { target: { value: 'ba_cash' } });
    expect(screen.getByText(warning)).toBeTruthy();
    type('Amount borrowed (₹)', '19999.99');
    expect(screen.queryByText(warning)).toBeNull();
    type('Amount borrowed (₹)', '20000');
    fireEvent.change(field('EMIs paid from'), { target: { value: 'ba_bank' } });
    expect(screen.queryByText(warning)).toBeNull();
    fireEvent.change(field('EMIs paid from'), { target: { value: 'ba_cash' } });
    expect(button('Save loan').disabled).toBe(false);

    const listed = gets(seen, /^\/loans$/);
    fireEvent.click(button('Save loan'));
    await waitFor(() => expect(writes).toHaveLength(1));
    expect(writes[0]).toMatchObject({ method: 'POST', path: '/loans', body: {
      lenderName: 'SBI', loanType: 'BUSINESS', principalPaise: 2_000_000, annualRateBps: 0, tenureMonths: 24, bankAccountId: 'ba_cash',
    } });
    await waitFor(() => expect(screen.queryByRole('form', { name: 'Record a loan the business has' })).toBeNull());
    await waitFor(() => expect(gets(seen, /^\/loans$/)).toBe(listed + 1));
  });

  it('keeps the entries and shows why when the cloud refuses', async () => {
    cloud({ loans: [], onWrite: () => failure(400, 'Enter a rate like 10.5.', { code: 'FIELD_VALUE', field: 'annualRateBps' }) });
    render(<Loans onSignedOut={() => {}} />);
    await screen.findByText('No loans recorded');
    fireEvent.click(button('+ Add loan account'));
    type('Lender', 'SBI');
    type('Amount borrowed (₹)', '5000');
    type('Interest rate (% a year)', '12');
    type('Tenure (months)', '6');
    fireEvent.click(button('Save loan'));
    expect((await screen.findByRole('alert')).textContent).toContain('Enter a rate like 10.5.');
    expect(field('Lender').value).toBe('SBI');
  });
});

describe('a loan panel', () => {
  it('records an EMI from the loan EMI and paying account, with one key for every try, then reloads the lists', async () => {
    let fail = true;
    const { writes, seen } = cloud({ onWrite: () => (fail ? failure(503, 'down') : null) });
    render(<Loans onSignedOut={() => {}} />);
    fireEvent.click(await waitFor(() => cardOf('HDFC Bank')));
    fireEvent.click(button('Record EMI'));
    expect(screen.getByText('Each payment clears the month’s interest first and the rest goes against the principal.')).toBeTruthy();
    expect(field('Amount paid (₹)').value).toBe('12345.6');
    expect(document.activeElement).toBe(field('Amount paid (₹)'));
    expect(field('Paid from').value).toBe('ba_bank');
    type('Reference', ' NACH 77 ');
    const form = screen.getByRole('form', { name: 'Record EMI' });
    fireEvent.click(within(form).getByRole('button', { name: 'Record EMI' }));
    expect((await within(form).findByRole('alert')).textContent).toContain('Something went wrong at our end');
    expect(field('Reference').value).toBe(' NACH 77 ');

    const before = { payments: gets(seen, /\/payments/), schedule: gets(seen, /\/schedule$/), loans: gets(seen, /^\/loans$/) };
    fail = false;
    fireEvent.click(within(form).getByRole('button', { name: 'Record EMI' }));
    await waitFor(() => expect(screen.queryByRole('form', { name: 'Record EMI' })).toBeNull());
    const [first, second] = writes.filter((w) => w.path === '/loans/ln_1/payments');
    expect(second.body).toEqual({ amountPaise: 1_234_560, paymentDate: expect.any(String), idempotencyKey: expect.any(String), bankAccountId: 'ba_bank', reference: 'NACH 77' });
    expect((second.body as Rec).idempotencyKey).toBe((first.body as Rec).idempotencyKey);
    expect(second.headers['idempotency-key']).toBe((first.body as Rec).idempotencyKey);
    await waitFor(() => expect({ payments: gets(seen, /\/payments/), schedule: gets(seen, /\/schedule$/), loans: gets(seen, /^\/loans$/) })
      .toEqual({ payments: before.payments + 1, schedule: before.schedule + 1, loans: before.loans + 1 }));
  });

  it('opens one box at a time; a prepayment starts empty and a new form makes a new key', async () => {
    const { writes } = cloud();
    render(<Loans onSignedOut={() => {}} />);
    fireEvent.click(await waitFor(() => cardOf('HDFC Bank')));
    fireEvent.click(button('Edit'));
    expect(field('Lender').value).toBe('HDFC Bank');
    fireEvent.click(button('Prepayment'));
    expect(screen.queryByLabelText('Lender')).toBeNull();
    expect(screen.getByText('A prepayment goes straight against the principal — no interest is charged on it.')).toBeTruthy();
    expect(field('Amount paid (₹)').value).toBe('');
    expect(button('Record prepayment').disabled).toBe(true);
    fireEvent.change(field('Paid from'), { target: { value: 'ba_cash' } });
    type('Amount paid (₹)', '20000');
    expect(screen.getByText(/A loan or deposit of Rs 20,000 or more in cash/)).toBeTruthy();
    fireEvent.click(button('Record prepayment'));
    await waitFor(() => expect(writes).toHaveLength(1));
    expect(writes[0]).toMatchObject({ path: '/loans/ln_1/prepayment', body: { amountPaise: 2_000_000, bankAccountId: 'ba_cash' } });
    expect(writes[0].body).not.toHaveProperty('reference');
    fireEvent.click(await screen.findByRole('button', { name: 'Prepayment' }));
    type('Amount paid (₹)', '10');
    fireEvent.click(button('Record prepayment'));
    await waitFor(() => expect(writes).toHaveLength(2));
    expect((writes[1].body as Rec).idempotencyKey).not.toBe((writes[0].body as Rec).idempotencyKey);
  });

  it('edits the lender, digits, account and notes and closes a loan after asking', async () => {
    const { writes } = cloud();
    render(<Loans onSignedOut={() => {}} />);
    fireEvent.click(await waitFor(() => cardOf('HDFC Bank')));
    fireEvent.click(button('Edit'));
    type('Lender', ' HDFC Bank Ltd ');
    type('Last 4 digits', '');
    type('Notes', '  ');
    fireEvent.change(field('EMIs paid from'), { target: { value: '' } });
    type('Last 4 digits', '12');
    expect(button('Save').disabled).toBe(true);
    type('Last 4 digits', '');
    fireEvent.click(button('Save'));
    await waitFor(() => expect(writes).toHaveLength(1));
    expect(writes[0]).toMatchObject({ method: 'PATCH', path: '/loans/ln_1' });
    expect(writes[0].body).toEqual({ lenderName: 'HDFC Bank Ltd', notes: '' });

    fireEvent.click(await screen.findByRole('button', { name: 'Close loan' }));
    expect(screen.getByText('Close this loan as settled outside the app? It stops taking repayments; its history stays.')).toBeTruthy();
    fireEvent.click(button('Cancel'));
    expect(writes).toHaveLength(1);
    fireEvent.click(button('Close loan'));
    fireEvent.click(button('Yes, close it'));
    await waitFor(() => expect(writes).toHaveLength(2));
    expect(writes[1]).toMatchObject({ method: 'POST', path: '/loans/ln_1/close' });
  });

  it('shows a closed loan with its history and schedule but no actions, and only 24 of a long schedule', async () => {
    const long = Array.from({ length: 60 }, (_, i) => row(i + 1));
    cloud({
      loans: [loan({ status: 'CLOSED' })],
      payments: [{ id: 'lr_1', paymentDate: '2026-02-28', kind: 'EMI', reference: 'NACH 1', totalPaise: 888_488, principalPaise: 788_488, interestPaise: 100_000 },
        { id: 'lr_2', paymentDate: '2026-03-05', kind: 'PREPAYMENT', totalPaise: 50_000, principalPaise: 50_000, interestPaise: 0 }],
      schedule: { remaining: { rows: long }, original: { rows: [row(1)] } },
    });
    render(<Loans onSignedOut={() => {}} />);
    fireEvent.click(await waitFor(() => cardOf('HDFC Bank')));
    const panel = screen.getByRole('region', { name: 'HDFC Bank' });
    for (const name of ['Record EMI', 'Prepayment', 'Edit', 'Close loan']) expect(within(panel).queryByRole('button', { name })).toBeNull();
    const history = await screen.findByRole('region', { name: 'Repayment history' });
    expect(await within(history).findByText('EMI · NACH 1')).toBeTruthy();
    expect(within(history).getByText('Prepayment')).toBeTruthy();
    expect(within(history).getByText('₹7,884.88 principal')).toBeTruthy();
    expect(within(history).getByText('₹1,000.00 interest').classList.contains('loan-interest')).toBe(true);
    const schedule = await screen.findByRole('region', { name: 'Remaining schedule' });
    await within(schedule).findByText('Showing the first 24 of 60 instalments.');
    expect(within(schedule).getAllByRole('row')).toHaveLength(25);
    expect(within(schedule).getByText('#24')).toBeTruthy();
    expect(within(schedule).queryByText('#25')).toBeNull();
  });

  it('titles the schedule by what the cloud sent, and says when there is none or nothing is repaid', async () => {
    cloud({ schedule: { remaining: null, original: { rows: [] } } });
    render(<Loans onSignedOut={() => {}} />);
    fireEvent.click(await waitFor(() => cardOf('HDFC Bank')));
    const schedule = await screen.findByRole('region', { name: 'Repayment schedule' });
    expect(await within(schedule).findByText('No schedule for this loan.')).toBeTruthy();
    expect(await screen.findByText('Nothing repaid yet.')).toBeTruthy();
  });
});
