// The bundled WebAssembly barcode reader, for web views without BarcodeDetector. Its .wasm file
// is part of the interface's own files; the reader is told where it is so that it never looks
// for it anywhere else.
import { prepareZXingModule, readBarcodes, type ReadInputBarcodeFormat } from 'zxing-wasm/reader';
import wasmUrl from 'zxing-wasm/reader/zxing_reader.wasm?url';
import type { CodeDetector } from './detectorTypes';

export const READER_FORMATS: ReadInputBarcodeFormat[] = ['EAN13', 'EAN8', 'UPCA', 'UPCE', 'Code128', 'Code39', 'Code93', 'ITF', 'QRCode', 'DataMatrix'];

let ready: Promise<unknown> | null = null;

function load(): Promise<unknown> {
  if (!ready) {
    ready = Promise.resolve(
      prepareZXingModule({
        overrides: { locateFile: (path: string, prefix: string) => (path.endsWith('.wasm') ? new URL(wasmUrl, document.baseURI).href : prefix + path) },
        fireImmediately: true,
      }),
    );
    ready.catch(() => {
      ready = null;
    });
  }
  return ready;
}

/** The codes in one picture (the reader must be loaded). */
export async function decodeImage(image: ImageData): Promise<{ rawValue: string }[]> {
  const found = await readBarcodes(image, { formats: READER_FORMATS, tryHarder: true, maxNumberOfSymbols: 4 });
  return found.filter((r) => r.isValid).map((r) => ({ rawValue: r.text }));
}

export async function wasmDetector(): Promise<CodeDetector> {
  await load();
  const canvas = document.createElement('canvas');
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  if (!ctx) throw new Error('no canvas');
  return {
    async detect(frame: HTMLVideoElement) {
      const w = frame.videoWidth;
      const h = frame.videoHeight;
      if (!w || !h) return [];
      canvas.width = w;
      canvas.height = h;
      ctx.drawImage(frame, 0, 0, w, h);
      return decodeImage(ctx.getImageData(0, 0, w, h));
    },
  };
}
