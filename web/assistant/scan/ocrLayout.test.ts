import { describe, expect, it } from 'vitest';
import { layOutWords, ocrLanguages, readingFromWords, readingIsGood, readingText, type OcrReading, type WordBox } from './ocrLayout';

// Words of 10 px per character, 20 px high.
const word = (text: string, x: number, y: number, confidence = 90): WordBox => ({ text, x, y, w: 10 * text.length, h: 20, confidence });

describe('laying words out', () => {
  it.each([
    ['one width apart: one cell', 10, [{ x: 0, text: 'Rice Bag' }]],
    ['1.6 widths apart: one cell', 16, [{ x: 0, text: 'Rice Bag' }]],
    ['two widths apart: two cells', 20, [{ x: 0, text: 'Rice' }, { x: 6, text: 'Bag' }]],
  ])('%s', (_n, gap, cells) => {
    const rows = layOutWords([word('Rice', 0, 0), word('Bag', 40 + gap, 3)], 1000);
    expect(rows).toHaveLength(1);
    expect(rows[0].cells).toEqual(cells.map((c) => ({ ...c, x: c.x === 0 ? 0 : Math.round(((40 + gap) / 1000) * 1000) / 10 })));
  });

  it('starts a row when the centre is past 0.6 line heights, keeps words in reading order and squeezes space', () => {
    const rows = layOutWords([word('b', 300, 40), word('  Total \n', 0, 41), word('a', 0, 0), word('c', 0, 53)], 500);
    expect(rows.map((r) => r.cells.map((c) => c.text))).toEqual([['a'], ['Total', 'b'], ['c']]);
  });

  it('drops words without text, size or finite place, and needs a picture width', () => {
    const bad = [word(' ', 0, 0), { ...word('x', 0, 0), w: 0 }, { ...word('y', 0, 0), y: NaN }];
    expect(layOutWords(bad, 100)).toEqual([]);
    expect(layOutWords([word('ok', 0, 0)], 0)).toEqual([]);
  });

  it('keeps 400 rows, 30 cells a row and 200 characters a cell', () => {
    const many = Array.from({ length: 450 }, (_, i) => word('r', 0, i * 40));
    expect(layOutWords(many, 100)).toHaveLength(400);
    const wide = Array.from({ length: 40 }, (_, i) => word('c', i * 100, 0));
    expect(layOutWords(wide, 5000)[0].cells).toHaveLength(30);
    const long = Array.from({ length: 120 }, (_, i) => word('ab', i * 30, 0));
    expect(layOutWords(long, 5000)[0].cells[0].text).toHaveLength(200);
  });

  it('clamps a cell edge to 0-100 % of the picture', () => {
    expect(layOutWords([word('x', 1200, 0)], 1000)[0].cells[0].x).toBe(100);
  });
});

describe('the quality gate', () => {
  const billRows = (n: number, confidence: number) => Array.from({ length: n }, (_, i) =>
    word(i === 0 ? 'Total 1' : 'abcdefghijklmno', 0, i * 40, confidence));

  it.each([
    ['5 rows, high confidence', billRows(5, 99), false],
    ['6 rows, 80 characters, a digit, confidence 60', billRows(6, 60), true],
    ['6 rows at confidence 59', billRows(6, 59), false],
    ['6 rows without a digit', billRows(6, 90).map((w) => ({ ...w, text: w.text.replace('1', 'x') })), false],
  ])('%s passes: %s', (_n, words, ok) => {
    const r = readingFromWords(words, 600);
    expect(readingIsGood(r)).toBe(ok);
  });

  it('a picture without text gives no pages; blank words give confidence 0', () => {
    const r = readingFromWords([word('  ', 0, 0, 95)], 600);
    expect(r).toEqual({ pages: [], chars: 0, rows: 0, digitRows: 0, meanConfidence: 0 });
    expect(readingIsGood({ ...r, rows: 9, chars: 200, digitRows: 3, meanConfidence: NaN } as OcrReading)).toBe(false);
  });

  it('shows cells joined by two blanks, one row a line', () => {
    const r = readingFromWords([word('Rice', 0, 0), word('120.00', 300, 0), word('Dal', 0, 40)], 600);
    expect(readingText(r)).toBe('Rice  120.00\nDal');
  });

  it.each([['hi', ['eng', 'hin']], ['gu', ['eng', 'guj']], ['en', ['eng']]])('interface %s reads %j', (lang, langs) =>
    expect(ocrLanguages(lang)).toEqual(langs));
});
