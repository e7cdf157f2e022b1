import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { istDay } from '../../shell/format';
import { chargeText, daysText, paymentLabel, percentText } from './settlementsView';
import { SettlementsPanel } from './SettlementsPanel';

const today = istDay();
const RS = (rupees: number) => rupees * 100;

interface Matched { id: string; from: string; to: string; mode: string; expectedPaise: number; receivedPaise: number; feePaise: number; feeBps: number | null; kind: string; check: boolean }

// A small cloud of its own: card payments waiting, the matches made, and the answer to a match.
let waiting: Array<{ id: string; invoiceNumbers: string[]; reference: string | null; payerName: string | null; amountPaise: number }> = [];
let matched: Matched[] = [];
let previewFails: string | null = null;
let seen: SeenRequest[] = [];

function answerMatch(body: { mode: string; from: string; to: string; receivedPaise: number }): Response {
  const expected = waiting.reduce((s, p) => s + p.amountPaise, 0);
  const fee = expected - body.receivedPaise;
  const kind = fee === 0 ? 'EXACT' : fee > 0 ? 'FEE' : 'MORE';
  const feeBps = Math.round((fee * 10000) / expected);
  matched = [{ id: `m${matched.length + 1}`, ...body, expectedPaise: expected, feePaise: fee, feeBps, kind, check: fee < 0 }, ...matched];
  waiting = [];
  return envelope({ kind, feePaise: fee, feeBps }, 201);
}

beforeEach(async () => {
  await freshShop();
  waiting = [
    { id: 'p1', invoiceNumbers: ['AK/26-27/0012', 'AK/26-27/0013'], reference: 'RRN 1', payerName: 'Meera', amountPaise: RS(6000) },
    { id: 'p2', invoiceNumbers: [], reference: 'RRN 2', payerName: null, amountPaise: RS(3000) },
    { id: 'p3', invoiceNumbers: [], reference: null, payerName: null, amountPaise: RS(1000) },
  ];
  matched = [];
  previewFails = null;
  ({ seen } = fakeFetch((req) => {
    const url = new URL(req.path, 'http://x');
    if (req.method === 'GET' && url.pathname === '/restaurant/settlements/preview') {
      if (previewFails) return failure(400, previewFails);
      return envelope({ count: waiting.length, expectedPaise: waiting.reduce((s, p) => s + p.amountPaise, 0), payments: waiting });
    }
    if (req.method === 'GET' && url.pathname === '/restaurant/settlements') return envelope({ items: matched });
    if (req.method === 'POST' && url.pathname === '/restaurant/settlements') return answerMatch(req.body as never);
    if (req.method === 'DELETE' && url.pathname.startsWith('/restaurant/settlements/')) {
      matched = matched.filter((m) => m.id !== url.pathname.split('/').pop());
      return envelope({ undone: true });
    }
    return failure(404, 'Not here');
  }));
});
afterEach(() => { cleanup(); vi.restoreAllMocks(); vi.unstubAllGlobals(); });

const previews = () => seen.filter((r) => r.path.startsWith('/restaurant/settlements/preview')).map((r) => Object.fromEntries(new URL(r.path, 'http://x').searchParams));
const amountField = () => screen.getByLabelText('Amount the bank was paid');

describe('settlement texts', () => {
  it.each([[200, '2%'], [150, '1.50%'], [1234, '12.34%'], [0, '0%'], [-150, '-1.50%'], [null, '']])('%s basis points read %s', (bps, want) => {
    expect(percentText(bps)).toBe(want);
  });

  it('names a payment by its bills, else its reference, else its payer, else a dash', () => {
    expect(paymentLabel({ id: 'a', invoiceNumbers: ['B1', 'B2'], reference: 'R', payerName: 'P', amountPaise: 1 })).toBe('B1, B2');
    expect(paymentLabel({ id: 'a', invoiceNumbers: [], reference: ' R ', payerName: 'P', amountPaise: 1 })).toBe('R');
    expect(paymentLabel({ id: 'a', invoiceNumbers: null, reference: '', payerName: 'P', amountPaise: 1 })).toBe('P');
    expect(paymentLabel({ id: 'a', amountPaise: 1 })).toBe('-');
  });

  it('shows one day or a range, and the charge with its percent or the extra with a plus', () => {
    expect(daysText('2026-03-03', '2026-03-03', (d) => d.slice(8))).toBe('03');
    expect(daysText('2026-03-01', '2026-03-03', (d) => d.slice(8))).toBe('01 - 03');
    expect(chargeText({ kind: 'FEE', feePaise: RS(200), feeBps: 200 })).toMatch(/^₹\s?200(\.00)? \(2%\)$/);
    expect(chargeText({ kind: 'MORE', feePaise: -RS(150), feeBps: -150 })).toMatch(/^\+₹\s?150(\.00)?$/);
  });
});

describe('the settlements panel', () => {
  it('previews today\'s card payments, matches Rs 9,800 against Rs 10,000 as a 2% charge, and reads both again', async () => {
    render(<SettlementsPanel onClose={() => {}} />);
    expect(await screen.findByText('3 payments in these days')).toBeTruthy();
    expect(previews()).toEqual([{ mode: 'CARD', from: today, to: today }]);
    const list = screen.getByRole('list', { name: 'Payments to match' });
    expect(within(list).getAllByRole('listitem').map((li) => li.firstChild?.textContent)).toEqual(['AK/26-27/0012, AK/26-27/0013', 'RRN 2', '-']);
    expect(await screen.findByText('Nothing matched yet.')).toBeTruthy();

    const match = screen.getByRole('button', { name: 'Match' });
    expect(match).toHaveProperty('disabled', true);
    fireEvent.change(amountField(), { target: { value: '9800' } });
    fireEvent.change(screen.getByLabelText('Bank line or settlement id (optional)'), { target: { value: '  NEFT 9  ' } });
    fireEvent.click(match);
    expect((await screen.findByText(/^Matched\. The machine charge was ₹\s?200(\.00)? \(2%\)\.$/)).getAttribute('role')).toBe('status');
    expect(seen.find((r) => r.method === 'POST')?.body).toEqual({ mode: 'CARD', from: today, to: today, receivedPaise: RS(9800), reference: 'NEFT 9' });
    expect(amountField()).toHaveProperty('value', '');
    expect(await screen.findByText('No unmatched payments of this kind in these days.')).toBeTruthy();
    const row = screen.getAllByRole('row')[1];
    expect(within(row).getAllByRole('cell').map((c) => c.textContent).slice(1, 5)).toEqual([
      'Card machine', expect.stringMatching(/10,000/), expect.stringMatching(/9,800/), expect.stringMatching(/200.*\(2%\)/),
    ]);
  });

  it('more than the bills is shown as extra, with a plus in the list marked for checking', async () => {
    render(<SettlementsPanel onClose={() => {}} />);
    await screen.findByText('3 payments in these days');
    fireEvent.change(amountField(), { target: { value: '10150' } });
    fireEvent.click(screen.getByRole('button', { name: 'Match' }));
    expect(await screen.findByText(/^Matched\. The bank paid ₹\s?150(\.00)? more than the bills/)).toBeTruthy();
    expect(seen.find((r) => r.method === 'POST')?.body).not.toHaveProperty('reference');
    const cell = await screen.findByText(/^\+₹\s?150/);
    expect(cell.className).toContain('settle-check');
  });

  it.each([['10,000'], ['0'], ['  '], ['12.345'], ['abc']])('refuses the amount %j and sends nothing', async (typed) => {
    render(<SettlementsPanel onClose={() => {}} />);
    await screen.findByText('3 payments in these days');
    fireEvent.change(amountField(), { target: { value: typed } });
    fireEvent.click(screen.getByRole('button', { name: 'Match' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Type the amount the bank was paid, in rupees.');
    expect(seen.some((r) => r.method === 'POST')).toBe(false);
    expect(amountField()).toHaveProperty('value', typed);
  });

  it('a day change reads the preview again; a later day is held at today; a refused preview is hidden with its message', async () => {
    render(<SettlementsPanel onClose={() => {}} />);
    await screen.findByText('3 payments in these days');
    const first = screen.getByLabelText('First day of the sales');
    expect(first.getAttribute('max')).toBe(today);
    fireEvent.change(first, { target: { value: '2026-01-05' } });
    await waitFor(() => expect(previews().at(-1)).toEqual({ mode: 'CARD', from: '2026-01-05', to: today }));
    fireEvent.change(screen.getByLabelText('Last day of the sales'), { target: { value: '2999-01-01' } });
    expect(screen.getByLabelText('Last day of the sales')).toHaveProperty('value', today);

    previewFails = 'The first day cannot be after the last day.';
    fireEvent.change(screen.getByLabelText('Paid by'), { target: { value: 'UPI' } });
    expect((await screen.findByRole('alert')).textContent).toBe('The first day cannot be after the last day.');
    expect(previews().at(-1)).toMatchObject({ mode: 'UPI' });
    expect(screen.queryByText('3 payments in these days')).toBeNull();
  });

  it('undo asks first, then frees the bills and reads the list and the preview again', async () => {
    matched = [{ id: 'm9', from: '2026-03-01', to: '2026-03-02', mode: 'UPI', expectedPaise: RS(500), receivedPaise: RS(500), feePaise: 0, feeBps: 0, kind: 'EXACT', check: false }];
    render(<SettlementsPanel onClose={() => {}} />);
    const row = (await screen.findAllByRole('row'))[1];
    expect(within(row).getAllByRole('cell')[0].textContent).toBe('01 Mar 2026 - 02 Mar 2026');
    fireEvent.click(within(row).getByRole('button', { name: 'Undo' }));
    const ask = within(row).getByRole('group', { name: 'Undo this match? The bills can be matched again.' });
    fireEvent.click(within(ask).getByRole('button', { name: 'Not yet' }));
    expect(seen.some((r) => r.method === 'DELETE')).toBe(false);
    fireEvent.click(within(row).getByRole('button', { name: 'Undo' }));
    const before = previews().length;
    fireEvent.click(within(within(row).getByRole('group')).getByRole('button', { name: 'Undo' }));
    expect(await screen.findByText('Nothing matched yet.')).toBeTruthy();
    expect(seen.filter((r) => r.method === 'DELETE').map((r) => r.path)).toEqual(['/restaurant/settlements/m9']);
    await waitFor(() => expect(previews().length).toBe(before + 1));
  });

  it('offline it says the internet is needed and asks nothing', async () => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    const onClose = vi.fn();
    render(<SettlementsPanel onClose={onClose} />);
    expect(screen.getByText('Matching a settlement needs the internet.')).toBeTruthy();
    expect(screen.queryByLabelText('Amount the bank was paid')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(onClose).toHaveBeenCalled();
    expect(seen).toEqual([]);
  });
});
