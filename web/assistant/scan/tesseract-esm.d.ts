// The engine's ES module build carries the same API as the package's main entry.
declare module 'tesseract.js/dist/tesseract.esm.min.js' {
  import * as Tesseract from 'tesseract.js';
  const engine: typeof Tesseract;
  export default engine;
}
