import { describe, expect, it } from 'vitest';
import { read2bFile, read2bInSlices, type Gstr2bRow } from './read2b';

const NO_SECTION = 'This is not a GSTR-2B file from the GST portal — it has no B2B invoices section (docdata.b2b).';
const NO_INVOICES = 'The file has no B2B invoices for this period — there is nothing to import.';

const docdata = {
  b2b: [
    {
      ctin: '24AAACR5055K1Z5', trdnm: 'Rana Traders',
      inv: [
        { inum: 'RT/101', dt: '05-08-2026', txval: 1000.5, igst: 180.09, itcavl: 'Y' },
        { inum: 'RT/102', dt: '2026-08-06', txval: 0, cgst: 0, sgst: 12.5, cess: 1.25, itcavl: 'N' },
      ],
    },
    { ctin: '27AAPFU0939F1ZV', trdnm: 'Skipped, no invoice list' },
    'not a supplier',
    { ctin: 27, inv: [{ inum: 7, dt: '5-8-2026', txval: 250 }, null, 'stray'] },
  ],
};

const expected: Gstr2bRow[] = [
  { supplierGstin: '24AAACR5055K1Z5', supplierName: 'Rana Traders', invoiceNumber: 'RT/101', invoiceDate: '2026-08-05',
    taxableValue: 1000.5, igst: 180.09, cgst: 0, sgst: 0, cess: 0, itcAvailable: true },
  { supplierGstin: '24AAACR5055K1Z5', supplierName: 'Rana Traders', invoiceNumber: 'RT/102', invoiceDate: '2026-08-06',
    taxableValue: 0, igst: 0, cgst: 0, sgst: 12.5, cess: 1.25, itcAvailable: false },
  { supplierGstin: '27', supplierName: null, invoiceNumber: '7', invoiceDate: '5-8-2026',
    taxableValue: 250, igst: 0, cgst: 0, sgst: 0, cess: 0, itcAvailable: true },
];

const withInvoice = (inv: Record<string, unknown>) => ({ docdata: { b2b: [{ ctin: 'X', inv: [{ txval: 1, ...inv }] }] } });
const firstRow = (value: unknown) => {
  const r = read2bFile(value);
  if (!('rows' in r)) throw new Error(r.error);
  return r.rows[0];
};

describe('reading a GSTR-2B file', () => {
  it('gives one row per invoice, the same for the wrapped and the bare file', () => {
    expect(read2bFile({ docdata })).toEqual({ rows: expected });
    expect(read2bFile({ chksum: 'abc', data: { gstin: '24AAAAA0000A1Z5', docdata } })).toEqual({ rows: expected });
    // a "data" that is not an object is no wrapper
    expect(read2bFile({ data: 'x', docdata })).toEqual({ rows: expected });
  });

  it.each<[unknown, boolean]>([
    ['Y', true], [undefined, true], ['T', true], ['n', true], ['', true], [null, true], ['N', false],
  ])('itcavl %j gives itcAvailable %s', (itcavl, available) => {
    expect(firstRow(withInvoice({ itcavl })).itcAvailable).toBe(available);
  });

  it.each<[unknown, string]>([
    ['05-08-2026', '2026-08-05'],
    ['2026-08-05', '2026-08-05'],
    ['31/12/2026', '31/12/2026'],
    [' 05-08-2026', ' 05-08-2026'],
    [undefined, ''],
  ])('date %j is sent as %j', (dt, sent) => {
    expect(firstRow(withInvoice({ dt })).invoiceDate).toBe(sent);
  });

  it('passes the amounts on as written, 0 only where one is missing', () => {
    expect(firstRow(withInvoice({ txval: '99.9', igst: null, cgst: 4.5, sgst: 4.5 }))).toMatchObject({
      taxableValue: '99.9', igst: 0, cgst: 4.5, sgst: 4.5, cess: 0,
    });
  });

  it.each<[string, unknown, string]>([
    ['null', null, NO_SECTION],
    ['a list', [{ docdata }], NO_SECTION],
    ['a text', 'docdata', NO_SECTION],
    ['an object without docdata', { data: { gstin: 'X' } }, NO_SECTION],
    ['b2b that is not a list', { docdata: { b2b: { inv: [] } } }, NO_SECTION],
    ['docdata that is a list', { docdata: [docdata] }, NO_SECTION],
    ['an empty b2b', { docdata: { b2b: [] } }, NO_INVOICES],
    ['suppliers that all lack inv', { data: { docdata: { b2b: [{ ctin: 'A' }, { ctin: 'B', inv: 'none' }] } } }, NO_INVOICES],
    ['invoice lists with nothing but non-invoices', { docdata: { b2b: [{ ctin: 'A', inv: [null, 3] }] } }, NO_INVOICES],
  ])('refuses %s', (_, value, error) => {
    expect(read2bFile(value)).toEqual({ error });
  });

  it('stops at the first invoice without a taxable value, even when the others have one', () => {
    const file = { docdata: { b2b: [
      docdata.b2b[0],
      { ctin: '27AAPFU0939F1ZV', inv: [{ inum: 'A1', txval: 10 }, { inum: 'A2', igst: 1.8 }, { inum: 'A3', txval: 5 }, { inum: 'A4' }] },
    ] } };
    expect(read2bFile(file)).toEqual({ error: 'Invoice A2 from 27AAPFU0939F1ZV has no invoice-level taxable value. Download the 2B JSON again from the portal; Quorvel does not add item rows up itself.' });
    expect(read2bFile({ docdata: { b2b: [{ inv: [{ txval: null }] }] } })).toEqual({ error: 'Invoice ? from ? has no invoice-level taxable value. Download the 2B JSON again from the portal; Quorvel does not add item rows up itself.' });
  });

  it('reads a large file in slices to the same rows, and stops once the answer is stale', async () => {
    const big = { data: { docdata: { b2b: Array.from({ length: 2000 }, (_, s) => ({
      ctin: `S${s}`, inv: Array.from({ length: 10 }, (_, i) => ({ inum: `${s}/${i}`, dt: '01-08-2026', txval: i, igst: s })),
    })) } } };
    let pauses = 0;
    const slicer = { due: () => true, pause: async () => { pauses += 1; } };
    const sliced = await read2bInSlices(big, slicer);
    expect(sliced).toEqual(read2bFile(big));
    expect(sliced && 'rows' in sliced && sliced.rows.length).toBe(20_000);
    expect(pauses).toBeGreaterThan(20);

    let left = 3;
    expect(await read2bInSlices(big, slicer, () => --left < 0)).toBeNull();
  });
});
