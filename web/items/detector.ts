// Our own barcode-detector seam: the web view's BarcodeDetector where it has one, otherwise the
// bundled WebAssembly reader, whose files are served with the interface (never fetched from the
// network). Where neither can work, there is no scan button.
import { SCAN_FORMATS } from './codes';
import type { CodeDetector, DetectedCode } from './detectorTypes';

interface NativeDetectorClass {
  new (options?: { formats?: string[] }): { detect(src: unknown): Promise<{ rawValue: string }[]> };
  getSupportedFormats?: () => Promise<string[]>;
}

function nativeClass(): NativeDetectorClass | null {
  const c = (globalThis as { BarcodeDetector?: unknown }).BarcodeDetector;
  return typeof c === 'function' ? (c as NativeDetectorClass) : null;
}

export function hasCamera(): boolean {
  return typeof navigator !== 'undefined' && typeof navigator.mediaDevices?.getUserMedia === 'function';
}

export function hasWasmReader(): boolean {
  return typeof WebAssembly === 'object' && typeof WebAssembly.instantiate === 'function' && typeof document !== 'undefined';
}

/** Whether the scan button is shown: a camera and some way to read codes from it. */
export function canScan(): boolean {
  return hasCamera() && (nativeClass() !== null || hasWasmReader());
}

async function nativeDetector(C: NativeDetectorClass): Promise<CodeDetector> {
  let formats = [...SCAN_FORMATS];
  try {
    const supported = await C.getSupportedFormats?.();
    if (supported?.length) formats = formats.filter((f) => supported.includes(f));
  } catch {
    /* keep the full list */
  }
  const d = new C({ formats });
  return { detect: (frame) => d.detect(frame) };
}

/** The detector for this web view; the WebAssembly reader loads on first use only. */
export async function createDetector(): Promise<CodeDetector | null> {
  const C = nativeClass();
  if (C) {
    try {
      return await nativeDetector(C);
    } catch {
      /* fall through to the bundled reader */
    }
  }
  if (!hasWasmReader()) return null;
  try {
    const { wasmDetector } = await import('./wasmDetector');
    return await wasmDetector();
  } catch {
    return null;
  }
}
