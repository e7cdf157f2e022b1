import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { ApiError } from '../../cloud/errors';
import { LIVE_DICT, setLang } from '../../i18n/translate';
import type { BookEntry, ReconcileStatus, ReconciliationView, StatementLine } from './types';

const cloud = vi.hoisted(() => ({
  views: {} as Record<string, unknown>,
  reads: [] as string[],
  matches: [] as Array<[string, unknown]>,
  match: null as null | ((lineId: string) => Promise<unknown>),
  calls: [] as Array<[string, unknown[]]>,
}));
vi.mock('./api', async (orig) => ({
  ...(await orig<object>()),
  getReconciliation: async (_id: string, status: string) => { cloud.reads.push(status); return cloud.views[status] ?? cloud.views.all; },
  matchStatementLine: (_id: string, lineId: string, entries: unknown) => {
    cloud.matches.push([lineId, entries]);
    return cloud.match ? cloud.match(lineId) : Promise.resolve({});
  },
  unmatchStatementLine: async (...args: unknown[]) => { cloud.calls.push(['unmatch', args]); },
  ignoreStatementLine: async (...args: unknown[]) => { cloud.calls.push(['ignore', args]); },
  getStatementLineDraft: async () => ({ kind: 'receipt', amountPaise: 70000, date: '2026-05-04', narration: 'NEFT MEHTA INV-12', invoiceId: 'in_12', invoiceNumber: 'INV-12', invoiceBalanceDuePaise: 70000 }),
}));
vi.mock('../../cloud/endpoints/contacts', async (orig) => ({ ...(await orig<object>()), listContacts: async () => ({ items: [] }) }));
const { ReconcileList } = await import('./ReconcileList');

const entry = (id: string, over: Partial<BookEntry> = {}): BookEntry => ({
  kind: 'receipt', id, date: '2026-05-01', description: `Receipt ${id}`, inPaise: 50000, outPaise: 0, attributed: true, ...over,
});
const line = (id: string, over: Partial<StatementLine> = {}): StatementLine => ({
  id, txnDate: '2026-05-01', narration: `NARR ${id}`, debitPaise: 0, creditPaise: 50000, status: 'UNMATCHED', ...over,
});
const view = (lines: StatementLine[], unmatchedBook: BookEntry[] = []): ReconciliationView => ({
  lines, unmatchedBook, summary: { matched: 4, unmatched: lines.length, ignored: 1, statementBalancePaise: 1234500, booksBalancePaise: 1200000 },
});

const SURE = (id: string) => ({ confidence: 'high', reasons: ['Same amount', 'Same day'], entries: [entry(`r-${id}`)] });

beforeEach(() => {
  cloud.views = {};
  cloud.reads = [];
  cloud.matches = [];
  cloud.match = null;
  cloud.calls = [];
});
afterEach(() => { cleanup(); setLang('en'); });

function mount() {
  const onChanged = vi.fn();
  render(<ReconcileList accountId="ba1" onChanged={onChanged} />);
  return { onChanged };
}
const rows = () => screen.getAllByTestId('statement-line');
const confirmAll = () => screen.getByRole('button', { name: /^Confirm all sure matches|^Confirming…$|confirmed$/ }) as HTMLButtonElement;

describe('the list', () => {
  it('shows the summary, each line\'s amount and pill, and the suggestions with their confidence and reasons', async () => {
    cloud.views.unmatched = view([
      line('l1', { suggestion: SURE('l1'), reference: 'UTR 991' }),
      line('l2', { debitPaise: 120000, creditPaise: 0, suggestion: { confidence: 'medium', reasons: ['Same amount'], entries: [entry('e2', { inPaise: 0, outPaise: 120000, partyName: 'Shah Traders', reference: 'CHQ 4411' })] } }),
      line('l3', { suggestion: { confidence: 'low', reasons: [], entries: [entry('e3', { attributed: false })] } }),
    ]);
    mount();
    await screen.findByText('NARR l1');
    expect(screen.getByTestId('reconcile-summary').textContent).toBe('4 matched · 3 not matched · 1 ignored · bank ₹12,345.00 · books ₹12,000.00');
    const [one, two, three] = rows();
    expect(within(one).getByText('UTR 991')).toBeTruthy();
    expect(within(one).getAllByText('+ ₹500.00')[0].getAttribute('style')).toContain('var(--vq-success)');
    expect(within(two).getAllByText('− ₹1,200.00')[0].getAttribute('style')).toContain('var(--vq-danger)');
    expect(within(one).getByText('Not matched').className).toBe('pill partial');
    expect(within(one).getByText('Sure').className).toBe('pill paid');
    expect(within(two).getByText('Likely').className).toBe('pill partial');
    expect(within(three).getByText('Maybe').className).toBe('pill neutral');
    expect(within(one).getByText('Same amount · Same day')).toBeTruthy();
    expect(within(two).getByText(/^01 May 2026 · Receipt e2 · Shah Traders · CHQ 4411 ·/).textContent)
      .toBe('01 May 2026 · Receipt e2 · Shah Traders · CHQ 4411 · − ₹1,200.00');
    expect(within(three).getByText(/no account yet/).textContent)
      .toBe('01 May 2026 · Receipt e3 · + ₹500.00 (no account yet — matching puts it on this one)');
    fireEvent.click(within(one).getByRole('button', { name: 'Confirm' }));
    await waitFor(() => expect(cloud.matches).toEqual([['l1', [entry('r-l1')]]]));
  });

  it('translates the cloud\'s reasons into the chosen language', async () => {
    LIVE_DICT.hi.set('Same amount', 'रकम वही');
    LIVE_DICT.hi.set('Same day', 'तारीख वही');
    setLang('hi');
    cloud.views.unmatched = view([line('l1', { suggestion: SURE('l1') })]);
    mount();
    expect(await screen.findByText('रकम वही · तारीख वही')).toBeTruthy();
  });

  it.each<[ReconcileStatus, string]>([
    ['unmatched', 'Every bank line is matched or ignored.'],
    ['matched', 'No bank lines here yet. Import a bank statement first.'],
    ['all', 'No bank lines here yet. Import a bank statement first.'],
  ])('with no lines under %s says %j', async (status, text) => {
    cloud.views[status] = view([]);
    cloud.views.unmatched ??= view([]);
    mount();
    fireEvent.change(screen.getByLabelText('Bank lines to show'), { target: { value: status } });
    expect(await screen.findByText(text)).toBeTruthy();
    expect(cloud.reads.at(-1)).toBe(status);
  });

  it('offers Unmatch on a matched line with its entries, Bring back on an ignored one, and reloads after each', async () => {
    cloud.views.all = view([
      line('m1', { status: 'MATCHED', matches: [entry('e9', { description: 'Cash sale' })], suggestion: SURE('m1') }),
      line('i1', { status: 'IGNORED' }),
    ]);
    const { onChanged } = mount();
    fireEvent.change(screen.getByLabelText('Bank lines to show'), { target: { value: 'all' } });
    await screen.findByText('NARR m1');
    const [matched, ignored] = rows();
    expect(within(matched).getByText('Matched').className).toBe('pill paid');
    expect(within(ignored).getByText('Ignored').className).toBe('pill neutral');
    expect(within(matched).getByText(/Cash sale/)).toBeTruthy();
    expect(within(matched).queryByText('Suggested match')).toBeNull();
    // A matched line's suggestion is not counted.
    expect(confirmAll().textContent).toBe('Confirm all sure matches (0)');
    expect(confirmAll().disabled).toBe(true);
    const reads = cloud.reads.length;
    fireEvent.click(within(matched).getByRole('button', { name: 'Unmatch' }));
    await waitFor(() => expect(cloud.reads.length).toBe(reads + 1));
    fireEvent.click(within(ignored).getByRole('button', { name: 'Bring back' }));
    await waitFor(() => expect(cloud.reads.length).toBe(reads + 2));
    expect(cloud.calls).toEqual([['unmatch', ['ba1', 'm1']], ['ignore', ['ba1', 'i1', false]]]);
    expect(onChanged).toHaveBeenCalledTimes(2);
  });

  it('ignores a line, and keeps a refused action\'s reason on its own row without reloading', async () => {
    cloud.views.unmatched = view([line('l1'), line('l2', { suggestion: SURE('l2') })]);
    const { onChanged } = mount();
    await screen.findByText('NARR l1');
    fireEvent.click(within(rows()[0]).getByRole('button', { name: 'Ignore' }));
    await waitFor(() => expect(cloud.calls).toEqual([['ignore', ['ba1', 'l1', true]]]));
    await waitFor(() => expect(onChanged).toHaveBeenCalledTimes(1));
    const reads = cloud.reads.length;
    cloud.match = async () => { throw new ApiError(409, 'That entry is already matched'); };
    fireEvent.click(within(rows()[1]).getByRole('button', { name: 'Confirm' }));
    expect((await within(rows()[1]).findByRole('alert')).textContent)
      .toBe('That clashes with something already saved. That entry is already matched');
    expect(within(rows()[0]).queryByRole('alert')).toBeNull();
    expect(cloud.reads.length).toBe(reads);
    expect(onChanged).toHaveBeenCalledTimes(1);
  });
});

describe('confirm all sure matches', () => {
  const sureView = () => view([
    line('a', { suggestion: SURE('a') }),
    line('b', { suggestion: { confidence: 'medium', entries: [entry('x')] } }),
    line('c', { suggestion: SURE('c') }),
    line('d', { suggestion: SURE('d') }),
  ]);

  it('confirms the sure lines one after another in list order, saying how far it got, then reloads', async () => {
    cloud.views.unmatched = sureView();
    const waiting: Array<() => void> = [];
    cloud.match = () => new Promise((resolve) => { waiting.push(() => resolve({})); });
    const { onChanged } = mount();
    await screen.findByText('NARR a');
    expect(confirmAll().textContent).toBe('Confirm all sure matches (3)');
    const reads = cloud.reads.length;
    fireEvent.click(confirmAll());
    expect(confirmAll().textContent).toBe('Confirming…');
    expect(confirmAll().disabled).toBe(true);
    expect(cloud.matches.map(([id]) => id)).toEqual(['a']);
    await act(async () => { waiting.shift()!(); });
    expect(confirmAll().textContent).toBe('1 of 3 confirmed');
    expect(cloud.matches.map(([id]) => id)).toEqual(['a', 'c']);
    await act(async () => { waiting.shift()!(); });
    expect(confirmAll().textContent).toBe('2 of 3 confirmed');
    await act(async () => { waiting.shift()!(); });
    await waitFor(() => expect(cloud.reads.length).toBe(reads + 1));
    expect(cloud.matches).toEqual([['a', [entry('r-a')]], ['c', [entry('r-c')]], ['d', [entry('r-d')]]]);
    expect(onChanged).toHaveBeenCalledTimes(1);
    expect(confirmAll().textContent).toBe('Confirm all sure matches (3)');
  });

  it('stops at the first failure with its reason, and still reloads the list and the desk', async () => {
    cloud.views.unmatched = sureView();
    cloud.match = async (lineId) => { if (lineId === 'c') throw new ApiError(409, 'That entry is already matched'); return {}; };
    const { onChanged } = mount();
    await screen.findByText('NARR a');
    const reads = cloud.reads.length;
    fireEvent.click(confirmAll());
    expect((await screen.findByRole('alert')).textContent)
      .toBe('That clashes with something already saved. That entry is already matched');
    expect(cloud.matches.map(([id]) => id)).toEqual(['a', 'c']);
    await waitFor(() => expect(cloud.reads.length).toBe(reads + 1));
    expect(onChanged).toHaveBeenCalledTimes(1);
  });
});

describe('an invoice the narration names', () => {
  it('says so with its number, party and balance, and "Record against" opens the entry form', async () => {
    cloud.views.unmatched = view([
      line('l1', { creditPaise: 70000, invoiceSuggestion: { exact: true, invoiceNumber: 'INV-12', partyName: 'Mehta', balanceDuePaise: 70000 } }),
      line('l2', { invoiceSuggestion: { exact: false, balanceDuePaise: 990 } }),
    ]);
    mount();
    await screen.findByText('NARR l1');
    const [named, loose] = rows();
    expect(within(named).getByText('Names an unpaid invoice')).toBeTruthy();
    expect(within(named).getByText('Sure').className).toBe('pill paid');
    expect(within(named).getByText('INV-12 · Mehta · owes ₹700.00')).toBeTruthy();
    expect(within(loose).getByText('Likely').className).toBe('pill partial');
    expect(within(loose).getByText('Invoice · owes ₹9.90')).toBeTruthy();
    expect(within(loose).getByRole('button', { name: 'Record against this invoice' })).toBeTruthy();
    fireEvent.click(within(named).getByRole('button', { name: 'Record against INV-12' }));
    expect(await within(named).findByText('New receipt from this bank line')).toBeTruthy();
    expect(within(named).getByRole('switch').getAttribute('aria-checked')).toBe('true');
    expect(within(named).getByText('Put it against INV-12 (owes ₹700.00)')).toBeTruthy();
  });
});

describe('matching by hand', () => {
  it('lists only entries moving money the way the line does, and takes 1 to 20 ticks', async () => {
    const ins = Array.from({ length: 21 }, (_, i) => entry(`in${i}`, { description: `In ${i}` }));
    const outs = [entry('out1', { description: 'Paid out', inPaise: 0, outPaise: 50000 })];
    cloud.views.unmatched = view([line('in-line'), line('out-line', { debitPaise: 50000, creditPaise: 0 })], [...outs, ...ins]);
    mount();
    await screen.findByText('NARR in-line');
    const [moneyIn, moneyOut] = rows();
    fireEvent.click(within(moneyOut).getByRole('button', { name: 'Match by hand' }));
    expect(within(moneyOut).getAllByRole('checkbox')).toHaveLength(1);
    expect(within(moneyOut).getByText(/Paid out/)).toBeTruthy();

    fireEvent.click(within(moneyIn).getByRole('button', { name: 'Match by hand' }));
    expect(within(moneyIn).getByText('Tick the entry, or several entries that together make this bank line.')).toBeTruthy();
    const boxes = within(moneyIn).getAllByRole('checkbox');
    expect(boxes).toHaveLength(21);
    expect(within(moneyIn).queryByText(/Paid out/)).toBeNull();
    const button = () => within(moneyIn).getByRole('button', { name: /^Match \d+ ticked$/ }) as HTMLButtonElement;
    expect(button().disabled).toBe(true);
    boxes.forEach((b) => fireEvent.click(b));
    expect(button().textContent).toBe('Match 21 ticked');
    expect(button().disabled).toBe(true);
    fireEvent.click(boxes[20]);
    expect(button().textContent).toBe('Match 20 ticked');
    expect(button().disabled).toBe(false);
    fireEvent.click(button());
    await waitFor(() => expect(cloud.matches).toHaveLength(1));
    expect(cloud.matches[0][0]).toBe('in-line');
    expect((cloud.matches[0][1] as BookEntry[]).map((e) => e.id)).toEqual(ins.slice(0, 20).map((e) => e.id));
  });

  it('opens one box at a time, and a second press closes it', async () => {
    cloud.views.unmatched = view([line('l1')]);
    mount();
    await screen.findByText('NARR l1');
    const row = rows()[0];
    fireEvent.click(within(row).getByRole('button', { name: 'Match by hand' }));
    expect(within(row).getByText(/Tick the entry/)).toBeTruthy();
    fireEvent.click(within(row).getByRole('button', { name: 'Make entry' }));
    expect(within(row).queryByText(/Tick the entry/)).toBeNull();
    expect(await within(row).findByText('New receipt from this bank line')).toBeTruthy();
    fireEvent.click(within(row).getByRole('button', { name: 'Make entry' }));
    expect(within(row).queryByText('New receipt from this bank line')).toBeNull();
  });
});
