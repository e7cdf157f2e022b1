// The engine reads each line from the picture's grey levels as they are, so the faint grain of the
// paper in the wide gaps between a bill's columns comes out as stray marks (":", ")", "°", "-") that
// run into the figures beside them. Before reading, what is as bright as the paper becomes white;
// the ink and the soft edges of its strokes stay as they are.

/** A pixel within this share of the paper's brightness is taken as paper. */
export const GRAIN_SHARE = 0.05;

const grey = (px: Uint8ClampedArray, i: number) => (77 * px[i] + 150 * px[i + 1] + 29 * px[i + 2]) >> 8;

/**
 * Makes the paper's grain white, in place, on RGBA pixels; returns the grey level from which a pixel
 * counted as paper, or null when the picture was left as it is. The paper's brightness is the median
 * grey (a page is mostly paper); a picture whose median is darker than mid-grey is not mostly paper.
 */
export function clearGrain(px: Uint8ClampedArray): number | null {
  const n = Math.floor(px.length / 4);
  if (n === 0) return null;
  const hist = new Uint32Array(256);
  for (let i = 0; i < n * 4; i += 4) hist[grey(px, i)]++;
  let paper = 0;
  for (let seen = 0; paper < 256; paper++) { seen += hist[paper]; if (seen * 2 >= n) break; }
  if (paper < 128) return null;
  const cut = Math.round(paper * (1 - GRAIN_SHARE));
  for (let i = 0; i < n * 4; i += 4) if (grey(px, i) >= cut) { px[i] = 255; px[i + 1] = 255; px[i + 2] = 255; }
  return cut;
}
