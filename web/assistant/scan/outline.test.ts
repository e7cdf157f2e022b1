import { describe, expect, it } from 'vitest';
import { findPageOutline, insetGuess, moveHandle, orderOutline, outlineValid, settleOutline, type Outline } from './outline';
import { projectiveMap, straighten, straightSize } from './straighten';

/** An RGBA picture of a bright quadrilateral (given in pixels) on a background. */
function photo(w: number, h: number, quad: Array<[number, number]> | null, fg: number, bg: number): Uint8ClampedArray {
  const px = new Uint8ClampedArray(w * h * 4);
  const inside = (x: number, y: number) => quad !== null && quad.every(([ax, ay], i) => {
    const [bx, by] = quad[(i + 1) % 4];
    return (bx - ax) * (y - ay) - (by - ay) * (x - ax) >= 0;
  });
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) {
    const v = inside(x + 0.5, y + 0.5) ? fg : bg;
    px.set([v, v, v, 255], (y * w + x) * 4);
  }
  return px;
}

describe('finding the page', () => {
  it('puts the outline on a white bill lying askew on a dark table', () => {
    const q: Array<[number, number]> = [[60, 30], [250, 50], [230, 280], [40, 260]];
    const o = findPageOutline(photo(300, 320, q, 240, 40), 300, 320)!;
    expect(o).not.toBeNull();
    o.forEach((p, i) => {
      expect(Math.abs(p.x * 300 - q[i][0])).toBeLessThan(4);
      expect(Math.abs(p.y * 320 - q[i][1])).toBeLessThan(4);
    });
  });

  it.each([
    ['a bill edge to edge', photo(200, 200, null, 0, 235)],
    ['a low-contrast photo', photo(200, 200, [[40, 40], [160, 40], [160, 160], [40, 160]], 120, 90)],
    ['a picture too small', photo(12, 12, [[2, 2], [10, 2], [10, 10], [2, 10]], 250, 0)],
  ])('finds nothing in %s, so the inset guess is used', (_n, px) => {
    const side = Math.sqrt(px.length / 4);
    expect(findPageOutline(px, side, side)).toBeNull();
    expect(insetGuess()[0]).toEqual({ x: 0.06, y: 0.06 });
  });
});

describe('editing the outline', () => {
  const base: Outline = [{ x: 0.1, y: 0.05 }, { x: 0.9, y: 0.02 }, { x: 0.9, y: 0.9 }, { x: 0.1, y: 0.9 }];

  it('drags the top edge: both top corners move, never past the picture', () => {
    const down = moveHandle(base, 4, 0, 0.2);
    expect(down[0].y).toBeCloseTo(0.25); expect(down[1].y).toBeCloseTo(0.22);
    const up = moveHandle(base, 4, 0, -0.5);
    expect(up[0].y).toBeCloseTo(0.03); expect(up[1].y).toBe(0);
    expect(moveHandle(base, 7, -0.5, 0)[3].x).toBe(0); // the left edge joins bottom-left and top-left
  });

  it('refuses crossed points, and reorders them once released', () => {
    const crossed: Outline = [base[1], base[0], base[2], base[3]];
    expect(outlineValid(crossed)).toBe(false);
    expect(settleOutline(crossed)).toEqual(orderOutline(base));
    expect(outlineValid(settleOutline(crossed))).toBe(true);
  });

  it.each([
    ['a tiny outline', [{ x: 0.5, y: 0.5 }, { x: 0.55, y: 0.5 }, { x: 0.55, y: 0.55 }, { x: 0.5, y: 0.55 }], false],
    ['a point outside', [{ x: -0.1, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 1 }, { x: 0, y: 1 }], false],
    ['not a number', [{ x: NaN, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 1 }, { x: 0, y: 1 }], false],
    ['the whole picture', [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 1 }, { x: 0, y: 1 }], true],
  ])('%s is valid: %s', (_n, o, ok) => expect(outlineValid(o)).toBe(ok));
});

describe('straightening', () => {
  it('maps the rectangle corners onto the outline', () => {
    const to: Array<[number, number]> = [[10, 5], [90, 12], [95, 80], [3, 70]];
    const m = projectiveMap(50, 40, to)!;
    [[0, 0], [50, 0], [50, 40], [0, 40]].forEach(([x, y], i) => {
      const [u, v] = m(x, y);
      expect(u).toBeCloseTo(to[i][0], 6); expect(v).toBeCloseTo(to[i][1], 6);
    });
    expect(projectiveMap(10, 10, [[0, 0], [0, 0], [0, 0], [0, 0]])).toBeNull();
  });

  it('cuts the bright page out upright, in bands, with its size from the longer edges', async () => {
    const w = 300, h = 320;
    const q: Array<[number, number]> = [[60, 30], [250, 50], [230, 280], [40, 260]];
    const o = q.map(([x, y]) => ({ x: x / w, y: y / h })) as Outline;
    const bands: number[] = [];
    const page = await straighten({ data: photo(w, h, q, 240, 40), width: w, height: h }, o, (d) => { bands.push(d); });
    expect(page).toMatchObject(straightSize(o, w, h));
    expect(bands.length).toBe(Math.ceil(page.height / 96));
    expect(bands.at(-1)).toBe(1);
    let bright = 0;
    for (let i = 0; i < page.data.length; i += 4) if (page.data[i] > 200) bright++;
    expect(bright / (page.width * page.height)).toBeGreaterThan(0.97);
    expect(straightSize([{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 1 }, { x: 0, y: 1 }], 4000, 3000)).toEqual({ width: 2000, height: 1500 });
  });
});
