import { afterEach, describe, expect, it, vi } from 'vitest';
import { loadDictionary, setLang } from '../../i18n/translate';
import { import2bRequest, prepare2bImport, TWOB_FILE_MAX_MB, type TwoBFile } from './import2b';

const SHOP = '24AAACR5055K1Z5';
// 23:30 UTC on 17 December: already the 18th in India, the day the import is labelled with.
const now = new Date(Date.UTC(2026, 11, 17, 23, 30));
const slicer = { due: () => true, pause: async () => {} };

const twoB = (head: Record<string, unknown> = {}) => ({
  chksum: 'c0ffee',
  data: {
    gstin: SHOP, rtnprd: '082026', ...head,
    docdata: { b2b: [{ ctin: '27AAPFU0939F1ZV', trdnm: 'Shah Agencies', inv: [{ inum: 'SA-9', dt: '05-08-2026', txval: 500, cgst: 45, sgst: 45 }] }] },
  },
});

function fileOf(text: string, size = text.length): TwoBFile & { text: ReturnType<typeof vi.fn> } {
  return { name: '2B_Aug.json', size, text: vi.fn(async () => text) };
}

const prepare = (file: TwoBFile, period = '082026', shopGstin: string | null = SHOP) =>
  prepare2bImport(file, { period, shopGstin, slicer, now });

afterEach(() => setLang('en'));

describe('preparing a GSTR-2B import', () => {
  it('builds the request from the file: period, rows and where they came from', async () => {
    expect(await prepare(fileOf(JSON.stringify(twoB())))).toEqual({
      request: {
        period: '082026',
        sourceLabel: '2B_Aug.json imported 2026-12-18',
        invoices: [{ supplierGstin: '27AAPFU0939F1ZV', supplierName: 'Shah Agencies', invoiceNumber: 'SA-9', invoiceDate: '2026-08-05',
          taxableValue: 500, igst: 0, cgst: 45, sgst: 45, cess: 0, itcAvailable: true }],
      },
    });
    expect(import2bRequest('Q22026', [], 'x.json', new Date(Date.UTC(2026, 0, 4, 18, 40))).sourceLabel).toBe('x.json imported 2026-01-05');
  });

  const whole = JSON.stringify(twoB());
  it.each<[string, TwoBFile, string]>([
    ['a file that is not JSON', fileOf('gstin,inum\n24AAA,1'), 'That file is not JSON. Download the GSTR-2B as JSON from the GST portal.'],
    ['a truncated file', fileOf(whole.slice(0, whole.length - 40)), 'That file is not JSON. Download the GSTR-2B as JSON from the GST portal.'],
    ['an empty file', fileOf(''), 'That file is not JSON. Download the GSTR-2B as JSON from the GST portal.'],
    ['a file of 30 MB', fileOf(whole, 30 * 1024 * 1024), `That file is bigger than ${TWOB_FILE_MAX_MB} MB, far more than a GSTR-2B. Choose the GSTR-2B JSON downloaded from the GST portal.`],
    ['a 2B of another GSTIN', fileOf(JSON.stringify(twoB({ gstin: '27AAPFU0939F1ZV' }))),
      "This GSTR-2B is for GSTIN 27AAPFU0939F1ZV, but this shop's GSTIN is 24AAACR5055K1Z5. Download the 2B of this shop from the GST portal."],
    ['another GSTIN at the top of a bare file', fileOf(JSON.stringify({ ...twoB().data, gstin: '27AAPFU0939F1ZV' })),
      "This GSTR-2B is for GSTIN 27AAPFU0939F1ZV, but this shop's GSTIN is 24AAACR5055K1Z5. Download the 2B of this shop from the GST portal."],
    ['a 2B of another month', fileOf(JSON.stringify(twoB({ rtnprd: '072026' }))),
      'This GSTR-2B is for Jul 2026, but the chosen period is Aug 2026. Choose Jul 2026, or download the 2B of Aug 2026 from the GST portal.'],
    ['a file that is no 2B', fileOf('{"gstin":"24AAACR5055K1Z5","fp":"082026","b2b":[]}'),
      'This is not a GSTR-2B file from the GST portal — it has no B2B invoices section (docdata.b2b).'],
    ['a file that cannot be read', { name: 'gone.json', size: 10, text: () => Promise.reject(new Error('NotReadableError')) },
      'That file could not be read. Choose it again.'],
  ])('refuses %s with a message and no request', async (_, file, error) => {
    expect(await prepare(file)).toEqual({ error });
  });

  it('refuses a file over the limit before reading it', async () => {
    const file = fileOf('{}', TWOB_FILE_MAX_MB * 1024 * 1024 + 1);
    expect(await prepare(file)).toHaveProperty('error');
    expect(file.text).not.toHaveBeenCalled();
    expect(await prepare(fileOf(whole, TWOB_FILE_MAX_MB * 1024 * 1024))).toHaveProperty('request');
  });

  it.each<[string, Record<string, unknown>, string, string | null]>([
    ['the same GSTIN written in small letters', { gstin: ' 24aaacr5055k1z5 ' }, '082026', SHOP],
    ['a shop without a GSTIN', { gstin: '27AAPFU0939F1ZV' }, '082026', null],
    ['a file without GSTIN or period', { gstin: undefined, rtnprd: undefined }, '082026', SHOP],
    ['a period it cannot read', { rtnprd: 'Aug-2026' }, '082026', SHOP],
    ['a month inside the chosen quarter', { rtnprd: '092026' }, 'Q22026', SHOP],
  ])('takes %s', async (_, head, period, shop) => {
    expect(await prepare(fileOf(JSON.stringify(twoB(head))), period, shop)).toHaveProperty('request.period', period);
  });

  it('refuses a month outside the chosen quarter', async () => {
    expect(await prepare(fileOf(JSON.stringify(twoB({ rtnprd: '102026' }))), 'Q22026')).toEqual({
      error: 'This GSTR-2B is for Oct 2026, but the chosen period is Jul–Sep 2026. Choose Oct 2026, or download the 2B of Jul–Sep 2026 from the GST portal.',
    });
  });

  it('says its own refusals in the shop\'s language and the file\'s reading texts as they stand', async () => {
    await loadDictionary('hi');
    setLang('hi');
    expect(await prepare(fileOf('not json'))).toEqual({ error: 'यह फ़ाइल JSON नहीं है। GST पोर्टल से GSTR-2B को JSON में डाउनलोड करें।' });
    expect(await prepare(fileOf(JSON.stringify(twoB({ gstin: '27AAPFU0939F1ZV' }))))).toEqual({
      error: 'यह GSTR-2B GSTIN 27AAPFU0939F1ZV का है, पर इस दुकान का GSTIN 24AAACR5055K1Z5 है। GST पोर्टल से इसी दुकान का 2B डाउनलोड करें।',
    });
    expect(await prepare(fileOf('{"data":{"docdata":{"b2b":[]}}}'))).toEqual({
      error: 'The file has no B2B invoices for this period — there is nothing to import.',
    });
  });

  it('gives nothing once another file was chosen while reading', async () => {
    let chosen = 1;
    const file = { name: 'a.json', size: 10, text: async () => { chosen = 2; return JSON.stringify(twoB()); } };
    expect(await prepare2bImport(file, { period: '082026', shopGstin: SHOP, slicer, stale: () => chosen !== 1 })).toBeNull();
  });
});
