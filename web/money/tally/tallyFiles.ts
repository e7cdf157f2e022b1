// The files sent to Tally: which parts to fetch, what to call them, and the stored ZIP that
// carries several of them as one attachment. No compression: the archive must open everywhere.
import { todayLocal } from '../../shell/format';

export type TallyPeriod = 'month' | 'lastMonth' | 'quarter' | 'lastQuarter' | 'fy' | 'lastFy';
export type TallyPartKind = 'masters' | 'vouchers';
export type TallyRange = { from?: string; to?: string };
export type TallyPart = { part: TallyPartKind; name: string; range: TallyRange };
export type ZipFile = { name: string; data: Uint8Array };

export const TALLY_PERIODS: readonly TallyPeriod[] = ['month', 'lastMonth', 'quarter', 'lastQuarter', 'fy', 'lastFy'];
export const TALLY_MASTERS_NAME = 'tally-masters.xml';

const pad = (n: number) => String(n).padStart(2, '0');
const day = (y: number, m: number, d: number) => `${y}-${pad(m)}-${pad(d)}`;
// Day 0 of the next month is the last day of this one; UTC keeps the zone out of it.
const lastDayOf = (y: number, m: number) => new Date(Date.UTC(y, m, 0)).getUTCDate();

function dayParts(today: string | Date): [number, number, number] {
  const text = typeof today === 'string' ? today : todayLocal(today);
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) throw new RangeError(`not a day: ${text}`);
  return [Number(m[1]), Number(m[2]), Number(m[3])];
}

/** The days a period covers on `today` (a "YYYY-MM-DD" day, or a moment read on the computer's clock). */
export function tallyPeriodRange(kind: TallyPeriod, today: string | Date): { from: string; to: string } {
  const [y, m, d] = dayParts(today);
  const to = day(y, m, d);
  // Calendar quarters line up with a year that starts in April.
  const qStart = Math.floor((m - 1) / 3) * 3 + 1;
  const fyStart = m >= 4 ? y : y - 1;
  switch (kind) {
    case 'month':
      return { from: day(y, m, 1), to };
    case 'lastMonth': {
      const [py, pm] = m === 1 ? [y - 1, 12] : [y, m - 1];
      return { from: day(py, pm, 1), to: day(py, pm, lastDayOf(py, pm)) };
    }
    case 'quarter':
      return { from: day(y, qStart, 1), to };
    case 'lastQuarter': {
      const [py, pm] = qStart === 1 ? [y - 1, 10] : [y, qStart - 3];
      return { from: day(py, pm, 1), to: day(py, pm + 2, lastDayOf(py, pm + 2)) };
    }
    case 'fy':
      return { from: day(fyStart, 4, 1), to };
    case 'lastFy':
      return { from: day(fyStart - 1, 4, 1), to: day(fyStart, 3, 31) };
  }
}

const vouchersName = (from: string, to: string) => `tally-vouchers-${from}_to_${to}.xml`;

/**
 * The files to fetch: masters first, then one vouchers file per period in the order they were
 * switched on, then the added ranges. Back-to-front ranges and repeats of a listed range are dropped.
 */
export function tallyParts(
  parts: readonly TallyPartKind[], periods: readonly TallyPeriod[], today: string | Date, added: readonly TallyRange[],
): TallyPart[] {
  const out: TallyPart[] = [];
  if (parts.includes('masters')) out.push({ part: 'masters', name: TALLY_MASTERS_NAME, range: {} });
  if (!parts.includes('vouchers')) return out;
  const seen = new Set<string>();
  const ranges = [...periods.map((p) => tallyPeriodRange(p, today)), ...added];
  for (const { from, to } of ranges) {
    if (!from || !to || from > to) continue;
    const key = `${from}|${to}`;
    if (seen.has(key)) continue;
    seen.add(key);
    out.push({ part: 'vouchers', name: vouchersName(from, to), range: { from, to } });
  }
  return out;
}

/** One part keeps its own name; several travel as one dated ZIP. */
export function tallyFileName(parts: readonly TallyPart[], today: string | Date): string {
  if (parts.length === 1) return parts[0].name;
  const [y, m, d] = dayParts(today);
  return `tally-export-${day(y, m, d)}.zip`;
}

let crcTable: Uint32Array | null = null;

function table(): Uint32Array {
  if (crcTable) return crcTable;
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  crcTable = t;
  return t;
}

/** CRC-32 as ZIP uses it (reflected 0xEDB88320, all ones in and out). */
export function crc32(bytes: Uint8Array): number {
  const t = table();
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = t[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

/** A plain file name safe on every unzip tool: no folders, only a small set of characters. */
export function zipEntryName(name: string): string {
  const base = name.split(/[/\\]/).pop() ?? '';
  let out = '';
  // Whole code points, so a letter outside the basic plane becomes one "_", not two.
  for (const ch of base) out += /^[A-Za-z0-9._ -]$/.test(ch) ? ch : '_';
  return out === '' ? 'file' : out;
}

/** MS-DOS time and date of a moment on the computer's clock, as ZIP headers hold them. */
export function dosTimeDate(moment: Date): { time: number; date: number } {
  const time = moment.getHours() * 2048 + moment.getMinutes() * 32 + Math.floor(moment.getSeconds() / 2);
  // Seven bits of year from 1980: clamp so a wrong clock cannot spill into the month.
  const year = Math.min(127, Math.max(0, moment.getFullYear() - 1980));
  const date = year * 512 + (moment.getMonth() + 1) * 32 + moment.getDate();
  return { time, date };
}

const UTF8_NAMES = 0x0800;
const VERSION = 20;

/** A ZIP archive with every file stored as is, stamped with `moment`. */
export function storedZip(files: readonly ZipFile[], moment: Date): Uint8Array {
  if (files.length > 0xffff) throw new RangeError('too many files for one archive');
  const { time, date } = dosTimeDate(moment);
  const enc = new TextEncoder();
  const entries = files.map((f) => ({ name: enc.encode(zipEntryName(f.name)), data: f.data, crc: crc32(f.data) }));
  const localSize = entries.reduce((n, e) => n + 30 + e.name.length + e.data.length, 0);
  const centralSize = entries.reduce((n, e) => n + 46 + e.name.length, 0);
  // Without ZIP64 every offset and size must fit in 32 bits.
  if (localSize + centralSize + 22 > 0xffffffff) throw new RangeError('archive too large');

  const out = new Uint8Array(localSize + centralSize + 22);
  const view = new DataView(out.buffer);
  let at = 0;
  const u16 = (v: number) => { view.setUint16(at, v, true); at += 2; };
  const u32 = (v: number) => { view.setUint32(at, v >>> 0, true); at += 4; };
  const bytes = (b: Uint8Array) => { out.set(b, at); at += b.length; };
  // Version, flags, method, time, date, CRC and both sizes: the same run in both headers.
  const common = (e: (typeof entries)[number]) => {
    u16(VERSION); u16(UTF8_NAMES); u16(0); u16(time); u16(date);
    u32(e.crc); u32(e.data.length); u32(e.data.length);
    u16(e.name.length); u16(0);
  };

  const offsets: number[] = [];
  for (const e of entries) {
    offsets.push(at);
    u32(0x04034b50);
    common(e);
    bytes(e.name);
    bytes(e.data);
  }
  const centralAt = at;
  entries.forEach((e, i) => {
    u32(0x02014b50);
    u16(VERSION);
    common(e);
    u16(0); u16(0); u16(0); u32(0); // comment length, disk, internal and external attributes
    u32(offsets[i]);
    bytes(e.name);
  });
  u32(0x06054b50);
  u16(0); u16(0);
  u16(entries.length); u16(entries.length);
  u32(centralSize); u32(centralAt);
  u16(0);
  return out;
}
