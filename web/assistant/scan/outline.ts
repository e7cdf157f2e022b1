// The page's outline on a photo: four corners in fractions of the picture, guessed from the
// brightest large region (a white bill on a darker table) and then moved by the user.

import { markText } from '../../i18n/translate';

export interface Pt { x: number; y: number }
/** Top-left, top-right, bottom-right, bottom-left. */
export type Outline = [Pt, Pt, Pt, Pt];

export const DETECT_MAX_PX = 360;
export const WORK_MAX_PX = 2400;
export const HANDLE_LABELS = [markText('Top-left corner'), markText('Top-right corner'), markText('Bottom-right corner'),
  markText('Bottom-left corner'), markText('Top edge'), markText('Right edge'), markText('Bottom edge'), markText('Left edge')] as const;

export function insetGuess(inset = 0.06): Outline {
  const a = inset, b = 1 - inset;
  return [{ x: a, y: a }, { x: b, y: a }, { x: b, y: b }, { x: a, y: b }];
}
export const WHOLE_PAGE: Outline = insetGuess(0);

export function outlineArea(o: readonly Pt[]): number {
  let s = 0;
  for (let i = 0; i < o.length; i++) { const p = o[i], q = o[(i + 1) % o.length]; s += p.x * q.y - q.x * p.y; }
  return Math.abs(s) / 2;
}

/** Finite, inside the picture, convex in its order (y grows downwards: every turn is clockwise on screen) and large enough. */
export function outlineValid(o: readonly Pt[], minArea = 0.01): boolean {
  if (o.length !== 4) return false;
  if (!o.every((p) => Number.isFinite(p.x) && Number.isFinite(p.y) && p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1)) return false;
  for (let i = 0; i < 4; i++) {
    const a = o[i], b = o[(i + 1) % 4], c = o[(i + 2) % 4];
    if ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) <= 0) return false;
  }
  return outlineArea(o) >= minArea;
}

/** Sorted by angle around the mean, starting at the point nearest the top-left (smallest x + y). */
export function orderOutline(points: readonly Pt[]): Outline {
  const mx = points.reduce((s, p) => s + p.x, 0) / points.length;
  const my = points.reduce((s, p) => s + p.y, 0) / points.length;
  const sorted = [...points].sort((p, q) => Math.atan2(p.y - my, p.x - mx) - Math.atan2(q.y - my, q.x - mx));
  let start = 0;
  sorted.forEach((p, i) => { if (p.x + p.y < sorted[start].x + sorted[start].y) start = i; });
  const out = [0, 1, 2, 3].map((i) => ({ ...sorted[(start + i) % 4] }));
  return out as Outline;
}

const clamp01 = (v: number) => Math.min(1, Math.max(0, v));

/** Handle 0-3 a corner, 4-7 the edge from corner k-4 to the next; the move is limited so every moved point stays in the picture. */
export function moveHandle(o: Outline, handle: number, dx: number, dy: number): Outline {
  const moved = handle < 4 ? [handle] : [handle - 4, (handle - 3) % 4];
  let lx = dx, ly = dy;
  for (const i of moved) {
    lx = lx > 0 ? Math.min(lx, 1 - o[i].x) : Math.max(lx, -o[i].x);
    ly = ly > 0 ? Math.min(ly, 1 - o[i].y) : Math.max(ly, -o[i].y);
  }
  const out = o.map((p) => ({ ...p })) as Outline;
  for (const i of moved) out[i] = { x: clamp01(o[i].x + lx), y: clamp01(o[i].y + ly) };
  return out;
}

/** After a drag: reordered only when that makes a valid outline. */
export function settleOutline(o: Outline): Outline {
  const r = orderOutline(o);
  return outlineValid(r) ? r : o;
}

function otsu(hist: Uint32Array, total: number): { level: number; gap: number } {
  let sum = 0;
  for (let i = 0; i < 256; i++) sum += i * hist[i];
  let wB = 0, sumB = 0, best = -1, level = 0, gap = 0;
  for (let t = 0; t < 256; t++) {
    wB += hist[t];
    if (wB === 0) continue;
    const wF = total - wB;
    if (wF === 0) break;
    sumB += t * hist[t];
    const mB = sumB / wB, mF = (sum - sumB) / wF;
    const between = wB * wF * (mB - mF) ** 2;
    if (between > best) { best = between; level = t; gap = mF - mB; }
  }
  return { level, gap };
}

function insideQuad(q: readonly Pt[], x: number, y: number): boolean {
  for (let i = 0; i < 4; i++) {
    const a = q[i], b = q[(i + 1) % 4];
    if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0) return false;
  }
  return true;
}

/** RGBA pixels of the (small) detection copy → the page's outline, or null when no page edge is in sight. */
export function findPageOutline(pixels: Uint8ClampedArray | Uint8Array, width: number, height: number): Outline | null {
  if (width < 16 || height < 16) return null;
  const n = width * height;
  const grey = new Uint8Array(n);
  for (let i = 0; i < n; i++) grey[i] = (77 * pixels[4 * i] + 150 * pixels[4 * i + 1] + 29 * pixels[4 * i + 2]) >> 8;
  const smooth = new Uint8Array(n);
  const hist = new Uint32Array(256);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) {
    let s = 0;
    for (let dy = -1; dy <= 1; dy++) for (let dx = -1; dx <= 1; dx++) {
      const yy = Math.min(height - 1, Math.max(0, y + dy)), xx = Math.min(width - 1, Math.max(0, x + dx));
      s += grey[yy * width + xx];
    }
    const v = Math.round(s / 9);
    smooth[y * width + x] = v;
    hist[v]++;
  }
  const { level, gap } = otsu(hist, n);
  if (gap < 40) return null;
  // The largest 4-connected bright region.
  const label = new Int32Array(n).fill(-1);
  const stack = new Int32Array(n);
  let bestLabel = -1, bestSize = 0, next = 0;
  for (let start = 0; start < n; start++) {
    if (label[start] !== -1 || smooth[start] <= level) continue;
    let top = 0, size = 0;
    stack[top++] = start; label[start] = next;
    while (top) {
      const i = stack[--top]; size++;
      const x = i % width, y = (i - x) / width;
      const push = (j: number) => { if (label[j] === -1 && smooth[j] > level) { label[j] = next; stack[top++] = j; } };
      if (x > 0) push(i - 1);
      if (x < width - 1) push(i + 1);
      if (y > 0) push(i - width);
      if (y < height - 1) push(i + width);
    }
    if (size > bestSize) { bestSize = size; bestLabel = next; }
    next++;
  }
  if (bestSize < 0.15 * n || bestSize > 0.98 * n) return null;
  const score = [(x: number, y: number) => -(x + y), (x: number, y: number) => x - y, (x: number, y: number) => x + y, (x: number, y: number) => y - x,
    (_x: number, y: number) => -y, (x: number) => x, (_x: number, y: number) => y, (x: number) => -x];
  const bestAt = score.map(() => ({ s: -Infinity, x: 0, y: 0 }));
  for (let i = 0; i < n; i++) {
    if (label[i] !== bestLabel) continue;
    const x = i % width, y = (i - x) / width;
    score.forEach((f, k) => { const s = f(x, y); if (s > bestAt[k].s) bestAt[k] = { s, x, y }; });
  }
  const frac = (p: { x: number; y: number }) => ({ x: (p.x + 0.5) / width, y: (p.y + 0.5) / height });
  const diag = orderOutline(bestAt.slice(0, 4).map(frac));
  const side = orderOutline(bestAt.slice(4).map(frac));
  const quad = outlineArea(diag) >= outlineArea(side) ? diag : side;
  if (!outlineValid(quad, 0.1)) return null;
  let inside = 0, insideBright = 0, outsideRegion = 0;
  for (let i = 0; i < n; i++) {
    const x = i % width, y = (i - x) / width;
    const isIn = insideQuad(quad, (x + 0.5) / width, (y + 0.5) / height);
    if (isIn) { inside++; if (smooth[i] > level) insideBright++; } else if (label[i] === bestLabel) outsideRegion++;
  }
  if (inside === 0 || insideBright < 0.75 * inside || outsideRegion > 0.12 * bestSize) return null;
  const corners: Pt[] = [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 1 }, { x: 0, y: 1 }];
  if (quad.every((p, i) => Math.abs(p.x - corners[i].x) <= 0.02 && Math.abs(p.y - corners[i].y) <= 0.02)) return null;
  return quad;
}
