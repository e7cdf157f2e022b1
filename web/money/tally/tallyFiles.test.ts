// @vitest-environment node
// The archive must open in other tools, not only in our own reader.
import { execFile } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { afterAll, describe, expect, it } from 'vitest';
import { todayLocal } from '../../shell/format';
import {
  crc32, dosTimeDate, storedZip, tallyFileName, tallyParts, tallyPeriodRange, zipEntryName,
  type TallyPeriod,
} from './tallyFiles';

const run = promisify(execFile);
const enc = new TextEncoder();
const dir = mkdtempSync(join(tmpdir(), 'tallyzip-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

async function tool(name: string): Promise<boolean> {
  try { await run('sh', ['-c', `command -v ${name}`]); return true; } catch { return false; }
}

// The offsets and counts of the end record, read from the last 22 bytes.
function endRecord(zip: Uint8Array) {
  const v = new DataView(zip.buffer, zip.byteOffset + zip.length - 22, 22);
  return {
    sig: v.getUint32(0, true), entriesHere: v.getUint16(8, true), entries: v.getUint16(10, true),
    centralSize: v.getUint32(12, true), centralAt: v.getUint32(16, true), comment: v.getUint16(20, true),
  };
}

describe('crc32', () => {
  it.each([
    ['123456789', 0xcbf43926],
    ['', 0],
    ['The quick brown fox jumps over the lazy dog', 0x414fa339],
  ])('of %j', (text, want) => {
    expect(crc32(enc.encode(text))).toBe(want);
  });

  it('covers every byte value (the whole table)', () => {
    expect(crc32(Uint8Array.from({ length: 256 }, (_, i) => i))).toBe(0x29058c73);
  });
});

describe('zipEntryName', () => {
  it.each([
    ['tally-masters.xml', 'tally-masters.xml'],
    ['a/b:c.xml', 'b_c.xml'],
    ['C:\\books\\2026\\march.xml', 'march.xml'],
    ['mixed/sep\\last.xml', 'last.xml'],
    ['my file (1).xml', 'my file _1_.xml'],
    ['a*b?c"d<e>f|g', 'a_b_c_d_e_f_g'],
    ['बिल.xml', '___.xml'],
    ['😀.xml', '_.xml'],
    ['', 'file'],
    ['folder/', 'file'],
    ['a\\', 'file'],
  ])('%j → %j', (name, want) => {
    expect(zipEntryName(name)).toBe(want);
  });
});

describe('the DOS time stamp', () => {
  it.each([
    // hours·2048 + minutes·32 + seconds/2; (year−1980)·512 + month·32 + day
    [new Date(2026, 0, 15, 13, 45, 59), 13 * 2048 + 45 * 32 + 29, 46 * 512 + 1 * 32 + 15],
    [new Date(2024, 1, 29, 0, 0, 1), 0, 44 * 512 + 2 * 32 + 29],
    [new Date(1980, 0, 1, 23, 59, 58), 23 * 2048 + 59 * 32 + 29, 0 * 512 + 32 + 1],
    [new Date(1975, 11, 31, 12, 0, 0), 12 * 2048, 0 * 512 + 12 * 32 + 31],
  ])('%s', (moment, time, date) => {
    expect(dosTimeDate(moment)).toEqual({ time, date });
  });

  it('is written into the local and central headers', () => {
    const zip = storedZip([{ name: 'a.xml', data: enc.encode('<a/>') }], new Date(2026, 0, 15, 13, 45, 59));
    const v = new DataView(zip.buffer);
    const central = endRecord(zip).centralAt;
    expect([v.getUint16(10, true), v.getUint16(12, true)]).toEqual([28093, 23599]);
    expect([v.getUint16(central + 12, true), v.getUint16(central + 14, true)]).toEqual([28093, 23599]);
  });
});

describe('storedZip', () => {
  const xml = enc.encode('<ENVELOPE><HEADER/></ENVELOPE>\n');
  const hindi = enc.encode('<LEDGER NAME="राम ट्रेडर्स"/>\n');
  const files = [{ name: 'tally-masters.xml', data: xml }, { name: 'बिल/खाता-2026.xml', data: hindi }];
  const moment = new Date(2026, 2, 31, 18, 30, 20);

  it('lays out two local headers, the central directory and an end record that point at each other', () => {
    const zip = storedZip(files, moment);
    const v = new DataView(zip.buffer);
    const end = endRecord(zip);
    const local1 = 30 + 'tally-masters.xml'.length + xml.length;
    const local2 = 30 + '____-2026.xml'.length + hindi.length;
    expect(end).toEqual({
      sig: 0x06054b50, entriesHere: 2, entries: 2, comment: 0,
      centralAt: local1 + local2, centralSize: 46 * 2 + 'tally-masters.xml'.length + '____-2026.xml'.length,
    });
    expect(zip.length).toBe(local1 + local2 + end.centralSize + 22);
    // Second central header: its local header offset, flags, method and CRC.
    const c2 = end.centralAt + 46 + 'tally-masters.xml'.length;
    expect(v.getUint32(c2, true)).toBe(0x02014b50);
    expect(v.getUint32(c2 + 42, true)).toBe(local1);
    expect(v.getUint16(c2 + 8, true)).toBe(0x0800);
    expect(v.getUint16(c2 + 10, true)).toBe(0);
    expect(v.getUint32(c2 + 16, true)).toBe(crc32(hindi));
    expect(v.getUint32(local1, true)).toBe(0x04034b50);
  });

  it('holds no entries when given none', () => {
    const zip = storedZip([], moment);
    expect(zip.length).toBe(22);
    expect(endRecord(zip)).toMatchObject({ sig: 0x06054b50, entries: 0, centralSize: 0, centralAt: 0 });
  });

  it('passes unzip -t and Python zipfile, and reads back byte for byte', async () => {
    const have = { unzip: await tool('unzip'), python3: await tool('python3') };
    const missing = Object.entries(have).filter(([, ok]) => !ok).map(([n]) => n);
    if (missing.length && process.env.CI !== 'true') {
      console.warn(`storedZip: skipped the outside readers, missing ${missing.join(', ')} (scripts/setup.sh installs them)`);
      return;
    }
    const file = join(dir, 'two.zip');
    writeFileSync(file, storedZip(files, moment));
    const test = await run('unzip', ['-t', file]);
    expect(test.stdout).toMatch(/No errors detected/);

    const py = [
      'import sys, json, zipfile',
      'z = zipfile.ZipFile(sys.argv[1])',
      'bad = z.testzip()',
      'print(json.dumps({"bad": bad, "entries": [{"name": i.filename, "method": i.compress_type, "flags": i.flag_bits,',
      '  "when": list(i.date_time), "data": list(z.read(i))} for i in z.infolist()]}))',
    ].join('\n');
    const out = JSON.parse((await run('python3', ['-c', py, file])).stdout);
    expect(out.bad).toBeNull();
    expect(out.entries).toEqual([
      { name: 'tally-masters.xml', method: 0, flags: 0x0800, when: [2026, 3, 31, 18, 30, 20], data: [...xml] },
      { name: '____-2026.xml', method: 0, flags: 0x0800, when: [2026, 3, 31, 18, 30, 20], data: [...hindi] },
    ]);
  });
});

describe('tallyPeriodRange', () => {
  const table: [string, TallyPeriod, string, string][] = [
    // 1 April: a new quarter and a new financial year both start today.
    ['2026-04-01', 'month', '2026-04-01', '2026-04-01'],
    ['2026-04-01', 'lastMonth', '2026-03-01', '2026-03-31'],
    ['2026-04-01', 'quarter', '2026-04-01', '2026-04-01'],
    ['2026-04-01', 'lastQuarter', '2026-01-01', '2026-03-31'],
    ['2026-04-01', 'fy', '2026-04-01', '2026-04-01'],
    ['2026-04-01', 'lastFy', '2025-04-01', '2026-03-31'],
    // 31 March: still the old financial year.
    ['2026-03-31', 'month', '2026-03-01', '2026-03-31'],
    ['2026-03-31', 'lastMonth', '2026-02-01', '2026-02-28'],
    ['2026-03-31', 'quarter', '2026-01-01', '2026-03-31'],
    ['2026-03-31', 'lastQuarter', '2025-10-01', '2025-12-31'],
    ['2026-03-31', 'fy', '2025-04-01', '2026-03-31'],
    ['2026-03-31', 'lastFy', '2024-04-01', '2025-03-31'],
    // A leap February, as this month and as last month.
    ['2028-02-29', 'month', '2028-02-01', '2028-02-29'],
    ['2028-03-01', 'lastMonth', '2028-02-01', '2028-02-29'],
    ['2028-02-29', 'lastQuarter', '2027-10-01', '2027-12-31'],
    // January reaches back into last year.
    ['2027-01-15', 'lastMonth', '2026-12-01', '2026-12-31'],
    ['2027-01-15', 'quarter', '2027-01-01', '2027-01-15'],
    ['2027-01-15', 'lastQuarter', '2026-10-01', '2026-12-31'],
    ['2027-01-15', 'fy', '2026-04-01', '2027-01-15'],
    ['2027-01-15', 'lastFy', '2025-04-01', '2026-03-31'],
    ['2026-07-10', 'lastQuarter', '2026-04-01', '2026-06-30'],
    ['2026-12-31', 'quarter', '2026-10-01', '2026-12-31'],
  ];
  it.each(table)('on %s %s is %s to %s', (today, kind, from, to) => {
    expect(tallyPeriodRange(kind, today)).toEqual({ from, to });
  });

  it('reads a moment on the computer\'s own calendar', () => {
    const lateNight = new Date(2026, 2, 31, 23, 59, 59);
    expect(tallyPeriodRange('fy', lateNight)).toEqual({ from: '2025-04-01', to: '2026-03-31' });
  });

  it('refuses a day that is not YYYY-MM-DD', () => {
    expect(() => tallyPeriodRange('month', '31/03/2026')).toThrow(RangeError);
  });
});

describe('tallyParts and tallyFileName', () => {
  const today = '2027-01-15';

  it('gives the single masters file its own name', () => {
    const parts = tallyParts(['masters'], ['fy'], today, [{ from: '2026-05-01', to: '2026-05-31' }]);
    expect(parts).toEqual([{ part: 'masters', name: 'tally-masters.xml', range: {} }]);
    expect(tallyFileName(parts, today)).toBe('tally-masters.xml');
  });

  it('puts masters first, periods in the order picked, then added ranges, dropping repeats and reversed ones', () => {
    const parts = tallyParts(['vouchers', 'masters'], ['lastMonth', 'fy'], today, [
      { from: '2026-04-01', to: '2027-01-15' }, // the same days as this financial year
      { from: '2026-06-10', to: '2026-06-01' },
      { from: '2026-06-01', to: '2026-06-10' },
      { from: '2026-06-01' },
    ]);
    expect(parts).toEqual([
      { part: 'masters', name: 'tally-masters.xml', range: {} },
      { part: 'vouchers', name: 'tally-vouchers-2026-12-01_to_2026-12-31.xml', range: { from: '2026-12-01', to: '2026-12-31' } },
      { part: 'vouchers', name: 'tally-vouchers-2026-04-01_to_2027-01-15.xml', range: { from: '2026-04-01', to: '2027-01-15' } },
      { part: 'vouchers', name: 'tally-vouchers-2026-06-01_to_2026-06-10.xml', range: { from: '2026-06-01', to: '2026-06-10' } },
    ]);
  });

  it('merges two periods that cover the same days', () => {
    // On 1 April this quarter and this financial year are the same single day.
    expect(tallyParts(['vouchers'], ['quarter', 'fy'], '2026-04-01', [])).toHaveLength(1);
  });

  it('gives nothing for vouchers without a period', () => {
    expect(tallyParts(['vouchers'], [], today, [])).toEqual([]);
  });

  it('packs masters and one period into a ZIP named for today on the local calendar', () => {
    const now = new Date();
    const parts = tallyParts(['masters', 'vouchers'], ['month'], now, []);
    const name = tallyFileName(parts, now);
    expect(name).toBe(`tally-export-${todayLocal(now)}.zip`);
    const zip = storedZip(parts.map((p) => ({ name: p.name, data: enc.encode(`<${p.part}/>`) })), now);
    expect(endRecord(zip)).toMatchObject({ entriesHere: 2, entries: 2 });
  });
});

