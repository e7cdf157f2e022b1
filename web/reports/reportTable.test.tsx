import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { envelope, failure, fakeFetch, tokenWith } from '../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../cloud/session';
import { createScheduler } from '../cloud/scheduler';
import { resetTransportForTests, useScheduler } from '../cloud/transport';

const saveBlobAs = vi.fn(async (_b: Blob, name: string) => ({ name, path: null }));
vi.mock('../cloud/desktop', async (orig) => ({ ...(await orig<object>()), saveBlobAs: (b: Blob, n: string) => saveBlobAs(b, n) }));
const {
  MANAGEMENT_NOTE, RETURN_NOTE, csvSafeCell, isNumericColumn, isSectionRow, renderReportFile, reportFileName, reportRenderBody,
  toCsv, tradeReportTable, withReportNote,
} = await import('./reportTable');
const { REPORT_PAGE_ROWS, ReportExportButtons, ReportTableView } = await import('./ReportTableView');
type ReportTable = import('./reportTable').ReportTable;

beforeEach(() => {
  resetTransportForTests();
  resetSessionForTests();
  let t = 0;
  useScheduler(createScheduler({ now: () => t, sleep: async (ms) => { t += ms; }, setTimer: (fn, ms) => { t += ms; queueMicrotask(fn); return 0; }, clearTimer: () => undefined }));
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
  saveBlobAs.mockClear();
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); });

const sales: ReportTable = {
  title: 'Sales by item', subtitle: '2026-12-01 to 2026-12-15',
  columns: [{ label: 'Item' }, { label: 'Bills' }, { label: 'Amount', money: true }],
  rows: [['Rice', 3, 125_050], ['Dal', 12, 9_900], ['Oil', null, 50_000]],
  totals: ['Total', 15, 184_950],
};

describe('notes and names', () => {
  it('adds exactly one standing sentence, the draft one for a return', () => {
    expect(withReportNote({ ...sales }).note).toBe(MANAGEMENT_NOTE);
    const once = withReportNote({ ...sales, note: `Cash only. ${MANAGEMENT_NOTE}` });
    expect(once.note).toBe(`Cash only. ${MANAGEMENT_NOTE}`);
    expect(withReportNote({ ...sales, status: 'return', note: 'B2B only.' }).note).toBe(`B2B only. ${RETURN_NOTE}`);
  });

  it.each([
    ['Profit & Loss', 'xlsx', 'morvanta-profit-loss-2026-12-15.xlsx'],
    ['GSTR-3B', 'csv', 'morvanta-gstr-3b-2026-12-15.csv'],
    ['---', 'pdf', 'morvanta-report-2026-12-15.pdf'],
    ['बिक्री', 'csv', 'morvanta-report-2026-12-15.csv'],
  ] as const)('%s as %s is saved as %s', (title, format, want) => expect(reportFileName({ title }, '2026-12-15', format)).toBe(want));

  it('the render body leaves out what the table lacks and never sends its status', () => {
    expect(reportRenderBody({ title: 'T', columns: [{ label: 'A' }, { label: 'B', money: true }], rows: [['x', 1]], status: 'return' }, 'pdf'))
      .toEqual({ title: 'T', columns: [{ label: 'A' }, { label: 'B', money: true }], rows: [['x', 1]], format: 'pdf' });
  });
});

describe('CSV', () => {
  it('quotes every cell, guards formula starts and keeps a plain negative number', () => {
    expect(toCsv([[-12.5, '-x', '+919876543210', 'say "hi"', null], ['=SUM(A1)', '@me', '\tx', '-3', '-3.']]))
      .toBe(`"-12.5","'-x","'+919876543210","say ""hi""",""\r\n"'=SUM(A1)","'@me","'\tx","-3","'-3."`);
    expect(csvSafeCell('\rboom')).toBe("'\rboom");
    expect(csvSafeCell('12-5')).toBe('12-5');
  });
});

describe('cells and rows', () => {
  it('aligns a column right only for money or all numbers and empties', () => {
    const t = { columns: [{ label: 'a' }, { label: 'b' }, { label: 'c' }, { label: 'd', money: true }], rows: [[3, 1, null, 'x'], [5, 'two', null, null], [null, 2, null, null]] };
    expect([0, 1, 2, 3].map((i) => isNumericColumn(t, i))).toEqual([true, false, false, true]);
  });

  it.each([[['INCOME', null], true], [['Income', null], false], [['INCOME', 0], false], [['2026', null], false], [[null, null], false]] as const)(
    'row %j is a heading: %s', (row, want) => expect(isSectionRow(row as never)).toBe(want));

  it('a trade report gives empty cells for missing keys and a translated Total', () => {
    const t = tradeReportTable({
      title: 'Lorry hire', columns: [{ key: 'lr', label: 'LR', kind: 'text' }, { key: 'day', label: 'Date', kind: 'date' }, { key: 'hire', label: 'Hire', kind: 'paise' }, { key: 'wt', label: 'Weight', kind: 'qty' }],
      rows: [{ lr: 'LR-1', day: '2026-12-01', hire: 50_000, wt: '1.5' }, { lr: 'LR-2', hire: 'x' as never }],
      totals: { hire: 50_000 },
    }, 'December', (s) => `«${s}»`);
    expect(t.title).toBe('«Lorry hire»');
    expect(t.columns.map((c) => c.money === true)).toEqual([false, false, true, false]);
    expect(t.rows).toEqual([['LR-1', '2026-12-01', 50_000, '1.5'], ['LR-2', null, 'x', null]]);
    expect(t.totals).toEqual(['«Total»', null, 50_000, null]);
    expect(tradeReportTable({ title: 'T', columns: [], rows: [] }, undefined).totals).toBeUndefined();
    expect(tradeReportTable({ title: 'T', columns: null as never, rows: null as never }, undefined).rows).toEqual([]);
  });
});

describe('on screen', () => {
  it('shows money as rupees, plain numbers as they are, sorts by a header and keeps the totals last', () => {
    render(<ReportTableView table={sales} />);
    const body = () => screen.getAllByRole('row').slice(1).map((r) => within(r).getAllByRole('cell').map((c) => c.textContent));
    expect(body()).toEqual([['Rice', '3', '₹1,250.50'], ['Dal', '12', '₹99.00'], ['Oil', '', '₹500.00'], ['Total', '15', '₹1,849.50']]);
    expect(screen.getAllByRole('cell')[1].style.textAlign).toBe('right');
    fireEvent.click(screen.getByRole('button', { name: 'Bills' }));
    expect(body().map((r) => r[0])).toEqual(['Rice', 'Dal', 'Oil', 'Total']);
    fireEvent.click(screen.getByRole('button', { name: /Bills/ }));
    expect(body().map((r) => r[0])).toEqual(['Dal', 'Rice', 'Oil', 'Total']);
    expect(screen.getByText(MANAGEMENT_NOTE)).toBeTruthy();
  }, 20_000);

  it('an empty table says so, and headings are bold and not sortable', () => {
    render(<ReportTableView table={{ title: 'P&L', columns: [{ label: 'Head' }, { label: 'Amount', money: true }], rows: [['INCOME', null], ['Sales', 100]] }} />);
    expect(screen.getByText('INCOME').closest('tr')!.style.fontWeight).toBe('700');
    expect(screen.queryByRole('button', { name: 'Head' })).toBeNull();
    cleanup();
    render(<ReportTableView table={{ title: 'Empty', columns: [{ label: 'A' }], rows: [] }} />);
    expect(screen.getByText('Nothing to show for this choice.')).toBeTruthy();
  });

  it('a year of bills is drawn a page at a time; a sort starts again on the first page and the totals stay', () => {
    const n = 2 * REPORT_PAGE_ROWS + 5;
    const year: ReportTable = {
      title: 'Bills', columns: [{ label: 'Number' }, { label: 'Amount', money: true }],
      rows: Array.from({ length: n }, (_, i) => [`B${i + 1}`, (i + 1) * 100]), totals: ['Total', (n * (n + 1) / 2) * 100],
    };
    render(<ReportTableView table={year} />);
    const shown = () => screen.getAllByRole('row').slice(1, -1).map((r) => within(r).getAllByRole('cell')[0].textContent);
    expect(shown()).toHaveLength(REPORT_PAGE_ROWS);
    expect(shown()[0]).toBe('B1');
    expect(screen.getByText(`Rows 1 to ${REPORT_PAGE_ROWS} of ${n}`)).toBeTruthy();
    expect(screen.getAllByRole('row').at(-1)!.textContent).toContain('Total');
    const prev = screen.getByRole('button', { name: 'Previous' }) as HTMLButtonElement;
    const next = screen.getByRole('button', { name: 'Next' }) as HTMLButtonElement;
    expect(prev.disabled).toBe(true);
    fireEvent.click(next);
    fireEvent.click(next);
    expect(shown()).toEqual(['B201', 'B202', 'B203', 'B204', 'B205']);
    expect(screen.getByText(`Rows ${2 * REPORT_PAGE_ROWS + 1} to ${n} of ${n}`)).toBeTruthy();
    expect(next.disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Amount' }));
    fireEvent.click(screen.getByRole('button', { name: /Amount/ }));
    expect(shown()[0]).toBe(`B${n}`);
    expect(shown()).toHaveLength(REPORT_PAGE_ROWS);
    cleanup();
    // A table of one page has no pager.
    render(<ReportTableView table={{ ...year, rows: year.rows.slice(0, REPORT_PAGE_ROWS) }} />);
    expect(screen.queryByRole('button', { name: 'Next' })).toBeNull();
  });
});

describe('export', () => {
  it('posts the decorated table without an idempotency key and saves the reply under the day\'s name', async () => {
    const { seen } = fakeFetch(() => new Response('"Item"', { status: 200, headers: { 'Content-Type': 'text/csv' } }));
    await renderReportFile(withReportNote(sales), 'csv', '2026-12-15');
    expect(seen[0].method).toBe('POST');
    expect(seen[0].path).toBe('/insights/render');
    expect(seen[0].headers['idempotency-key']).toBeUndefined();
    expect(seen[0].headers.authorization).toMatch(/^Bearer /);
    expect((seen[0].body as { note: string; format: string }).note).toBe(MANAGEMENT_NOTE);
    expect(saveBlobAs.mock.calls[0][1]).toBe('morvanta-sales-by-item-2026-12-15.csv');
  });

  it('a refusal shows under the buttons, which come back; the next press clears it', async () => {
    let fail = true;
    fakeFetch(() => (fail ? failure(422, 'Too many rows to render') : envelope({})));
    render(<ReportExportButtons table={sales} />);
    await act(async () => { fireEvent.click(screen.getByRole('button', { name: 'PDF' })); });
    expect((await screen.findByRole('alert')).textContent).toContain('Too many rows to render');
    expect((screen.getByRole('button', { name: 'Excel' }) as HTMLButtonElement).disabled).toBe(false);
    fail = false;
    await act(async () => { fireEvent.click(screen.getByRole('button', { name: 'CSV' })); });
    expect(screen.queryByRole('alert')).toBeNull();
    cleanup();
    render(<ReportExportButtons table={null} />);
    expect(screen.getAllByRole('button').every((b) => (b as HTMLButtonElement).disabled)).toBe(true);
  }, 20_000);
});
