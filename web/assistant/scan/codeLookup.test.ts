import { describe, expect, it } from 'vitest';
import { cleanScanText, matchScanned, matchScannedOne } from './codeLookup';

type Card = { id: string; member?: string; serial?: string | null };
const keys = (c: Card) => [c.member, c.serial];
const rows: Card[] = [
  { id: 'a', member: 'MB-2041 77', serial: null },
  { id: 'b', member: 'X1', serial: 'SN9' },
  { id: 'c', serial: 'SN9' },
];

describe('scanned codes', () => {
  it('cleans control characters, runs of space and cuts to 60', () => {
    expect(cleanScanText('  AB12\r\n')).toBe('AB12');
    expect(cleanScanText('a\tb\u0007\u007fc')).toBe('a b c');
    expect(cleanScanText('x'.repeat(70))).toHaveLength(60);
  });

  it.each([
    ['mb2041-77', 'found', 'a'],
    ['mb 2041 77\r\n', 'found', 'a'],
    ['SN9', 'many', null],
    ['nothing', 'none', null],
    [' \r\n', 'empty', null],
  ])('%j gives %s', (text, kind, id) => {
    const m = matchScanned(rows, text, keys);
    expect(m.kind).toBe(kind);
    expect(matchScannedOne(rows, text, keys)?.id ?? null).toBe(id);
  });

  it('compares a long scan by its first 60 characters only', () => {
    const code = 'K'.repeat(60);
    expect(matchScanned([{ id: 'k', member: code }], code + 'TAILTAILTA', keys).kind).toBe('found');
    expect(matchScanned([{ id: 'k', member: code + 'TAILTAILTA' }], code + 'TAILTAILTA', keys).kind).toBe('none');
  });
});
