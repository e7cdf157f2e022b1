import { describe, expect, it } from 'vitest';
import { clearGrain } from './grain';

/** RGBA pixels of the given greys (alpha 200, to see that it is kept). */
const pixels = (greys: number[]) => new Uint8ClampedArray(greys.flatMap((g) => [g, g, g, 200]));
const greysOf = (px: Uint8ClampedArray) => Array.from({ length: px.length / 4 }, (_, i) => px[i * 4]);

describe('clearing the paper grain before reading', () => {
  it('whitens the grain of a bill\'s paper and leaves ink, stroke edges and alpha alone', () => {
    // Paper 252 with grain down to 240 (the fixture's photo has 245-255), ink 26, soft stroke edges.
    const greys = [252, 252, 255, 245, 240, 252, 251, 252, 26, 26, 120, 200, 238, 252, 252, 252, 252];
    const px = pixels(greys);
    expect(clearGrain(px)).toBe(239);
    expect(greysOf(px)).toEqual(greys.map((g) => (g >= 239 ? 255 : g)));
    expect(Array.from({ length: greys.length }, (_, i) => px[i * 4 + 3]).every((a) => a === 200)).toBe(true);
  });

  it('takes the paper\'s brightness from the picture itself: a dim photo keeps its darker ink edges', () => {
    const px = pixels([180, 180, 176, 172, 183, 60, 150, 180, 180]);
    expect(clearGrain(px)).toBe(171);
    expect(greysOf(px)).toEqual([255, 255, 255, 255, 255, 60, 150, 255, 255]);
  });

  it('judges a colour pixel by its grey', () => {
    const px = new Uint8ClampedArray([250, 250, 250, 255, 250, 250, 250, 255, 255, 0, 0, 255]); // pure red is grey 76
    clearGrain(px);
    expect([...px.slice(8)]).toEqual([255, 0, 0, 255]);
  });

  it.each([
    ['a picture mostly dark (not a page, or light text on dark)', [20, 20, 30, 250, 250]],
    ['no pixels', []],
  ])('leaves %s as it is', (_n, greys) => {
    const px = pixels(greys);
    expect(clearGrain(px)).toBeNull();
    expect(greysOf(px)).toEqual(greys);
  });
});
