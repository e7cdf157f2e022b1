import { describe, expect, it } from 'vitest';
import { deviceTextPlausible, joinTranscripts, pieceWorthReading } from './plausible';

const words = (n: number) => Array.from({ length: n }, (_, i) => `w${i}x`).join(' ');

describe('deviceTextPlausible', () => {
  it.each([
    ['[BLANK_AUDIO]', 3, false],
    ['(music) [noise]', 3, false],
    ['(music) add two packets', 2, true],
    [words(3), 10, true],
    [words(60), 10, true],
    [words(2), 10, false],
    [words(61), 10, false],
    ['one', 0, true],
    ['the words the the the', 0, false],
    ['yes yes', 0, true],
    ['one two one two one two', 0, false],
    ['one two three one two three four', 0, true],
    ['दो पैकेट बिस्कुट', 2, true],
    ['123 456', 1, false],
  ])('%j over %d s → %s', (text, seconds, ok) => expect(deviceTextPlausible(text, seconds)).toBe(ok));
});

describe('pieces', () => {
  it('sends only pieces above 1,200 bytes', () => {
    expect(pieceWorthReading(1200)).toBe(false);
    expect(pieceWorthReading(1201)).toBe(true);
  });

  it('joins texts, takes the first language that is there, and answers null for nothing', () => {
    expect(joinTranscripts([
      { transcript: ' do ', languageCode: '', asSpoken: null },
      { transcript: '', languageCode: 'ta-IN', asSpoken: 'x' },
      { transcript: 'packet', languageCode: 'hi-IN', asSpoken: ' dō ' },
      { transcript: 'biscuit', languageCode: 'en-IN', asSpoken: null },
    ])).toEqual({ transcript: 'do packet biscuit', languageCode: 'ta-IN', asSpoken: 'x dō' });
    expect(joinTranscripts([{ transcript: '  ', languageCode: 'hi-IN', asSpoken: 'a' }, null])).toBeNull();
    expect(joinTranscripts([{ transcript: 'a', languageCode: null, asSpoken: ' ' }])).toEqual({ transcript: 'a', languageCode: null, asSpoken: null });
  });
});
