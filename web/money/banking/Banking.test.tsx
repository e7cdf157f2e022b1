import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { resetTransportForTests } from '../../cloud/transport';
import { istDay } from '../../shell/format';
import { Banking } from '../index';

beforeEach(() => {
  resetTransportForTests();
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); resetTransportForTests(); });

type Rec = Record<string, unknown>;
const acct = (over: Rec): Rec => ({
  id: 'ba_bank', name: 'HDFC Current', type: 'BANK', bankName: 'HDFC Bank', branch: 'Fort', accountNumberMasked: 'XXXX1234', isActive: true,
  balancePaise: 1_000_000, openingBalancePaise: 0, openingBalanceDate: '2026-04-01', unclearedInPaise: 0, ...over,
});
const CASH = acct({ id: 'ba_cash', name: 'Counter cash', type: 'CASH', bankName: null, branch: null, accountNumberMasked: null, balancePaise: 250_000 });
const BANK = acct({});

/** A stand-in of the cloud's money family: lists from the records given, every write recorded. */
function cloud(opts: { accounts?: Rec[]; cheques?: Rec[]; onWrite?: (req: SeenRequest) => Response | null } = {}) {
  const state = { accounts: opts.accounts ?? [CASH, BANK], cheques: opts.cheques ?? [] };
  const writes: SeenRequest[] = [];
  const fake = fakeFetch((req) => {
    if (req.method === 'GET' && req.path.startsWith('/bank-accounts?') || req.path === '/bank-accounts' && req.method === 'GET') {
      const all = req.path.includes('includeInactive=true');
      const accounts = state.accounts.filter((a) => all || a.isActive !== false);
      const byType: Record<string, number> = {};
      for (const a of accounts) byType[String(a.type)] = (byType[String(a.type)] ?? 0) + Number(a.balancePaise);
      return envelope({ accounts, totals: { balancePaise: accounts.reduce((s, a) => s + Number(a.balancePaise), 0), accountCount: accounts.length, byType } });
    }
    if (req.method === 'GET' && req.path.startsWith('/cheques')) {
      const summary: Record<string, { count: number; amountPaise: number }> = {};
      for (const c of state.cheques) {
        const s = (summary[String(c.status)] ??= { count: 0, amountPaise: 0 });
        s.count += 1; s.amountPaise += Number(c.amountPaise);
      }
      return envelope({ cheques: state.cheques, summary });
    }
    if (req.method === 'GET' && /\/bank-accounts\/[^/]+\/transactions/.test(req.path)) {
      return envelope({ rows: [
        { id: 't1', date: '2026-04-03', description: null, kind: 'payment', inPaise: 50_000, outPaise: 0, runningBalancePaise: 1_000_000 },
        { id: 't2', date: '2026-04-02', description: 'Rent', kind: 'expense', inPaise: 0, outPaise: 20_000, runningBalancePaise: 950_000 },
      ] });
    }
    if (req.method === 'GET' && /\/bank-accounts\/[^/]+\/statement/.test(req.path)) {
      return envelope({ from: '2026-04-01T00:00:00+05:30', to: '2026-04-30T23:59:59+05:30', outPaise: 500_000, inPaise: 0, closingBalancePaise: -500_000,
        rows: [{ kind: 'expense', id: 'e1', date: '2026-04-05', description: 'Fuel', reference: 'POS 991', outPaise: 500_000, inPaise: 0, runningBalancePaise: -500_000 }] });
    }
    if (req.method === 'GET' && req.path.endsWith('/account-number')) return envelope({ accountNumber: '50100012341234', ifsc: 'HDFC0001234' });
    if (req.method === 'GET') return failure(404, 'No such endpoint');
    writes.push(req);
    const answer = opts.onWrite?.(req);
    if (answer) return answer;
    const clear = /^\/cheques\/([^/]+)\/clear$/.exec(req.path);
    if (clear) state.cheques = state.cheques.map((c) => (c.id === clear[1] ? { ...c, status: 'CLEARED' } : c));
    return envelope({ ok: true }, req.method === 'POST' ? 201 : 200);
  });
  return { ...fake, state, writes };
}

const owner = { id: 'b1', role: 'owner' };
const renderDesk = (business: Rec | null = owner, go = vi.fn()) => {
  render(<Banking go={go} business={business as never} onSignedOut={() => {}} />);
  return go;
};
const button = (name: string | RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;
const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, value: string) => fireEvent.change(field(label), { target: { value } });
function cardOf(name: string): HTMLElement {
  const card = screen.getAllByRole('button').find((b) => b.classList.contains('bank-account') && b.textContent?.includes(name));
  if (!card) throw new Error(`no card ${name}`);
  return card;
}
const rowOf = (within_: HTMLElement, text: string) => within(within_).getByText(text).closest('li') as HTMLElement;

describe('the Cash & Bank desk', () => {
  it('shows the figures and a card per account; a press chooses a card and opens its panel, a second press closes it', async () => {
    cloud({ accounts: [CASH, BANK, acct({ id: 'ba_shut', name: 'Old SBI', isActive: false })] });
    const go = renderDesk();
    await screen.findByText('HDFC Current');
    expect(screen.getByText('across 2 accounts')).toBeTruthy();
    expect(screen.getByText('HDFC Bank', { selector: '.kpi-note' })).toBeTruthy();
    expect(screen.queryByText('Old SBI')).toBeNull();
    fireEvent.click(cardOf('HDFC Current'));
    expect(cardOf('HDFC Current').getAttribute('aria-pressed')).toBe('true');
    const recent = await screen.findByRole('region', { name: 'Recent Transactions' });
    // A movement without a description shows its kind's label.
    await within(recent).findByText('Rent');
    expect(within(recent).getAllByText('Money received')).toHaveLength(2);
    expect(within(recent).getByText('− ₹200.00', { exact: false })).toBeTruthy();
    fireEvent.click(cardOf('HDFC Current'));
    expect(screen.queryByRole('region', { name: 'Recent Transactions' })).toBeNull();
    fireEvent.click(button('Record Payment'));
    expect(go).toHaveBeenCalledWith({ name: 'recordPayment' });
    fireEvent.click(screen.getByRole('switch', { name: 'Show deactivated accounts too' }));
    expect((await screen.findByText('Old SBI')).closest('button')!.textContent).toContain('BANK · INACTIVE');
  });

  it('offers no Transfer with one active account, however many are deactivated', async () => {
    cloud({ accounts: [CASH, acct({ isActive: false })] });
    renderDesk();
    await screen.findByText('Counter cash');
    expect(button('Transfer').disabled).toBe(true);
    expect(button('Transfer').title).toBe('Needs two accounts');
    fireEvent.click(screen.getByRole('switch', { name: 'Show deactivated accounts too' }));
    await screen.findByText('HDFC Current');
    expect(button('Transfer').disabled).toBe(true);
  });

  it('shows the error card with Try again when the first load fails, and the accounts once it is retried', async () => {
    fakeFetch(() => { throw new TypeError('fetch failed'); });
    renderDesk();
    await screen.findAllByRole('button', { name: 'Try again' }, { timeout: 8000 });
    cloud();
    fireEvent.click(screen.getAllByRole('button', { name: 'Try again' })[0]);
    await screen.findByText('HDFC Current');
  });
});

describe('the account form', () => {
  it('checks the number and IFSC as typed, and sends them clean', async () => {
    const { writes } = cloud();
    renderDesk();
    await screen.findByText('HDFC Current');
    fireEvent.click(button('+ Add Account'));
    expect(button('Close')).toBeTruthy();
    type('Name', '  Axis Savings ');
    type('Account number', '12345');
    expect(screen.getByText('6 to 20 digits.')).toBeTruthy();
    expect(button('Save').disabled).toBe(true);
    type('Account number', '12 34 56');
    expect(field('Account number').value).toBe('123456');
    expect(screen.queryByText('6 to 20 digits.')).toBeNull();
    type('Account number', '1'.repeat(20));
    type('IFSC', 'utib1001234');
    expect(screen.getByText('Not an IFSC code.')).toBeTruthy();
    expect(button('Save').disabled).toBe(true);
    type('IFSC', 'utib0001234');
    expect(button('Save').disabled).toBe(false);
    // Enter in a field sends the form.
    fireEvent.submit(field('IFSC').closest('form')!);
    await waitFor(() => expect(writes).toHaveLength(1));
    expect(writes[0]).toMatchObject({ method: 'POST', path: '/bank-accounts', body: {
      name: 'Axis Savings', type: 'BANK', accountNumber: '1'.repeat(20), ifsc: 'UTIB0001234', openingBalancePaise: 0, openingBalanceDate: istDay(),
    } });
    await waitFor(() => expect(screen.queryByRole('form', { name: 'Add a bank account or cash box' })).toBeNull());
  });

  it('sends what a credit card owes as a negative opening, and the card then reads "You owe" in the danger colour', async () => {
    const { writes, state } = cloud({ onWrite: (req) => {
      if (req.path === '/bank-accounts') state.accounts = [...state.accounts, acct({ id: 'ba_card', name: 'HDFC Card', type: 'CREDIT_CARD', balancePaise: -500_000, openingBalancePaise: -500_000 })];
      return null;
    } });
    renderDesk();
    await screen.findByText('HDFC Current');
    fireEvent.click(button('+ Add Account'));
    type('Name', 'HDFC Card');
    fireEvent.change(screen.getByLabelText('Kind'), { target: { value: 'CREDIT_CARD' } });
    expect(screen.queryByLabelText('Account number')).toBeNull();
    type('Owed on the card when you start (₹)', '5000');
    fireEvent.click(button('Save'));
    await waitFor(() => expect(writes).toHaveLength(1));
    expect(writes[0].body).toMatchObject({ type: 'CREDIT_CARD', openingBalancePaise: -500000 });
    const owed = await within(await waitFor(() => cardOf('HDFC Card'))).findByText('You owe ₹5,000.00');
    expect(owed.style.color).toBe('var(--vq-danger)');
    expect(screen.getByText('Credit cards')).toBeTruthy();
  });

  it('edits in place without the saved number, sends none when left blank, and closes on Escape', async () => {
    const { writes } = cloud();
    renderDesk();
    await screen.findByText('HDFC Current');
    fireEvent.click(cardOf('HDFC Current'));
    fireEvent.click(button('Edit'));
    expect(field('Account number (blank keeps the saved one)').value).toBe('');
    expect(field('Name').value).toBe('HDFC Current');
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByLabelText('Account number (blank keeps the saved one)')).toBeNull();
    fireEvent.click(button('Edit'));
    type('Branch', 'Andheri');
    fireEvent.click(button('Save'));
    await waitFor(() => expect(writes).toHaveLength(1));
    expect(writes[0]).toMatchObject({ method: 'PATCH', path: '/bank-accounts/ba_bank', body: { branch: 'Andheri' } });
    expect(writes[0].body).not.toHaveProperty('accountNumber');
  });
});

describe('the account panel', () => {
  it('shows the full number to the owner only after the question, and forgets it on Hide', async () => {
    const { seen } = cloud();
    renderDesk();
    await screen.findByText('HDFC Current');
    fireEvent.click(cardOf('Counter cash'));
    expect(button('Edit')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Show full number' })).toBeNull();
    fireEvent.click(cardOf('HDFC Current'));
    fireEvent.click(button('Show full number'));
    expect(screen.getByText('Showing the full account number is recorded in the audit log under your name. Show it?')).toBeTruthy();
    fireEvent.click(button('Cancel'));
    expect(seen.some((r) => r.path.endsWith('/account-number'))).toBe(false);
    fireEvent.click(button('Show full number'));
    fireEvent.click(button('Yes, show it'));
    expect(await screen.findByText('A/c 50100012341234 · IFSC HDFC0001234')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Show full number' })).toBeNull();
    fireEvent.click(button('Hide number'));
    expect(screen.queryByText(/50100012341234/)).toBeNull();
    expect(button('Show full number')).toBeTruthy();
    // Closing the panel forgets it too.
    fireEvent.click(button('Show full number'));
    fireEvent.click(button('Yes, show it'));
    await screen.findByText(/50100012341234/);
    fireEvent.click(cardOf('HDFC Current'));
    fireEvent.click(cardOf('HDFC Current'));
    expect(screen.queryByText(/50100012341234/)).toBeNull();
  });

  it.each([
    ['a cashier', { id: 'b1', role: 'cashier' }],
    ['no business record', null],
  ])('offers no full number to %s', async (_who, business) => {
    cloud();
    renderDesk(business);
    await screen.findByText('HDFC Current');
    fireEvent.click(cardOf('HDFC Current'));
    expect(button('Edit')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Show full number' })).toBeNull();
  });

  it('deactivates after its question and reloads, the account leaving the list', async () => {
    const { writes, state } = cloud({ onWrite: (req) => {
      if (req.path.endsWith('/deactivate')) state.accounts = state.accounts.map((a) => (a.id === 'ba_bank' ? { ...a, isActive: false } : a));
      return null;
    } });
    renderDesk();
    await screen.findByText('HDFC Current');
    fireEvent.click(cardOf('HDFC Current'));
    fireEvent.click(button('Deactivate'));
    expect(screen.getByText('HDFC Current stops being offered for new payments. Its history and balance stay on the books. Deactivate it?')).toBeTruthy();
    fireEvent.click(button('Yes, deactivate'));
    await waitFor(() => expect(screen.queryByText('HDFC Current')).toBeNull());
    expect(writes.map((w) => `${w.method} ${w.path}`)).toEqual(['POST /bank-accounts/ba_bank/deactivate']);
  });

  it('a credit card shows its statement, and Pay card bill opens the transfer to the card from a bank', async () => {
    const card = acct({ id: 'ba_card', name: 'HDFC Card', type: 'CREDIT_CARD', accountNumberMasked: null, balancePaise: -500_000 });
    const { seen } = cloud({ accounts: [card, CASH, BANK] });
    renderDesk();
    await screen.findByText('HDFC Card');
    fireEvent.click(cardOf('HDFC Card'));
    const statement = await screen.findByRole('region', { name: 'Card statement' });
    await within(statement).findByText('Fuel');
    expect((within(statement).getByLabelText('From') as HTMLInputElement).value).toBe('2026-04-01');
    fireEvent.change(within(statement).getByLabelText('To'), { target: { value: '2026-04-15' } });
    await waitFor(() => expect(seen.some((r) => /\/statement\?to=2026-04-15$/.test(r.path))).toBe(true));
    fireEvent.click(within(statement).getByRole('button', { name: 'Pay card bill' }));
    const form = screen.getByRole('form', { name: 'Move money between your accounts' });
    expect((within(form).getByLabelText('To') as HTMLSelectElement).value).toBe('ba_card');
    expect((within(form).getByLabelText('From') as HTMLSelectElement).value).toBe('ba_cash');
  });
});

describe('moving money', () => {
  const transferForm = () => screen.getByRole('form', { name: 'Move money between your accounts' });
  const sendButton = () => within(transferForm()).getByRole('button', { name: /^Transfer/ }) as HTMLButtonElement;
  it('warns when the amount is above the book balance, still sends it, and never warns from a card', async () => {
    const card = acct({ id: 'ba_card', name: 'HDFC Card', type: 'CREDIT_CARD', balancePaise: -100 });
    const { writes } = cloud({ accounts: [CASH, BANK, card] });
    renderDesk();
    await screen.findByText('HDFC Current');
    fireEvent.click(button('Transfer'));
    const form = transferForm();
    expect(document.activeElement).toBe(field('Amount (₹)'));
    type('Amount (₹)', '2500.01');
    expect(screen.getByText('Counter cash holds ₹2,500.00 in the books, so this takes it below zero. Check the amount, or record the receipts that put the money there first.')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('From'), { target: { value: 'ba_card' } });
    expect(screen.queryByText(/takes it below zero/)).toBeNull();
    expect(within(form).getByRole('button', { name: 'Transfer' })).toBeTruthy();
    fireEvent.change(screen.getByLabelText('From'), { target: { value: 'ba_cash' } });
    type('Reference (UTR, slip no.)', '  UTR 77 ');
    fireEvent.click(button('Transfer anyway'));
    await waitFor(() => expect(writes).toHaveLength(1));
    const body = writes[0].body as Rec;
    expect(body).toMatchObject({ fromBankAccountId: 'ba_cash', toBankAccountId: 'ba_bank', amountPaise: 250001, reference: 'UTR 77' });
    expect(new Date(String(body.transferredAt)).getHours()).toBe(12);
    expect(writes[0].headers['idempotency-key']).toBe(body.idempotencyKey);
  });

  it('refuses the same account twice', async () => {
    cloud();
    renderDesk();
    await screen.findByText('HDFC Current');
    fireEvent.click(button('Transfer'));
    type('Amount (₹)', '10');
    fireEvent.change(screen.getByLabelText('To'), { target: { value: 'ba_cash' } });
    expect(screen.getByText('Pick two different accounts.')).toBeTruthy();
    expect(sendButton().disabled).toBe(true);
  });

  it('sends one idempotency key for every press of one form, and a new one for the next form', async () => {
    let fail = true;
    const { writes } = cloud({ onWrite: () => { if (fail) throw new TypeError('fetch failed'); return null; } });
    renderDesk();
    await screen.findByText('HDFC Current');
    fireEvent.click(button('Transfer'));
    type('Amount (₹)', '100');
    fireEvent.click(sendButton());
    await screen.findByText(/Could not reach Quorvel/, undefined, { timeout: 8000 });
    expect((field('Amount (₹)')).value).toBe('100');
    fail = false;
    fireEvent.click(sendButton());
    await waitFor(() => expect(screen.queryByLabelText('Amount (₹)')).toBeNull());
    const keys = new Set(writes.map((w) => (w.body as Rec).idempotencyKey));
    expect(writes.length).toBeGreaterThan(1);
    expect(keys.size).toBe(1);
    expect(new Set(writes.map((w) => w.headers['idempotency-key']))).toEqual(keys);
    fireEvent.click(button('Transfer'));
    type('Amount (₹)', '100');
    fireEvent.click(sendButton());
    await waitFor(() => expect(new Set(writes.map((w) => (w.body as Rec).idempotencyKey)).size).toBe(2));
  }, 20_000);
});

describe('the cheque register', () => {
  const tomorrow = istDay(Date.now() + 86_400_000);
  const cheque = (over: Rec): Rec => ({ id: 'q1', direction: 'INBOUND', chequeNumber: '004512', partyName: 'Ravi Traders', amountPaise: 1_200_000,
    chequeDate: tomorrow, status: 'PENDING', bankAccountName: 'HDFC Current', ...over });

  it('shows a cheque dated tomorrow as post-dated, and as Cleared once cleared', async () => {
    const { writes } = cloud({ cheques: [cheque({}), cheque({ id: 'q2', status: 'BOUNCED', partyName: null, bounceReason: 'funds' })] });
    renderDesk();
    const register = await screen.findByRole('region', { name: 'Cheque Register' });
    await within(register).findByText('↓ Ravi Traders');
    expect(within(rowOf(register, '↓ Ravi Traders')).getByText('Post-dated')).toBeTruthy();
    expect(within(register).getByRole('button', { name: 'Pending (1)' }).getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByText('1 to clear')).toBeTruthy();
    fireEvent.click(within(rowOf(register, '↓ Ravi Traders')).getByRole('button', { name: 'Cleared' }));
    await waitFor(() => expect(within(register).getByText('No pending cheques.')).toBeTruthy());
    expect(writes.map((w) => w.path)).toEqual(['/cheques/q1/clear']);
    fireEvent.click(within(register).getByRole('button', { name: 'All' }));
    const row = rowOf(register, '↓ Ravi Traders');
    expect(within(row).getByText('Cleared', { selector: '.pill' })).toBeTruthy();
    expect(within(row).queryByRole('button')).toBeNull();
    expect(within(register).getByText('↓ Unnamed party')).toBeTruthy();
    expect(within(register).getByText(/CHQ 004512 · dated .* · HDFC Current · funds/)).toBeTruthy();
  });

  it('marks bounced only with a reason of three characters, and says what a bounce of a received cheque does', async () => {
    const { writes } = cloud({ cheques: [cheque({ chequeDate: '2026-01-10' })] });
    renderDesk();
    const register = await screen.findByRole('region', { name: 'Cheque Register' });
    await within(register).findByText('↓ Ravi Traders');
    fireEvent.click(within(rowOf(register, '↓ Ravi Traders')).getByRole('button', { name: 'Bounced' }));
    expect(within(register).getByText(/A bounce reverses the payment this cheque recorded/)).toBeTruthy();
    const reason = within(register).getByPlaceholderText('Reason from the bank (e.g. insufficient funds)');
    expect(document.activeElement).toBe(reason);
    fireEvent.change(reason, { target: { value: ' ab ' } });
    expect((within(register).getByRole('button', { name: 'Mark bounced' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(reason, { target: { value: ' abc ' } });
    fireEvent.click(within(register).getByRole('button', { name: 'Mark bounced' }));
    await waitFor(() => expect(writes).toHaveLength(1));
    expect(writes[0]).toMatchObject({ path: '/cheques/q1/bounce', body: { reason: 'abc' } });
  });

  it('records a cheque into an active bank account, noting a post-dated one', async () => {
    const { writes } = cloud({ accounts: [CASH, BANK, acct({ id: 'ba_old', name: 'Old SBI', isActive: false })] });
    renderDesk();
    await screen.findByText('HDFC Current');
    fireEvent.click(screen.getByRole('switch', { name: 'Show deactivated accounts too' }));
    await screen.findByText('Old SBI');
    fireEvent.click(button('+ Record cheque'));
    const record = button('Record cheque');
    type('Amount (₹)', '12000');
    type('Cheque number', ' 00 45/12');
    expect(record.disabled).toBe(true);
    type('Cheque number', ' CHQ-004512 ');
    expect(field('Cheque number').value).toBe('CHQ-004512');
    expect(record.disabled).toBe(false);
    type('Date on the cheque', tomorrow);
    expect(screen.getByText('Post-dated — it stays pending until you clear it.')).toBeTruthy();
    const into = screen.getByLabelText('Deposited into') as HTMLSelectElement;
    expect([...into.options].map((o) => o.textContent)).toEqual(['Not yet decided', 'HDFC Current']);
    fireEvent.change(into, { target: { value: 'ba_bank' } });
    type('Party', '  ');
    fireEvent.click(record);
    await waitFor(() => expect(writes).toHaveLength(1));
    expect(writes[0].body).toEqual({ direction: 'INBOUND', chequeNumber: 'CHQ-004512', amountPaise: 1_200_000, chequeDate: tomorrow, bankAccountId: 'ba_bank' });
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Record cheque' })).toBeNull());
  });
});
