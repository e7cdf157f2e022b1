// The on-device reader's files, shipped with the interface so nothing is fetched from outside:
// the engine's worker, its LSTM-only cores and the English, Hindi and Gujarati trained data
// (Debian's tesseract-ocr-* packages), the data gzip-compressed as the worker expects it.
import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { gzipSync } from 'node:zlib';

const require = createRequire(import.meta.url);
export const TESSDATA = process.env.TESSDATA_DIR || '/usr/share/tesseract-ocr/5/tessdata';
export const OCR_LANGS = ['eng', 'hin', 'guj'];
const CORES = ['tesseract-core-lstm.wasm.js', 'tesseract-core-simd-lstm.wasm.js', 'tesseract-core-relaxedsimd-lstm.wasm.js'];

/** [file name under the build folder, bytes] for every OCR file. */
export function ocrFiles() {
  const worker = require.resolve('tesseract.js/dist/worker.min.js');
  const core = dirname(require.resolve('tesseract.js-core/package.json'));
  const out = [['ocr/worker.min.js', readFileSync(worker)]];
  for (const c of CORES) out.push([`ocr/core/${c}`, readFileSync(join(core, c))]);
  for (const lang of OCR_LANGS) {
    const file = join(TESSDATA, `${lang}.traineddata`);
    if (!existsSync(file)) {
      const msg = `ocr-files: ${file} is missing (scripts/setup.sh installs tesseract-ocr-${lang})`;
      if (process.env.CI === 'true') throw new Error(msg);
      console.warn(msg);
      continue;
    }
    out.push([`ocr/lang/${lang}.traineddata.gz`, gzipSync(readFileSync(file), { level: 9 })]);
  }
  return out;
}

/** Vite plugin: the files as build assets, and served the same way by the dev server. */
export function ocrFilesPlugin() {
  let cache = null;
  const files = () => (cache ??= new Map(ocrFiles()));
  return {
    name: 'ocr-files',
    generateBundle() {
      for (const [fileName, source] of files()) this.emitFile({ type: 'asset', fileName, source });
    },
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const path = (req.url ?? '').split('?')[0].replace(/^\//, '');
        const body = path.startsWith('ocr/') ? files().get(path) : undefined;
        if (!body) return next();
        res.setHeader('Content-Type', path.endsWith('.js') ? 'text/javascript' : 'application/octet-stream');
        res.end(body);
      });
    },
  };
}
