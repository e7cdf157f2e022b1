import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { createScheduler } from '../../cloud/scheduler';
import { resetTransportForTests, useScheduler } from '../../cloud/transport';
import { statusPillOf } from '../../billing/editor/status';
import { editReasonHeader } from '../../cloud/api';

const net = vi.hoisted(() => ({ online: true }));
vi.mock('../../shell/state/hooks', async (orig) => ({ ...(await orig<object>()), useOnline: () => net.online }));
const saveBlobAs = vi.fn(async (_b: Blob, name: string) => ({ name, path: null }));
vi.mock('../../cloud/desktop', async (orig) => ({ ...(await orig<object>()), saveFile: (b: Blob, n: string) => saveBlobAs(b, n) }));

const { DocPaper } = await import('./DocPaper');
const { documentCalls } = await import('../../cloud/endpoints/catalogueDocuments');
const { SalesDeskList, buyerOf, convertToInvoice, useDocActions, OnlineDocsNotice } = await import('./desk');
const { AdvanceVoucherLine, AdvancesHeld, advanceGstText, refundDateText, voucherFileName } = await import('./advances');
const { returnPicks, serialCountMismatches, wholePieces } = await import('./returns');
import type { AdvanceHeldRow, AdvanceVoucher, PaperLine } from './types';

let seen: SeenRequest[];
let shops: unknown[];
let advances: unknown;
let docs: Array<{ id: string; status: string }>;

beforeEach(() => {
  localStorage.clear();
  resetTransportForTests();
  resetSessionForTests();
  net.online = true;
  let t = 0;
  useScheduler(createScheduler({ now: () => t, sleep: async (ms) => { t += ms; }, setTimer: (fn, ms) => { t += ms; queueMicrotask(fn); return 0; }, clearTimer: () => undefined }));
  saveBlobAs.mockClear();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
  shops = [{ id: 'b0', tradeName: 'Other shop', gstin: '29AAAAA0000A1Z5' }, { id: 'b1', tradeName: '', legalName: 'Asha Traders Pvt Ltd', gstin: '24ABCDE1234F1Z5' }];
  advances = { count: 0, totalPaise: 0, items: [] };
  docs = [];
  ({ seen } = fakeFetch((req) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (req.path === '/businesses/me') return envelope(shops);
    if (req.path === '/billing-reports/advances-held') return envelope(advances);
    if (req.path.split('?')[0] === '/estimates') {
      const status = url.searchParams.get('status');
      const limit = Number(url.searchParams.get('limit'));
      return envelope({ items: docs.filter((d) => !status || d.status === status).slice(0, limit) });
    }
    if (req.path.startsWith('/advance-vouchers/')) {
      return req.path.includes('bad') ? failure(500, 'The voucher store is down') : new Response('%PDF-1.4', { status: 200, headers: { 'Content-Type': 'application/pdf' } });
    }
    return failure(404, 'no route');
  }));
});
afterEach(() => { cleanup(); vi.restoreAllMocks(); });

const flush = async () => { for (let i = 0; i < 6; i++) await act(async () => { await new Promise((r) => setTimeout(r, 0)); }); };
const line = (over: Partial<PaperLine> = {}): PaperLine => ({ key: 'l1', name: 'Rice', qty: '2', ...over });
const heads = () => screen.getAllByRole('columnheader').map((h) => h.textContent);

describe('the paper', () => {
  it.each([
    ['no line has a rate, GST, taxable or amount', [line(), line({ key: 'l2', rate: null, amount: undefined })], ['#', 'Item & Description', 'HSN/SAC', 'Qty']],
    ['one line has an amount', [line(), line({ key: 'l2', amount: '₹10.00' })], ['#', 'Item & Description', 'HSN/SAC', 'Qty', 'Amount']],
    ['rates and GST on some lines', [line({ rate: '₹5.00' }), line({ key: 'l2', gst: '5%' })], ['#', 'Item & Description', 'HSN/SAC', 'Qty', 'Rate', 'GST']],
  ])('shows an optional column only when a line has a value: %s', async (_n, lines, want) => {
    render(<DocPaper title="Estimate" number={['No.', 'EST-1']} partyLabel="Bill to" party="Ravi" lines={lines} totals={[['Total', '₹10.00']]} />);
    await flush();
    expect(heads()).toEqual(want);
  }, 20_000);

  it('fills a missing value with a dash, numbers the rows and keeps the note under the name', async () => {
    render(<DocPaper title="Estimate" number={['No.', 'EST-1']} partyLabel="Bill to" party="Ravi"
      lines={[line({ note: 'Basmati', amount: '₹1.00' }), line({ key: 'l2', name: 'Dal', hsn: '0713' })]} totals={[['Total', '₹1.00']]} />);
    await flush();
    const rows = screen.getAllByRole('row').slice(1).map((r) => within(r).getAllByRole('cell').map((c) => c.textContent));
    expect(rows).toEqual([['1', 'RiceBasmati', '—', '2', '₹1.00'], ['2', 'Dal', '0713', '2', '—']]);
  }, 20_000);

  it('draws the last totals pair as the grand total, and one pair as that row alone', async () => {
    const { container, unmount } = render(<DocPaper title="Estimate" number={['No.', 'EST-1']} partyLabel="Bill to" party="Ravi" lines={[line()]}
      totals={[['Taxable', '₹100.00'], ['CGST', null], ['Total', '₹105.00']]} />);
    await flush();
    const sums = () => [...container.querySelectorAll('.doc-paper-totals > div')].map((d) => [d.className.includes('grand'), d.textContent]);
    expect(sums()).toEqual([[false, 'Taxable₹100.00'], [false, 'CGST—'], [true, 'Total₹105.00']]);
    unmount();
    const one = render(<DocPaper title="Estimate" number={['No.', 'EST-1']} partyLabel="Bill to" party="Ravi" lines={[line()]} totals={[['Total', '₹5.00']]} />);
    await flush();
    expect([...one.container.querySelectorAll('.doc-paper-totals > div')].map((d) => [d.className.includes('grand'), d.textContent])).toEqual([[true, 'Total₹5.00']]);
  }, 20_000);

  it('is light, heads with the current shop, leaves out empty pairs and shows the details column only with a value', async () => {
    const { container } = render(<DocPaper title="Estimate" number={['No.', null]} meta={[['Date', '5 Jan 2026'], ['Valid till', '']]}
      partyLabel="Bill to" party="Ravi" partyLines={['GSTIN 24X', '', null]} details={[['PO', '']]} lines={[line()]} totals={[['Total', '₹5.00']]}
      notes={'Deliver by noon\nRing twice'} />);
    await flush();
    const paper = container.querySelector('.doc-paper')!;
    expect(paper.getAttribute('data-theme')).toBe('light');
    expect(paper.textContent).toContain('Asha Traders Pvt Ltd');
    expect(paper.textContent).toContain('GSTIN 24ABCDE1234F1Z5');
    expect(paper.textContent).not.toContain('No.');
    expect(paper.textContent).not.toContain('Valid till');
    expect(paper.textContent).not.toContain('Details');
    expect(container.querySelectorAll('.doc-paper-party .doc-paper-muted')).toHaveLength(1);
    expect(screen.getByText(/Deliver by noon/).textContent).toBe('Deliver by noon\nRing twice');
    expect(paper.textContent).not.toContain('Terms & conditions');
  }, 20_000);

  it('says Unregistered for a known shop without a GSTIN and nothing while the shop is unknown', async () => {
    shops = [{ id: 'b1', tradeName: 'Asha Stores' }];
    const { container } = render(<DocPaper title="Estimate" number={['No.', '1']} partyLabel="Bill to" party="Ravi" lines={[line()]} totals={[['Total', '₹5.00']]} />);
    expect(container.querySelector('.doc-paper-gstin')).toBeNull();
    await flush();
    expect(container.querySelector('.doc-paper-gstin')!.textContent).toBe('Unregistered');
    expect(container.querySelector('.doc-paper-shop')!.textContent).toBe('Asha Stores');
  }, 20_000);
});

describe('statuses, buyers and reasons', () => {
  it.each([
    ['draft', 'Draft', 'neutral'], ['DRAFT', 'Draft', 'neutral'], ['cancelled', 'Cancelled', 'neutral'], ['SENT', 'Sent', 'warning'],
    ['DECLINED', 'Declined', 'danger'], ['CONVERTED', 'Converted', 'success'], ['DISPATCHED', 'Dispatched', 'success'],
    ['DRAFT_CREATED', 'Draft made', 'success'], ['PARTIALLY_ALLOCATED', 'Part allocated', 'warning'], ['active', 'Active', 'success'],
    ['ON_HOLD', 'On hold', 'neutral'],
  ])('%s reads %s in the %s tone', (code, label, tone) => {
    expect(statusPillOf(code)).toEqual({ label, tone });
  });

  it.each([
    [{ displayName: '  Ravi Kumar ', gstin: '24ABCDE1234F1Z5' }, { name: 'Ravi Kumar', lines: ['GSTIN 24ABCDE1234F1Z5'] }],
    [{ displayName: '', gstin: null }, { name: 'Customer', lines: [] }],
    [null, { name: 'Customer', lines: [] }],
  ])('the buyer snapshot %j shows as %j', (snap, want) => {
    expect(buyerOf(snap)).toEqual(want);
  });

  it.each([
    ['a reason of 300 characters is cut to its first 240', '  ' + 'a'.repeat(300), 'a'.repeat(240)],
    ['spaces send no header', '   ', null],
    ['nothing sends no header', null, null],
    ['a cut inside an emoji keeps the emoji whole', 'a'.repeat(239) + '😀b', 'a'.repeat(239) + '😀'],
    ['text is URI-encoded', ' wrong rate; ₹ ', 'wrong rate; ₹'],
  ])('%s', (_n, reason, want) => {
    const h = editReasonHeader(reason);
    if (want === null) expect(h).toEqual({});
    else expect(decodeURIComponent(h['X-Edit-Reason'])).toBe(want);
    if (want) expect(h['X-Edit-Reason']).not.toMatch(/[ ;₹]/);
  });
});

describe('return quantities', () => {
  it('keeps quantities above zero, names the lines that are not quantities, and skips blanks', () => {
    const lines = ['a', 'b', 'c', 'd', 'e'].map((id) => ({ id }));
    expect(returnPicks(lines, { a: ' 2 ', b: '  ', c: 'two', d: '0', e: '1.2345' })).toEqual({ picks: [{ id: 'a', quantity: '2' }], bad: ['c', 'd', 'e'] });
  });

  it.each([
    ['1.5', '2', 3], ['1.5', null, null], ['0', '1', null], ['4', null, 4], ['2', '0.5', 1], ['0.333', '3', null],
    ['abc', '2', null], ['3', '', 3], ['1', 'x', null],
  ])('wholePieces(%s, %s) is %s', (q, f, want) => {
    expect(wholePieces(q, f)).toBe(want);
  });

  it('counts serials only for serial-tracked items, and a quantity that is not whole never matches', () => {
    const lines = [{ id: 'a', productId: 'phone' }, { id: 'b', productId: 'phone', unitFactor: '2' }, { id: 'c', productId: 'rice' },
      { id: 'd' }, { id: 'e', productId: 'phone' }, { id: 'f', productId: 'phone' }];
    const picks = [{ id: 'a', quantity: '2' }, { id: 'b', quantity: '1' }, { id: 'c', quantity: '5' }, { id: 'd', quantity: '1' },
      { id: 'e', quantity: '1.5' }, { id: 'f', quantity: '1' }];
    const chosen = { a: ['S1', 'S2'], b: ['S3'], e: ['S4'], f: [] };
    expect(serialCountMismatches(picks, lines, new Set(['phone']), chosen)).toEqual(['b', 'e', 'f']);
  });
});

describe('advances', () => {
  const v = (over: Partial<AdvanceVoucher> = {}): AdvanceVoucher => ({ id: 'v1', number: 'RV/26-27/0003', kind: 'SERVICE', gstRateBps: 1800, cgstPaise: 0, sgstPaise: 0, igstPaise: 0, ...over });
  it.each([
    ['goods with GST amounts still read nil tax', v({ kind: 'GOODS', cgstPaise: 900, sgstPaise: 900 }), 'Nil tax: advance for goods (Notification 66/2017-CT)'],
    ['a service advance within the state', v({ cgstPaise: 7627, sgstPaise: 7627 }), 'GST inside at 18%: CGST ₹76.27 · SGST ₹76.27'],
    ['a service advance from another state at a fractional rate', v({ gstRateBps: 1250, igstPaise: 500 }), 'GST inside at 12.5%: IGST ₹5.00'],
    ['a service advance without tax', v(), 'No GST on this advance'],
  ])('%s', (_n, voucher, want) => {
    expect(advanceGstText(voucher)).toBe(want);
  });

  it('names voucher files by their number and reads refund days at noon in India', () => {
    expect(voucherFileName('RV/26-27 #3')).toBe('RV-26-27--3.pdf');
    expect(refundDateText('2026-04-01T23:59:00Z')).toBe('01 Apr 2026');
  });

  it('shows the receipt and refund lines and saves each PDF under its number; a failed download says why', async () => {
    const { container } = render(<AdvanceVoucherLine voucher={v({ reviewText: 'Check the rate with your CA.' })}
      refundVouchers={[{ id: 'bad', number: 'RF/1', refundedOn: '2026-05-02', amountPaise: 20_000 }]} />);
    expect(container.textContent).toContain('Receipt voucher RV/26-27/0003 · No GST on this advance');
    expect(container.textContent).toContain('Refund voucher RF/1 · 02 May 2026 · ₹200.00');
    expect(container.textContent).toContain('Check the rate with your CA.');
    const [receipt, refund] = screen.getAllByRole('button', { name: 'Voucher PDF' });
    await act(async () => { fireEvent.click(receipt); });
    await flush();
    expect(saveBlobAs).toHaveBeenCalledWith(expect.anything(), 'RV-26-27-0003.pdf');
    await act(async () => { fireEvent.click(refund); });
    await flush();
    expect(seen.map((r) => r.path)).toContain('/advance-vouchers/refund/bad/pdf');
    expect(screen.getByRole('alert').textContent).toBe('The voucher store is down');
    expect(render(<AdvanceVoucherLine voucher={null} refundVouchers={[]} />).container.innerHTML).toBe('');
  }, 20_000);

  const held: AdvanceHeldRow[] = [
    { paymentId: 'p1', customer: 'Ravi', source: 'sales-order', sourceId: 'so1', reference: 'SO-7', receivedAt: '2026-03-05T10:00:00+05:30', heldPaise: 50_000 },
    { paymentId: 'p2', customer: null, source: 'room-stay', sourceId: 'st9', reference: null, receivedAt: '2026-03-06T10:00:00+05:30', heldPaise: 10_000 },
    { paymentId: 'p3', customer: 'Meena', reference: 'UPI 55', receivedAt: '2026-03-07T10:00:00+05:30', heldPaise: 2_000 },
    { paymentId: 'p4', customer: 'Joe', source: 'rental', receivedAt: '2026-03-08T10:00:00+05:30', heldPaise: 1_000 },
    { paymentId: 'p5', customer: 'Anil', receivedAt: '2026-03-09T10:00:00+05:30', heldPaise: 500 },
  ];

  it('lists what is held and opens the document an advance was taken for, by click or Enter', async () => {
    advances = { count: 5, totalPaise: 63_500, items: held };
    const go = vi.fn();
    render(<AdvancesHeld go={go} />);
    await flush();
    const card = screen.getByRole('region', { name: 'Advances held' });
    expect(card.textContent).toContain('₹635.00');
    const rows = within(card).getAllByRole('row').slice(1);
    expect(rows.map((r) => within(r).getAllByRole('cell').map((c) => c.textContent))).toEqual([
      ['Ravi', 'Sales order SO-7', '05 Mar 2026', '₹500.00'], ['—', 'Room stay', '06 Mar 2026', '₹100.00'],
      ['Meena', 'UPI 55', '07 Mar 2026', '₹20.00'], ['Joe', 'Rental', '08 Mar 2026', '₹10.00'], ['Anil', 'Paid on account', '09 Mar 2026', '₹5.00'],
    ]);
    fireEvent.click(rows[0]);
    fireEvent.keyDown(rows[1], { key: 'Enter' });
    fireEvent.click(rows[3]);
    fireEvent.click(rows[4]);
    expect(go.mock.calls).toEqual([[{ name: 'salesOrders', id: 'so1' }], [{ name: 'rooms', tab: 'stays', id: 'st9' }]]);
    expect(rows.map((r) => r.tabIndex)).toEqual([0, 0, -1, -1, -1]);
  }, 20_000);

  it('without a navigation function shows the same rows, none clickable', async () => {
    advances = { count: 5, totalPaise: 63_500, items: held };
    render(<AdvancesHeld />);
    await flush();
    const rows = within(screen.getByRole('region', { name: 'Advances held' })).getAllByRole('row').slice(1);
    expect(rows).toHaveLength(5);
    expect(rows.every((r) => r.tabIndex === -1 && !r.className.includes('clickable'))).toBe(true);
  }, 20_000);

  it.each([
    ['none held', () => { advances = { count: 0, totalPaise: 0, items: [] }; }, 'No advances or deposits held.'],
    ['offline', () => { net.online = false; }, 'Advances held needs a connection.'],
  ])('says so when %s', async (_n, set, text) => {
    set();
    render(<AdvancesHeld />);
    await flush();
    expect(screen.getByText(text)).toBeTruthy();
    if (!net.online) expect(seen.some((r) => r.path.includes('advances-held'))).toBe(false);
  }, 20_000);

  it('hides the card when the load fails', async () => {
    advances = undefined;
    fakeFetch(() => failure(500, 'down'));
    const { container } = render(<AdvancesHeld />);
    await flush();
    expect(container.innerHTML).toBe('');
  }, 20_000);
});

describe('the desk list', () => {
  const tabs = [{ value: 'all', label: 'All' }, { value: 'SENT', label: 'Sent' }];
  const list = (onOpen = vi.fn()) => render(
    <SalesDeskList<{ id: string; status: string }> title="Estimates" explain="Quotes for customers." noun="Estimates" newLabel="New estimate" onNew={() => undefined}
      tabs={tabs} load={(q) => documentCalls.listEstimates(q)}
      heads={['Number', 'Status']} rowKey={(d) => d.id} row={(d) => <><td>{d.id}</td><td>{d.status}</td></>} onOpen={onOpen}
      empty={{ glyph: '📄', title: 'No estimates yet', body: 'Make one for a customer.', example: 'Like a quote for 20 chairs.' }} />);

  it('asks for page 1 of 20, passes a tab\'s status, and opens a row', async () => {
    docs = Array.from({ length: 35 }, (_, i) => ({ id: `e${i + 1}`, status: i < 30 ? 'SENT' : 'DRAFT' }));
    const onOpen = vi.fn();
    list(onOpen);
    await flush();
    expect(screen.getAllByRole('row').slice(1)).toHaveLength(20);
    const first = new URL(seen.find((r) => r.path.startsWith('/estimates'))!.url, 'http://127.0.0.1');
    expect([first.searchParams.get('page'), first.searchParams.get('limit'), first.searchParams.get('status')]).toEqual(['1', '20', null]);
    await act(async () => { fireEvent.click(screen.getByRole('tab', { name: 'Sent' })); });
    await flush();
    expect(new URL(seen.filter((r) => r.path.startsWith('/estimates')).at(-1)!.url, 'http://127.0.0.1').searchParams.get('status')).toBe('SENT');
    fireEvent.click(screen.getByText('e3'));
    expect(onOpen).toHaveBeenCalledWith({ id: 'e3', status: 'SENT' });
  }, 20_000);

  it('shows the desk\'s empty state on All and "None in this state" on another tab', async () => {
    list();
    await flush();
    expect(screen.getByText('No estimates yet')).toBeTruthy();
    expect(screen.getAllByRole('button', { name: 'New estimate' })).toHaveLength(2);
    await act(async () => { fireEvent.click(screen.getByRole('tab', { name: 'Sent' })); });
    await flush();
    expect(screen.getByText('None in this state')).toBeTruthy();
    expect(screen.getByText('Make one for a customer.')).toBeTruthy();
    expect(screen.queryByText('Like a quote for 20 chairs.')).toBeNull();
  }, 20_000);

  it('shows the error card when the first load cannot reach the cloud, and the online notice offline', async () => {
    net.online = false;
    fakeFetch(() => { throw new TypeError('Failed to fetch'); });
    list();
    await flush();
    expect(screen.getByText('Could not reach Quorvel')).toBeTruthy();
    expect(screen.getByRole('status').textContent).toContain('You are offline. Estimates are numbered and priced online');
    net.online = true;
    cleanup();
    expect(render(<OnlineDocsNotice noun="Estimates" />).container.innerHTML).toBe('');
  }, 20_000);
});

describe('the action runner and conversion', () => {
  function View({ action, reload }: { action: () => Promise<unknown>; reload: () => void }) {
    const a = useDocActions<'cancel'>(reload);
    return (
      <div>
        <button type="button" disabled={a.busy} onClick={() => a.ask('cancel')}>Cancel estimate</button>
        <button type="button" disabled={a.busy} onClick={() => { void a.run(action); }}>Send</button>
        {a.asking && <span>asking</span>}
        {a.error && <p role="alert">{a.error}</p>}
      </div>
    );
  }

  it.each([
    ['a server message', () => Promise.reject(new Error('This estimate is already converted')), 'This estimate is already converted', 0],
    ['no message', () => Promise.reject(new Error('')), 'That did not work', 0],
    ['success', () => Promise.resolve({}), null, 1],
  ])('on %s: shows the message or reloads, and closes the confirmation', async (_n, action, message, reloads) => {
    const reload = vi.fn();
    render(<View action={action} reload={reload} />);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel estimate' }));
    expect(screen.getByText('asking')).toBeTruthy();
    await act(async () => { fireEvent.click(screen.getByRole('button', { name: 'Send' })); });
    await flush();
    expect(screen.queryByRole('alert')?.textContent ?? null).toBe(message);
    expect(screen.queryByText('asking')).toBeNull();
    expect(reload).toHaveBeenCalledTimes(reloads);
  }, 20_000);

  it('runs one action at a time with every button disabled, then clears the last error', async () => {
    let release!: () => void;
    const action = vi.fn().mockRejectedValueOnce(new Error('Nope')).mockImplementationOnce(() => new Promise<void>((r) => { release = r; }));
    render(<View action={action} reload={() => undefined} />);
    await act(async () => { fireEvent.click(screen.getByRole('button', { name: 'Send' })); });
    await flush();
    expect(screen.getByRole('alert').textContent).toBe('Nope');
    await act(async () => { fireEvent.click(screen.getByRole('button', { name: 'Send' })); });
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getAllByRole('button').every((b) => (b as HTMLButtonElement).disabled)).toBe(true);
    await act(async () => { release(); });
    await flush();
    expect(action).toHaveBeenCalledTimes(2);
    expect(screen.getAllByRole('button').some((b) => (b as HTMLButtonElement).disabled)).toBe(false);
  }, 20_000);

  it('opens the new draft invoice after one conversion call, and opens nothing without an invoice id', async () => {
    const go = vi.fn();
    const convert = vi.fn(async () => ({ invoiceId: 'in_9' }));
    await expect(convertToInvoice(convert, go)).resolves.toBe('in_9');
    expect(convert).toHaveBeenCalledTimes(1);
    expect(go).toHaveBeenCalledWith({ name: 'invoice', id: 'in_9' });
    await expect(convertToInvoice(async () => ({}), go)).rejects.toThrow('That did not work');
    expect(go).toHaveBeenCalledTimes(1);
  });
});
