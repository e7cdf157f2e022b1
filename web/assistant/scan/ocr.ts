// Reading a picture on this computer: the engine runs in a worker of its own, started for this one
// reading and always ended after it. Its files come from the interface's own resources (/ocr), never
// from outside; this module and the engine load only when a picture is to be read.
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

async function bitmapWidth(file: Blob): Promise<number | null> {
  try {
    const bmp = await createImageBitmap(file);
    const w = bmp.width;
    bmp.close();
    return w;
  } catch { return null; }
}

export async function readPicture(file: Blob, languages: readonly string[]): Promise<OcrReading> {
  // The engine's own ES module build: the package's CommonJS entry would pull interop helpers into
  // the runtime every chunk shares.
  const engine = (await import('tesseract.js/dist/tesseract.esm.min.js')).default;
  const worker = await engine.createWorker([...languages], engine.OEM.LSTM_ONLY, {
    ...ocrPaths(), workerBlobURL: false, gzip: true, cacheMethod: 'none',
  });
  try {
    const { data } = await worker.recognize(file, {}, { blocks: true, text: false });
    const words = wordsOfBlocks(data.blocks as EngineBlock[] | null);
    const width = (await bitmapWidth(file)) ?? Math.max(0, ...words.map((w) => w.x + w.w));
    return readingFromWords(words, width);
  } finally {
    await worker.terminate().catch(() => undefined);
  }
}
