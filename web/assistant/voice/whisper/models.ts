// The speech model's files, read only from the interface's own resources (models/ beside the
// page, packed into the executable) and each checked against its SHA-256 before use: a missing
// or altered file means no on-device reading at all.

export const MODEL_ID = 'whisper-base.en';
export const MODEL_DIR = `models/${MODEL_ID}/`;

export type ModelFile = { path: string; sha256: string | null };

// The digests come with the files; a file whose digest is null is not part of this build.
export const MODEL_FILES: ReadonlyArray<ModelFile> = [
  { path: 'tokenizer.json', sha256: null },
  { path: 'tokenizer_config.json', sha256: null },
  { path: 'config.json', sha256: null },
  { path: 'preprocessor_config.json', sha256: null },
  { path: 'generation_config.json', sha256: null },
  { path: 'onnx/encoder_model_quantized.onnx', sha256: null },
  { path: 'onnx/decoder_model_merged_quantized.onnx', sha256: null },
];

export type ModelFetch = (url: string) => Promise<{ ok: boolean; headers: { get(name: string): string | null }; arrayBuffer(): Promise<ArrayBuffer> }>;
export type Digest = (bytes: ArrayBuffer) => Promise<string>;

export async function sha256Hex(bytes: ArrayBuffer): Promise<string> {
  const d = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(d, (b) => b.toString(16).padStart(2, '0')).join('');
}

/** The page's own address, so the files never come from anywhere else. */
export function ownBase(): string {
  return new URL('./', document.baseURI).href;
}

export class ModelUnavailable extends Error {}

/**
 * Every file of the list, checked; throws ModelUnavailable naming the first file that is
 * missing, not ours (a page served in place of a file) or altered.
 */
export async function loadModelFiles(files: ReadonlyArray<ModelFile> = MODEL_FILES, base: string = ownBase(),
  fetchFile: ModelFetch = (u) => fetch(u, { credentials: 'same-origin' }), digest: Digest = sha256Hex): Promise<Map<string, ArrayBuffer>> {
  const root = new URL(MODEL_DIR, base);
  const out = new Map<string, ArrayBuffer>();
  for (const f of files) {
    if (!f.sha256) throw new ModelUnavailable(`${f.path}: not in this build`);
    const url = new URL(f.path, root);
    if (url.origin !== root.origin) throw new ModelUnavailable(`${f.path}: outside the interface's files`);
    let res: Awaited<ReturnType<ModelFetch>>;
    try {
      res = await fetchFile(url.href);
    } catch {
      throw new ModelUnavailable(`${f.path}: missing`);
    }
    if (!res.ok || (res.headers.get('content-type') ?? '').includes('text/html')) throw new ModelUnavailable(`${f.path}: missing`);
    const bytes = await res.arrayBuffer();
    if ((await digest(bytes)).toLowerCase() !== f.sha256.toLowerCase()) throw new ModelUnavailable(`${f.path}: does not match its digest`);
    out.set(f.path, bytes);
  }
  return out;
}
