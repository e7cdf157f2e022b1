import { describe, expect, it, vi } from 'vitest';
import { BULK_ASKS, PICK_MAX, exportInvoicesCsv, invoicesCsvName, mayCancel, pageButtons, pickAll, togglePick, waitForBulkPdf, type ListedBill } from './invoiceListRules';

const bill = (id: string, fields: Partial<ListedBill> = {}): ListedBill => ({ id, invoiceNumber: `INV-${id}`, status: 'ISSUED', totalPaise: 10_000, balanceDuePaise: 10_000, ...fields });

describe('picking bills for one PDF', () => {
  it('stops adding at the limit, and "All" never picks a bill without a number', () => {
    let picked = new Set<string>();
    for (let i = 0; i < PICK_MAX + 5; i++) picked = togglePick(picked, bill(String(i)));
    expect(picked.size).toBe(PICK_MAX);
    expect(togglePick(picked, bill('0')).has('0')).toBe(false);
    expect(togglePick(new Set(), bill('d', { invoiceNumber: null, status: 'DRAFT' })).size).toBe(0);
    const shown = [bill('d', { invoiceNumber: null, status: 'DRAFT' }), ...Array.from({ length: 250 }, (_, i) => bill(String(i)))];
    const all = pickAll(shown);
    expect(all.size).toBe(PICK_MAX);
    expect(all.has('d')).toBe(false);
    expect(all.has('199')).toBe(true);
  });
});

describe('the pager', () => {
  it.each([[1, [1]], [3, [1, 2, 3]], [12, [1, 2, 3, 4, 5]]])('%i pages show buttons %j', (pages, buttons) => expect(pageButtons(pages)).toEqual(buttons));
});

describe('the CSV of the shown rows', () => {
  it('starts with a byte-order mark, keeps the English heads but two, and writes "(draft)" for a draft', () => {
    const contacts = new Map<string, Record<string, unknown>>([['c1', { displayName: 'Mehta Traders', gstin: '24AAACM1234F1Z5' }]]);
    const text = exportInvoicesCsv([
      bill('1', { invoiceNumber: null, status: 'DRAFT', contactId: 'c1', invoiceDate: '2026-12-01T10:00:00Z', totalPaise: 12_345, balanceDuePaise: 12_345 }),
      bill('2', { contactId: 'walk', buyerSnapshot: { displayName: '=cmd' }, dueDate: '2026-12-31', balanceDuePaise: 0 }),
    ], contacts, (b) => (b.status === 'DRAFT' ? 'Draft' : 'Paid'))!;
    expect(text.charCodeAt(0)).toBe(0xfeff);
    const rows = text.slice(1).split('\r\n');
    expect(rows[0]).toBe('"Invoice","Date","Customer","GSTIN","Amount","Balance due","Due date","Status"');
    expect(rows[1]).toBe('"(draft)","2026-12-01","Mehta Traders","24AAACM1234F1Z5","123.45","123.45","","Draft"');
    // A name a spreadsheet would run as a formula is written as text.
    expect(rows[2]).toBe('"INV-2","","\'=cmd","","100.00","0.00","2026-12-31","Paid"');
    expect(exportInvoicesCsv([], contacts, () => null)).toBeNull();
  });
});

describe('waiting on a PDF job', () => {
  it('gives up after 240 asks, 1.5 s apart, telling each step', async () => {
    const ask = vi.fn(async () => ({ status: 'RUNNING', done: 3, total: 9 }));
    const sleep = vi.fn(async () => {});
    const steps: string[] = [];
    const out = await waitForBulkPdf('j1', ask, sleep, (d, t) => steps.push(`${d}/${t}`));
    expect(out).toEqual({ kind: 'still' });
    expect(ask).toHaveBeenCalledTimes(BULK_ASKS);
    expect(BULK_ASKS).toBe(240);
    expect(sleep).toHaveBeenCalledWith(1_500);
    expect(steps[0]).toBe('3/9');
  });

  it.each([
    ['a failed job with its error', { status: 'FAILED', error: 'Template missing' }, { kind: 'failed', message: 'Template missing' }],
    ['a failed job without one', { status: 'FAILED' }, { kind: 'failed', message: 'The file could not be made.' }],
    ['a ready job', { status: 'READY', fileName: 'bills.pdf' }, { kind: 'ready', jobId: 'j1', fileName: 'bills.pdf' }],
  ])('%s', async (_n, status, outcome) => {
    expect(await waitForBulkPdf('j1', async () => status, async () => {}, () => {})).toEqual(outcome);
  });
});

describe('whether a bill may be cancelled', () => {
  it.each([
    ['issued and unpaid', bill('1'), true],
    ['part paid', bill('1', { balanceDuePaise: 4_000, amountPaidPaise: 6_000 }), false],
    ['paid in full', bill('1', { balanceDuePaise: 0 }), false],
    ['from the old app', bill('1', { origin: 'IMPORTED' }), false],
    ['a draft', bill('1', { status: 'DRAFT' }), false],
    ['already cancelled', bill('1', { status: 'CANCELLED' }), false],
  ])('%s: %s', (_n, b, may) => expect(mayCancel(b)).toBe(may));
});

describe('the CSV file name', () => {
  it.each([
    ['just after midnight in India, still the day before in UTC', '2026-12-16T18:40:00Z', 'invoices-2026-12-17.csv'],
    ['just before midnight in India', '2026-12-16T18:20:00Z', 'invoices-2026-12-16.csv'],
  ])('%s', (_when, at, name) => {
    expect(invoicesCsvName(Date.parse(at))).toBe(name);
  });
});
