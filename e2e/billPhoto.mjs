// A photographed supplier bill, made for the scanning tests and the OCR benchmark: the bill's text
// drawn on white paper by ImageMagick, turned a little and laid on a dark, grainy table.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);

export const BILL_SUPPLIER = { name: 'SHAH WHOLESALE TRADERS', gstin: '24AACFS7712J1Z6' };
export const BILL_ROWS = [
  ['Basmati Rice 25kg', '1006', '4', '1250.00', '5', '5000.00'],
  ['Toor Dal 1kg', '0713', '10', '142.50', '5', '1425.00'],
  ['Sugar M30', '1701', '20', '44.00', '5', '880.00'],
  ['Sunflower Oil 1L', '1512', '12', '155.00', '5', '1860.00'],
  ['Tea Dust 500g', '0902', '6', '240.00', '5', '1440.00'],
  ['Detergent Bar', '3401', '24', '18.50', '18', '444.00'],
  ['Biscuit Pack', '1905', '30', '10.00', '18', '300.00'],
  ['Matchbox Bundle', '3605', '5', '48.00', '12', '240.00'],
];
const pad = (t, n) => t.padEnd(n, ' ');
export const BILL_LINES = [
  BILL_SUPPLIER.name,
  'Grain Market, Nadiad, Gujarat',
  `GSTIN: ${BILL_SUPPLIER.gstin}`,
  'Invoice No: SWT-2207   Date: 14/03/2026',
  `${pad('Item', 20)}${pad('HSN', 6)}${pad('Qty', 5)}${pad('Rate', 9)}${pad('GST%', 6)}Amount`,
  ...BILL_ROWS.map(([d, h, q, r, g, a]) => `${pad(d, 20)}${pad(h, 6)}${pad(q, 5)}${pad(r, 9)}${pad(g, 6)}${a}`),
  `${pad('Taxable', 46)}11589.00`,
  `${pad('Total', 46)}12281.97`,
];

const PAPER = { width: 1180, height: 1100 };
const TABLE = 90;

/** The paper's corners in the photo (top-left, top-right, bottom-right, bottom-left), in fractions of its size. */
export function paperCorners({ angle = 2.5 } = {}) {
  const a = (angle * Math.PI) / 180, cos = Math.cos(a), sin = Math.sin(a);
  const rw = PAPER.width * cos + PAPER.height * sin, rh = PAPER.width * sin + PAPER.height * cos;
  const w = rw + 2 * TABLE, h = rh + 2 * TABLE;
  // Turned clockwise about its centre, which stays the centre of the turned picture.
  return [[-1, -1], [1, -1], [1, 1], [-1, 1]].map(([sx, sy]) => {
    const x = (sx * PAPER.width) / 2, y = (sy * PAPER.height) / 2;
    return { x: (w / 2 + x * cos - y * sin) / w, y: (h / 2 + x * sin + y * cos) / h };
  });
}

/** JPEG bytes of the bill (or a blank sheet) photographed askew on a table. */
export async function billPhoto({ blank = false, angle = 2.5 } = {}) {
  const lines = blank ? [] : BILL_LINES;
  // ImageMagick reads "%" in drawn text as the start of an image property.
  const draw = lines.flatMap((l, i) => ['-annotate', `+60+${90 + i * 56}`, l.replaceAll('%', '%%')]);
  const args = [
    // One thread: the noise is drawn per thread, so with more the grain (and so the reading) would
    // differ with the number of cores the test may use.
    '-limit', 'thread', '1',
    '-seed', '7', '-size', `${PAPER.width}x${PAPER.height}`, 'xc:white', '-font', 'DejaVu-Sans-Mono-Bold', '-pointsize', '28', '-fill', '#1a1a1a', ...draw,
    '-background', '#3a3430', '-rotate', String(angle),
    '-bordercolor', '#3a3430', '-border', String(TABLE),
    '-attenuate', '0.2', '+noise', 'Gaussian', '-depth', '8', '-quality', '88', 'jpg:-',
  ];
  const { stdout } = await run('convert', args, { encoding: 'buffer', maxBuffer: 64 << 20, timeout: 30000 });
  return stdout;
}
