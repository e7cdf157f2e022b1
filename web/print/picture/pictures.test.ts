import { describe, expect, it } from 'vitest';
import {
  MAX_PICTURE_BYTES, canvasToDataUrl, cropRect, dataUrlBytes, fileToBase64, fitSize, preparePicture, sizesToTry, strokeStep,
  type Surface,
} from './pictures';

/** A data URL whose content is exactly n bytes. */
const urlOf = (type: string, n: number) => {
  const pad = (3 - (n % 3)) % 3;
  return `data:${type};base64,${'A'.repeat(((n + pad) / 3) * 4 - pad)}${'='.repeat(pad)}`;
};

type Drawn = { args: unknown[] };
/** Fake canvases: what each encodes to is given by a table of sizes; every draw is recorded. */
function fakes(bytes: (type: string, quality: number | undefined, w: number, h: number) => number, withContext = true) {
  const made: (Surface & { draws: Drawn[]; fills: number })[] = [];
  const make = () => {
    const s = {
      width: 300, height: 150, draws: [] as Drawn[], fills: 0,
      getContext: () => (withContext ? ({
        drawImage: (...args: unknown[]) => { s.draws.push({ args }); },
        fillRect: () => { s.fills += 1; }, set fillStyle(_v: string) {}, imageSmoothingEnabled: false, imageSmoothingQuality: 'low',
      } as unknown as CanvasRenderingContext2D) : null),
      toDataURL: (type = 'image/png', q?: number) => urlOf(type, bytes(type, q, s.width, s.height)),
    };
    made.push(s);
    return s;
  };
  return { make, made };
}

describe('sizes and crops', () => {
  it.each([
    [[4000, 3000, 1000], { width: 1000, height: 750 }],
    [[500, 400, 1000], { width: 500, height: 400 }],
    [[3000, 1, 1000], { width: 1000, height: 1 }],
    [[0, 300, 1000], { width: 0, height: 0 }],
    [[-5, 300, 1000], { width: 0, height: 0 }],
  ])('fitSize %j', (args, want) => {
    expect(fitSize(...(args as [number, number, number]))).toEqual(want);
  });

  it.each([
    [[4000, 3000, 'square'], { x: 500, y: 0, width: 3000, height: 3000 }],
    [[2000, 500, 'wide'], { x: 250, y: 0, width: 1500, height: 500 }],
    [[600, 900, 'wide'], { x: 0, y: 350, width: 600, height: 200 }],
    [[801, 400, 'square'], { x: 201, y: 0, width: 400, height: 400 }],
    [[500, 400, 'none'], { x: 0, y: 0, width: 500, height: 400 }],
  ])('cropRect %j', (args, want) => {
    expect(cropRect(...(args as [number, number, 'square']))).toEqual(want);
  });

  it('tries each longest side once, skipping one that gives the same size', () => {
    expect(sizesToTry(4000, 3000)).toEqual([{ width: 1000, height: 750 }, { width: 800, height: 600 }, { width: 600, height: 450 }]);
    expect(sizesToTry(700, 300)).toEqual([{ width: 700, height: 300 }, { width: 600, height: 257 }]);
    expect(sizesToTry(500, 400)).toEqual([{ width: 500, height: 400 }]);
  });

  it('counts the decoded bytes of a data URL', () => {
    expect([dataUrlBytes('data:x;base64,QUJD'), dataUrlBytes('data:x;base64,QUI='), dataUrlBytes('data:x;base64,QQ=='), dataUrlBytes(urlOf('x', MAX_PICTURE_BYTES))])
      .toEqual([3, 2, 1, 307_200]);
  });

  it('measures a pen stroke to the midpoint', () => {
    expect(strokeStep({ x: 0, y: 0 }, { x: 30, y: 40 })).toEqual({ control: { x: 0, y: 0 }, mid: { x: 15, y: 20 }, length: 50 });
  });
});

describe('a canvas to a picture of at most 300 KB', () => {
  const source = (w: number, h: number) => ({ width: w, height: h, getContext: () => null, toDataURL: () => '' }) as Surface;

  it('keeps a PNG that fits', () => {
    const { make } = fakes(() => 1000);
    expect(canvasToDataUrl(source(1040, 340), make)).toMatch(/^data:image\/png;base64,/);
  });

  it('takes a JPEG at the first quality and size that fits when the PNG is too large', () => {
    // A busy photograph: its PNG is 900 KB at 1000 px; its JPEG fits only at 800 px and quality 0.8.
    const { make, made } = fakes((type, q, w) => (type === 'image/png' ? 900 * 1024 : w >= 1000 ? 400_000 : q === 0.9 ? 310_000 : 250_000));
    const url = canvasToDataUrl(source(1000, 1000), make);
    expect(url.startsWith('data:image/jpeg;base64,')).toBe(true);
    expect(dataUrlBytes(url)).toBe(250_000);
    expect(made.map((m) => [m.width, m.fills])).toEqual([[1000, 0], [1000, 1], [800, 0], [800, 1]]);
  });

  it('refuses a picture that fits nowhere', () => {
    const { make } = fakes(() => MAX_PICTURE_BYTES + 1);
    expect(() => canvasToDataUrl(source(2000, 1000), make)).toThrow('That picture is too large even after shrinking it. Choose a smaller picture.');
  });
});

describe('preparing a chosen picture', () => {
  const file = (type: string) => new Blob(['x'], { type });
  const image = (width: number, height: number) => async () => ({ width, height }) as never;

  it('crops a photo square from the centre and draws it at 1000 px', async () => {
    const { make, made } = fakes(() => 5000);
    const url = await preparePicture(file('image/jpeg'), 'square', 1000, { decode: image(4000, 3000), make });
    expect(url).toMatch(/^data:image\/png/);
    expect(made[0].draws[0].args.slice(1)).toEqual([500, 0, 3000, 3000, 0, 0, 1000, 1000]);
  });

  it('never enlarges a small logo', async () => {
    const { make, made } = fakes(() => 5000);
    await preparePicture(file('image/png'), 'none', 1000, { decode: image(500, 400), make });
    expect([made[0].width, made[0].height]).toEqual([500, 400]);
  });

  it.each([
    ['application/pdf', image(10, 10), true, 'Choose a picture — PNG or JPEG.'],
    ['image/webp', async () => { throw new Error('bad'); }, true, 'That picture could not be read. Try another one.'],
    ['image/gif', image(10, 10), false, 'This computer could not prepare the picture.'],
  ] as const)('%s fails with its reason', async (type, decode, ctx, message) => {
    const { make } = fakes(() => 10, ctx);
    await expect(preparePicture(file(type), 'none', 1000, { decode, make })).rejects.toThrow(message);
  });
});

describe('file bytes as base64', () => {
  it('encodes in blocks, the same as in one go', async () => {
    const bytes = Uint8Array.from({ length: 100_000 }, (_, i) => (i * 7) % 256);
    const want = Buffer.from(bytes).toString('base64');
    expect(await fileToBase64(new Blob([bytes]))).toBe(want);
    expect(await fileToBase64(new Blob([]))).toBe('');
  });
});
