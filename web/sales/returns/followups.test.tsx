// Against the fake cloud: an issued note changed with the reason the cloud asks for, its history,
// and on a grain-market bill the commission and market fee suggested and the credit passed on.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { createScheduler } from '../../cloud/scheduler';
import { resetTransportForTests, useScheduler } from '../../cloud/transport';
import { registerConfirmPrompt, type ConfirmRequest } from '../../cloud/confirm';
import { withMandiSuggestion } from './returnForm';
import type { BillLine } from './returnMath';
import type { CreditNoteDoc } from './types';

vi.mock('../../shell/state/hooks', async (orig) => ({ ...(await orig<object>()), useOnline: () => true, useLocalRows: () => [] }));
vi.mock('../../print/share/PrintShareCard', () => ({ PrintShareCard: () => null }));

const { ReturnForm } = await import('./ReturnForm');
const { CreditNoteView } = await import('./CreditNoteView');
const { MandiPassCard } = await import('./MandiPassCard');

const SOLD: BillLine[] = [{ id: 'ln_1', productId: 'pr_cola', name: 'Cola', hsnCode: '2202', quantity: '3', unitPricePaise: 4050, gstRateBps: 1800, lineTotalPaise: 14337 }];
const ISSUED: CreditNoteDoc = {
  id: 'cn1', status: 'ISSUED', creditNoteNumber: 'CN/2026-27/0004', creditNoteDate: '2026-12-14', originalInvoiceId: 'inv1', originalInvoiceNumber: 'INV/31',
  buyerSnapshot: { displayName: 'Asha' }, reason: 'Damaged', totalPaise: 4779, editLock: { editable: true, reason: null },
  lines: [{ originalInvoiceLineId: 'ln_1', quantity: '1', lineTotalPaise: 4779 }],
};
const MANDI_BILL = {
  id: 'inv_m', invoiceNumber: 'MB/0009', invoiceDate: '2026-12-12', status: 'ISSUED', origin: 'MANDI', lines: [
    { id: 'ln_w', productId: 'pr_wheat', name: 'Wheat', hsnCode: '1001', quantity: '10', unit: 'qtl', unitPricePaise: 250000, gstRateBps: 0, lineTotalPaise: 2500000 },
    { id: 'ln_c', isCharge: true, name: 'Commission', sacCode: '996111', quantity: '10', unitPricePaise: 5000, gstRateBps: 0, lineTotalPaise: 50000 },
    { id: 'ln_f', isCharge: true, name: 'Market fee', sacCode: '999599', quantity: '10', unitPricePaise: 2000, gstRateBps: 0, lineTotalPaise: 20000 },
  ],
};

let seen: SeenRequest[];
let routes: Record<string, (req: SeenRequest) => Response>;
const go = vi.fn();

beforeEach(() => {
  resetTransportForTests();
  resetSessionForTests();
  let t = 0;
  useScheduler(createScheduler({ now: () => t, sleep: async (ms) => { t += ms; }, setTimer: (fn, ms) => { t += ms; queueMicrotask(fn); return 0; }, clearTimer: () => undefined }));
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
  go.mockReset();
  routes = {
    'GET /invoices/inv1': () => envelope({ id: 'inv1', invoiceNumber: 'INV/31', invoiceDate: '2026-12-10', status: 'ISSUED', lines: SOLD }),
    'GET /invoices/inv_m': () => envelope(MANDI_BILL),
    'GET /invoices': () => envelope({ items: [] }),
  };
  ({ seen } = fakeFetch((req) => {
    const key = `${req.method} ${req.path.split('?')[0]}`;
    return routes[key]?.(req) ?? failure(404, 'no route');
  }));
});
afterEach(() => { cleanup(); vi.restoreAllMocks(); });

const qty = (name: string) => screen.getByLabelText(`Quantity coming back: ${name}`) as HTMLInputElement;
const sent = (method: string, path: string) => seen.filter((r) => r.method === method && r.path.split('?')[0] === path);

describe('an issued note changed within its lock', () => {
  it('keeps its number and date, and sends the reason the cloud asks for through the confirmation', async () => {
    const asked: ConfirmRequest[] = [];
    const unregister = registerConfirmPrompt(async (r) => { asked.push(r); return { reason: 'Two came back, not one' }; });
    routes['PATCH /credit-notes/cn1'] = (req) => req.headers['x-edit-reason']
      ? envelope({ ...ISSUED, totalPaise: 9558 })
      : failure(428, 'This credit note is issued. Say why it is being changed.', { code: 'CONFIRM_REQUIRED', needReason: true, needPin: false });
    try {
      render(<ReturnForm note={ISSUED} business={{ industryType: 'retail' }} go={go} onSignedOut={() => undefined} online />);
      expect(screen.getByText('Edit credit note CN/2026-27/0004')).toBeTruthy();
      expect(screen.getByText(/The number and date of issue stay\. You will be asked why/)).toBeTruthy();
      expect((screen.getByLabelText('Note date') as HTMLInputElement).disabled).toBe(true);
      await screen.findByText('Cola');
      fireEvent.change(qty('Cola'), { target: { value: '2' } });
      fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
      await waitFor(() => expect(go).toHaveBeenCalledWith({ name: 'creditNote', id: 'cn1' }));
      expect(asked).toEqual([expect.objectContaining({ needReason: true, message: 'This credit note is issued. Say why it is being changed.' })]);
      const patches = sent('PATCH', '/credit-notes/cn1');
      expect(patches.map((p) => p.headers['x-edit-reason'] ?? null)).toEqual([null, encodeURIComponent('Two came back, not one')]);
      expect(patches[1].body).toEqual({ reason: 'Damaged', creditNoteDate: '2026-12-14', lines: [{ originalInvoiceLineId: 'ln_1', quantity: '2' }] });
    } finally { unregister(); }
  }, 20_000);

  it('shows the lock\'s reason, or the cancelled text, in place of the form', () => {
    const cases: [CreditNoteDoc, string][] = [
      [{ ...ISSUED, editLock: { editable: false, reason: 'This note was paid back or kept as store credit, so it can no longer be changed.' } },
        'This note was paid back or kept as store credit, so it can no longer be changed.'],
      [{ ...ISSUED, status: 'CANCELLED', editLock: { editable: false, reason: 'A cancelled credit note cannot be changed.' } }, 'A cancelled credit note cannot be changed.'],
    ];
    for (const [note, text] of cases) {
      const { unmount } = render(<ReturnForm note={note} business={{ industryType: 'retail' }} go={go} onSignedOut={() => undefined} online />);
      expect(screen.getByText(text)).toBeTruthy();
      expect(screen.queryByRole('button', { name: 'Save changes' })).toBeNull();
      unmount();
    }
  });
});

describe('the note\'s history', () => {
  it('opens the cloud\'s history of the note with each change\'s reason', async () => {
    routes['GET /credit-notes/cn1'] = () => envelope(ISSUED);
    routes['GET /credit-notes/cn1/pay-back'] = () => envelope({ status: 'ISSUED', owedPaise: 0, paidBackPaise: 0 });
    routes['GET /trust/history/credit_note/cn1'] = () => envelope({ items: [
      { at: '2026-12-15T06:30:00.000Z', action: 'EDITED', reason: 'Two came back, not one', totalPaise: 9558 },
      { at: '2026-12-14T05:00:00.000Z', action: 'ISSUED', reason: null, totalPaise: 4779 },
    ] });
    render(<CreditNoteView id="cn1" go={go} onSignedOut={() => undefined} />);
    fireEvent.click(await screen.findByRole('button', { name: 'History' }));
    const dialog = await screen.findByRole('dialog');
    const rows = await within(dialog).findAllByTestId('history-row');
    expect(rows.map((r) => within(r).getAllByRole('cell').slice(1).map((c) => c.textContent))).toEqual([
      ['Changed', 'Two came back, not one', '₹95.58'], ['Issued', '—', '₹47.79'],
    ]);
  }, 20_000);
});

describe('the grain-market suggestion', () => {
  const lines = MANDI_BILL.lines as BillLine[];
  it('writes the reply into the charge lines the clerk left alone, clearing those it leaves out', () => {
    const cases: [Set<string>, { originalInvoiceLineId: string; quantity: string }[] | null, Record<string, string>][] = [
      [new Set(), [{ originalInvoiceLineId: 'ln_c', quantity: '4' }], { ln_w: '4', ln_c: '4', ln_f: '' }],
      [new Set(['ln_f']), [{ originalInvoiceLineId: 'ln_c', quantity: '4' }, { originalInvoiceLineId: 'ln_f', quantity: '4' }], { ln_w: '4', ln_c: '4', ln_f: '1' }],
      [new Set(['ln_c']), null, { ln_w: '4', ln_c: '9', ln_f: '' }],
    ];
    for (const [own, reply, want] of cases) expect(withMandiSuggestion(lines, { ln_w: '4', ln_c: '9', ln_f: '1' }, own, reply)).toEqual(want);
  });

  it('asks once the produce quantities rest, keeps what the clerk typed in a charge line, and ignores a failed suggestion', async () => {
    let answer: (req: SeenRequest) => Response = () => envelope({ lines: [{ originalInvoiceLineId: 'ln_c', quantity: '4' }, { originalInvoiceLineId: 'ln_f', quantity: '4' }] });
    routes['POST /mandi/credit-suggest'] = (req) => answer(req);
    render(<ReturnForm invoiceId="inv_m" business={{ industryType: 'mandi' }} go={go} onSignedOut={() => undefined} online />);
    await screen.findByText('Wheat');
    expect(screen.getByText('What the buyer is credited for')).toBeTruthy();
    expect(screen.getByRole('columnheader', { name: 'Crediting' })).toBeTruthy();
    expect(screen.getByText(/The produce is the farmers', so no stock moves\./)).toBeTruthy();
    fireEvent.change(qty('Wheat'), { target: { value: '4' } });
    await waitFor(() => expect(qty('Commission').value).toBe('4'), { timeout: 5_000 });
    expect(qty('Market fee').value).toBe('4');
    expect(sent('POST', '/mandi/credit-suggest').map((r) => r.body)).toEqual([{ invoiceId: 'inv_m', lines: [{ originalInvoiceLineId: 'ln_w', quantity: '4' }] }]);

    // The clerk types the market fee himself: the next suggestion leaves it as he typed it.
    fireEvent.change(qty('Market fee'), { target: { value: '3' } });
    answer = () => envelope({ lines: [{ originalInvoiceLineId: 'ln_c', quantity: '6' }, { originalInvoiceLineId: 'ln_f', quantity: '6' }] });
    fireEvent.change(qty('Wheat'), { target: { value: '6' } });
    await waitFor(() => expect(qty('Commission').value).toBe('6'), { timeout: 5_000 });
    expect(qty('Market fee').value).toBe('3');

    // A failed suggestion changes nothing; no produce at all clears the untouched commission.
    answer = () => failure(500, 'down');
    fireEvent.change(qty('Wheat'), { target: { value: '7' } });
    await waitFor(() => expect(sent('POST', '/mandi/credit-suggest').length).toBeGreaterThanOrEqual(3), { timeout: 5_000 });
    await act(async () => { await new Promise((r) => setTimeout(r, 0)); });
    expect(qty('Commission').value).toBe('6');
    fireEvent.change(qty('Wheat'), { target: { value: '' } });
    await waitFor(() => expect(qty('Commission').value).toBe(''));
    expect(qty('Market fee').value).toBe('3');
  }, 20_000);
});

describe('passing the credit to the farmers', () => {
  const farmers = [
    { contactId: 'f1', name: 'Ramji', village: 'Unjha', producePaise: 100000, commissionPaise: 2000, marketFeePaise: 800, amountPaise: 97200, passed: true, pattiNumber: 'PT/0031' },
    { contactId: 'f2', name: 'Kanji', village: 'Sidhpur', producePaise: 50000, commissionPaise: 1000, marketFeePaise: 400, amountPaise: 48600, passed: true, pattiNumber: null },
    { contactId: 'f3', name: 'Bhikha', village: null, producePaise: 20000, commissionPaise: 400, marketFeePaise: 160, amountPaise: 19440, passed: false, inPatti: true },
  ];

  it('lists what each farmer bears with his state, and passes it on to the patti', async () => {
    let passed = false;
    routes['GET /mandi/credit-notes/cn1/pass'] = () => envelope({ eligible: true, reason: null, farmers: passed ? farmers.map((f) => ({ ...f, passed: true })) : farmers });
    routes['POST /mandi/credit-notes/cn1/pass'] = () => { passed = true; return envelope({}); };
    render(<MandiPassCard noteId="cn1" onSignedOut={() => undefined} />);
    const rows = await screen.findAllByTestId('mandi-farmer');
    expect(rows.map((r) => within(r).getAllByRole('cell').map((c) => c.textContent))).toEqual([
      ['Ramji · Unjha', '₹1,000.00', '₹20.00', '₹8.00', '₹972.00', 'Recovered in PT/0031'],
      ['Kanji · Sidhpur', '₹500.00', '₹10.00', '₹4.00', '₹486.00', 'Passed on: comes off his next patti'],
      ['Bhikha', '₹200.00', '₹4.00', '₹1.60', '₹194.40', 'His lot is already in a patti, so this waits for his next patti'],
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'Pass to the patti' }));
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Pass to the patti' })).toBeNull());
    expect(sent('POST', '/mandi/credit-notes/cn1/pass')).toHaveLength(1);
  }, 20_000);

  it('shows only the cloud\'s reason for a note that is not passed on, and a refused pass as a danger notice', async () => {
    routes['GET /mandi/credit-notes/cn1/pass'] = () => envelope({ eligible: false, reason: 'This note is not on a grain-market sale, so there is no farmer to pass it on to.', farmers: [] });
    const { unmount } = render(<MandiPassCard noteId="cn1" onSignedOut={() => undefined} />);
    expect((await screen.findByTestId('mandi-pass-reason')).textContent).toBe('This note is not on a grain-market sale, so there is no farmer to pass it on to.');
    expect(screen.queryByRole('region')).toBeNull();
    unmount();

    routes['GET /mandi/credit-notes/cn1/pass'] = () => envelope({ eligible: true, farmers: [farmers[2]] });
    routes['POST /mandi/credit-notes/cn1/pass'] = () => failure(409, 'The patti run is in progress.');
    render(<MandiPassCard noteId="cn1" onSignedOut={() => undefined} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Pass to the patti' }));
    expect((await screen.findByRole('alert')).textContent).toBe('The patti run is in progress.');
  }, 20_000);
});
