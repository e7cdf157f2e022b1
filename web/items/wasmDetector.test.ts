// @vitest-environment node
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { describe, expect, it } from 'vitest';
import { prepareZXingModule } from 'zxing-wasm/reader';
import { decodeImage } from './wasmDetector';

// An EAN-13 symbol drawn pixel by pixel, as a camera frame would hand it over.
function ean13Image(code: string): ImageData {
  const L = ['0001101', '0011001', '0010011', '0111101', '0100011', '0110001', '0101111', '0111011', '0110111', '0001011'];
  const G = ['0100111', '0110011', '0011011', '0100001', '0011101', '0111001', '0000101', '0010001', '0001001', '0010111'];
  const R = L.map((s) => s.replace(/./g, (c) => (c === '0' ? '1' : '0')));
  const PAR = ['LLLLLL', 'LLGLGG', 'LLGGLG', 'LLGGGL', 'LGLLGG', 'LGGLLG', 'LGGGLL', 'LGLGLG', 'LGLGGL', 'LGGLGL'];
  let bits = '101';
  for (let i = 1; i <= 6; i++) bits += (PAR[+code[0]][i - 1] === 'L' ? L : G)[+code[i]];
  bits += '01010';
  for (let i = 7; i <= 12; i++) bits += R[+code[i]];
  bits += '101';
  const scale = 3, quiet = 15, width = (bits.length + 2 * quiet) * scale, height = 60;
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const m = Math.floor(x / scale) - quiet;
      const v = m >= 0 && m < bits.length && bits[m] === '1' ? 0 : 255;
      data.set([v, v, v, 255], (y * width + x) * 4);
    }
  }
  return { data, width, height, colorSpace: 'srgb' } as ImageData;
}

describe('bundled barcode reader', () => {
  it('reads an EAN-13 from the bundled WebAssembly file with the formats we ask for', async () => {
    const file = createRequire(import.meta.url).resolve('zxing-wasm/reader/zxing_reader.wasm');
    const bytes = readFileSync(file);
    await prepareZXingModule({
      overrides: { wasmBinary: bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer },
      fireImmediately: true,
    });
    expect(await decodeImage(ean13Image('8901234567890'))).toEqual([{ rawValue: '8901234567890' }]);
    expect(await decodeImage(ean13Image('4006381333931'))).toEqual([{ rawValue: '4006381333931' }]);
  }, 30_000);
});
