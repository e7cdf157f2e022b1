import { describe, expect, it } from 'vitest';
import { HOP, logMel, melBandOf, N_MELS, SAMPLE_RATE } from './features';
import { makeTokenizer } from './tokenizer';
import { loadModelFiles, ModelUnavailable, type ModelFetch, type ModelFile } from './models';

describe('logMel', () => {
  const frames = 40;
  const sine = (hz: number) => Float32Array.from({ length: frames * HOP }, (_, i) => 0.5 * Math.sin((2 * Math.PI * hz * i) / SAMPLE_RATE));
  const band = (mel: Float32Array, t: number) => {
    let best = 0;
    for (let m = 1; m < N_MELS; m++) if (mel[m * frames + t] > mel[best * frames + t]) best = m;
    return best;
  };

  it.each([440, 1000, 3000])('puts a %d Hz sine in its own mel band', (hz) => {
    const mel = logMel(sine(hz), frames);
    expect(mel.length).toBe(N_MELS * frames);
    expect(Math.abs(band(mel, 20) - melBandOf(hz))).toBeLessThanOrEqual(1);
    // scaled into the model's range: the loudest value is (max + 4) / 4, nothing is 8 decades below it
    const max = Math.max(...mel), min = Math.min(...mel);
    expect(max - min).toBeLessThanOrEqual(2 + 1e-6);
  });

  it('reads silence as the flat floor and pads a short input', () => {
    const mel = logMel(new Float32Array(10), frames);
    expect(new Set(Array.from(mel, (v) => v.toFixed(4)))).toEqual(new Set([((-10 + 4) / 4).toFixed(4)]));
  });
});

describe('tokenizer decode', () => {
  // Byte-level spelling: "Ġ" is a leading space; "à¤¦" and "à¥ĭ" are the UTF-8 bytes of "दो".
  const tok = makeTokenizer({
    model: { vocab: { 'Ġadd': 0, 'Ġtwo': 1, 'Ġpackets': 2, 'Ġà¤¦': 3, 'à¥ĭ': 4, '!': 5 } },
    added_tokens: [
      { id: 50256, content: '<|endoftext|>', special: true },
      { id: 50257, content: '<|startoftranscript|>', special: true },
      { id: 50362, content: '<|notimestamps|>', special: true },
    ],
  });

  it.each([
    [[50257, 50362, 0, 1, 2, 5, 50256], 'add two packets!'],
    [[3, 4], 'दो'],
    [[0, 999, 1], 'add two'],
    [[], ''],
  ])('%j → %j', (ids, text) => expect(tok.decode(ids)).toBe(text));

  it('finds the special tokens by name', () => expect(tok.idOf('<|notimestamps|>')).toBe(50362));
});

describe('loadModelFiles', () => {
  const bytes = new TextEncoder().encode('{}').buffer as ArrayBuffer;
  const list: ModelFile[] = [{ path: 'config.json', sha256: 'aa' }, { path: 'onnx/encoder_model_quantized.onnx', sha256: 'bb' }];
  const served = (files: Record<string, { type?: string; ok?: boolean }>): { fetch: ModelFetch; asked: string[] } => {
    const asked: string[] = [];
    return {
      asked,
      fetch: async (url) => {
        asked.push(url);
        const f = Object.entries(files).find(([p]) => url.endsWith(`/models/whisper-base.en/${p}`))?.[1];
        return { ok: f?.ok ?? Boolean(f), headers: { get: () => f?.type ?? 'application/octet-stream' }, arrayBuffer: async () => bytes };
      },
    };
  };
  const digestBy = (map: Record<string, string>) => async (b: ArrayBuffer) => map[new TextDecoder().decode(b)] ?? 'ff';

  it('reads every file from our own folder when each digest matches', async () => {
    const s = served({ 'config.json': {}, 'onnx/encoder_model_quantized.onnx': {} });
    let n = 0;
    const files = await loadModelFiles(list, 'palvento://app/', s.fetch, async () => (n++ === 0 ? 'AA' : 'bb'));
    expect([...files.keys()]).toEqual(['config.json', 'onnx/encoder_model_quantized.onnx']);
    expect(s.asked).toEqual(['palvento://app/models/whisper-base.en/config.json', 'palvento://app/models/whisper-base.en/onnx/encoder_model_quantized.onnx']);
  });

  it.each<[string, Record<string, { type?: string; ok?: boolean }>, ModelFile[]]>([
    ['a missing file', { 'config.json': {} }, list],
    ['a page served in place of a file', { 'config.json': {}, 'onnx/encoder_model_quantized.onnx': { type: 'text/html; charset=utf-8' } }, list],
    ['a file that does not match its digest', { 'config.json': {}, 'onnx/encoder_model_quantized.onnx': {} }, [list[0], { ...list[1], sha256: 'cc' }]],
    ['a file without a digest in this build', { 'config.json': {} }, [{ path: 'config.json', sha256: null }]],
    ['a path that leaves our folder', {}, [{ path: 'https://elsewhere.example/x.onnx', sha256: 'aa' }]],
  ])('refuses %s', async (_, files, want) => {
    const s = served(files);
    await expect(loadModelFiles(want, 'http://127.0.0.1:4173/', s.fetch, digestBy({ '{}': 'aa' }).bind(null))).rejects.toBeInstanceOf(ModelUnavailable);
    expect(s.asked.every((u) => u.startsWith('http://127.0.0.1:4173/models/'))).toBe(true);
  });
});
