// The English recognizer on the WebAssembly runtime: encoder once per piece, then the merged
// decoder token by token (greedy), reusing its key/value cache between steps.
import * as ort from 'onnxruntime-web/wasm';
// The runtime's WebAssembly, copied into the build by Vite: served from our own files only.
import wasmUrl from 'onnxruntime-web/ort-wasm-simd-threaded.wasm?url';
import { logMel, N_FRAMES, N_MELS } from './features';
import { makeTokenizer, type Tokenizer, type TokenizerFile } from './tokenizer';
import { loadModelFiles } from './models';

const MAX_TOKENS = 224;

export type Recognizer = { hear: (samples: Float32Array) => Promise<string> };

type Shape = { layers: number; heads: number; headDim: number };
type Generation = { decoder_start_token_id?: number; eos_token_id?: number; no_timestamps_token_id?: number; forced_decoder_ids?: Array<[number, number | null]> };

function json<T>(bytes: ArrayBuffer | undefined): T {
  return JSON.parse(new TextDecoder().decode(bytes ?? new ArrayBuffer(0))) as T;
}

function promptOf(gen: Generation, tok: Tokenizer): { prompt: number[]; eos: number } {
  const start = gen.decoder_start_token_id ?? tok.idOf('<|startoftranscript|>') ?? 50257;
  const eos = gen.eos_token_id ?? tok.idOf('<|endoftext|>') ?? 50256;
  const forced = (gen.forced_decoder_ids ?? []).slice().sort((a, b) => a[0] - b[0]).map((f) => f[1]).filter((v): v is number => typeof v === 'number');
  const noTs = gen.no_timestamps_token_id ?? tok.idOf('<|notimestamps|>');
  const prompt = [start, ...forced];
  if (noTs !== undefined && !prompt.includes(noTs)) prompt.push(noTs);
  return { prompt, eos };
}

export async function createRecognizer(): Promise<Recognizer> {
  ort.env.wasm.wasmPaths = { wasm: new URL(wasmUrl, document.baseURI).href };
  ort.env.wasm.numThreads = 1;
  ort.env.wasm.proxy = false;
  const files = await loadModelFiles();
  const tok = makeTokenizer(json<TokenizerFile>(files.get('tokenizer.json')));
  const cfg = json<{ decoder_layers?: number; decoder_attention_heads?: number; d_model?: number }>(files.get('config.json'));
  const shape: Shape = { layers: cfg.decoder_layers ?? 6, heads: cfg.decoder_attention_heads ?? 8, headDim: (cfg.d_model ?? 512) / (cfg.decoder_attention_heads ?? 8) };
  const { prompt, eos } = promptOf(json<Generation>(files.get('generation_config.json')), tok);
  const opts: ort.InferenceSession.SessionOptions = { executionProviders: ['wasm'] };
  const encoder = await ort.InferenceSession.create(new Uint8Array(files.get('onnx/encoder_model_quantized.onnx')!), opts);
  const decoder = await ort.InferenceSession.create(new Uint8Array(files.get('onnx/decoder_model_merged_quantized.onnx')!), opts);

  const emptyPast = () => {
    const feeds: Record<string, ort.Tensor> = {};
    for (let i = 0; i < shape.layers; i++) for (const part of ['decoder', 'encoder']) for (const kv of ['key', 'value']) {
      feeds[`past_key_values.${i}.${part}.${kv}`] = new ort.Tensor('float32', new Float32Array(0), [1, shape.heads, 0, shape.headDim]);
    }
    return feeds;
  };

  return {
    async hear(samples) {
      const features = new ort.Tensor('float32', logMel(samples), [1, N_MELS, N_FRAMES]);
      const enc = await encoder.run({ [encoder.inputNames[0]]: features });
      const hidden = enc[encoder.outputNames[0]];
      let past = emptyPast();
      let input = prompt.slice();
      const out: number[] = [];
      for (let step = 0; step < MAX_TOKENS; step++) {
        const feeds: Record<string, ort.Tensor> = {
          input_ids: new ort.Tensor('int64', BigInt64Array.from(input, (v) => BigInt(v)), [1, input.length]),
          encoder_hidden_states: hidden,
          use_cache_branch: new ort.Tensor('bool', [step > 0], [1]),
          ...past,
        };
        const r = await decoder.run(feeds);
        const logits = r.logits;
        const [, seq, vocab] = logits.dims;
        const data = logits.data as Float32Array;
        let best = 0, bestV = -Infinity;
        for (let v = 0, o = (seq - 1) * vocab; v < vocab; v++) if (data[o + v] > bestV) { bestV = data[o + v]; best = v; }
        if (best === eos) break;
        out.push(best);
        const next: Record<string, ort.Tensor> = {};
        for (let i = 0; i < shape.layers; i++) for (const kv of ['key', 'value']) {
          next[`past_key_values.${i}.decoder.${kv}`] = r[`present.${i}.decoder.${kv}`];
          // The cross-attention cache is made on the first step and stays as it is.
          next[`past_key_values.${i}.encoder.${kv}`] = step === 0 ? r[`present.${i}.encoder.${kv}`] : past[`past_key_values.${i}.encoder.${kv}`];
        }
        past = next;
        input = [best];
      }
      return tok.decode(out);
    },
  };
}
