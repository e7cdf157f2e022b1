// Reading a picture on this computer: the engine runs in a worker of its own, started for this one
// reading and always ended after it. Its files come from the interface's own resources (/ocr), never
// from outside; this module and the engine load only when a picture is to be read.
import { clearGrain } from './grain';
import { readingFromWords, type OcrReading, type WordBox } from './ocrLayout';

type Bbox = { x0: number; y0: number; x1: number; y1: number };
type EngineWord = { text: string; confidence: number; bbox: Bbox };
type EngineBlock = { paragraphs?: Array<{ lines?: Array<{ words?: EngineWord[] }> }> };

/** The engine's files, as addresses on the page's own origin. */
export function ocrPaths(base: string = globalThis.location?.href ?? 'http://127.0.0.1/'): { workerPath: string; corePath: string; langPath: string } {
  const at = (p: string) => new URL(p, base).href;
  return { workerPath: at('/ocr/worker.min.js'), corePath: at('/ocr/core'), langPath: at('/ocr/lang') };
}

export function wordsOfBlocks(blocks: readonly EngineBlock[] | null | undefined): WordBox[] {
  const out: WordBox[] = [];
  for (const b of blocks ?? []) for (const p of b.paragraphs ?? []) for (const l of p.lines ?? []) for (const w of l.words ?? []) {
    out.push({ text: w.text, x: w.bbox.x0, y: w.bbox.y0, w: w.bbox.x1 - w.bbox.x0, h: w.bbox.y1 - w.bbox.y0, confidence: w.confidence });
  }
  return out;
}

/** What the engine reads: the picture decoded, its paper's grain made white, as a lossless PNG, with
 * its width; the file as it is (width unknown) when it cannot be decoded here. */
async function enginePicture(file: Blob): Promise<{ image: Blob; width: number | null }> {
  let bmp: ImageBitmap;
  try { bmp = await createImageBitmap(file); } catch { return { image: file, width: null }; }
  const width = bmp.width;
  try {
    const c = document.createElement('canvas');
    c.width = width; c.height = bmp.height;
    const g = c.getContext('2d', { willReadFrequently: true });
    if (!g) return { image: file, width };
    g.drawImage(bmp, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height);
    if (clearGrain(px.data) === null) return { image: file, width };
    g.putImageData(px, 0, 0);
    const png = await new Promise<Blob | null>((r) => c.toBlob(r, 'image/png'));
    return { image: png ?? file, width };
  } catch {
    return { image: file, width };
  } finally {
    bmp.close();
  }
}

export async function readPicture(file: Blob, languages: readonly string[]): Promise<OcrReading> {
  // Made ready while the engine starts; it never fails (the file as it is, at worst).
  const ready = enginePicture(file);
  // The engine's own ES module build: the package's CommonJS entry would pull interop helpers into
  // the runtime every chunk shares.
  const engine = (await import('tesseract.js/dist/tesseract.esm.min.js')).default;
  const worker = await engine.createWorker([...languages], engine.OEM.LSTM_ONLY, {
    ...ocrPaths(), workerBlobURL: false, gzip: true, cacheMethod: 'none',
  });
  try {
    const picture = await ready;
    const { data } = await worker.recognize(picture.image, {}, { blocks: true, text: false });
    const words = wordsOfBlocks(data.blocks as EngineBlock[] | null);
    const width = picture.width ?? Math.max(0, ...words.map((w) => w.x + w.w));
    return readingFromWords(words, width);
  } finally {
    await worker.terminate().catch(() => undefined);
  }
}
