// Turning the recognizer's token ids back into text: the byte-level vocabulary of tokenizer.json,
// with the special tokens (start, end, timestamps and the like) left out.

export type TokenizerFile = {
  model?: { vocab?: Record<string, number> };
  added_tokens?: Array<{ id: number; content: string; special?: boolean }>;
};

// Each byte is spelt as a printable character in the vocabulary; this undoes that.
function byteOfChar(): Map<string, number> {
  const keep: number[] = [];
  for (let b = 33; b <= 126; b++) keep.push(b);
  for (let b = 161; b <= 172; b++) keep.push(b);
  for (let b = 174; b <= 255; b++) keep.push(b);
  const map = new Map<string, number>();
  for (const b of keep) map.set(String.fromCharCode(b), b);
  let extra = 0;
  for (let b = 0; b < 256; b++) if (!keep.includes(b)) map.set(String.fromCharCode(256 + extra++), b);
  return map;
}

export type Tokenizer = { decode: (ids: ReadonlyArray<number>) => string; idOf: (token: string) => number | undefined };

export function makeTokenizer(file: TokenizerFile): Tokenizer {
  const byId = new Map<number, string>();
  const ids = new Map<string, number>();
  for (const [tok, id] of Object.entries(file.model?.vocab ?? {})) { byId.set(id, tok); ids.set(tok, id); }
  const special = new Set<number>();
  for (const t of file.added_tokens ?? []) {
    ids.set(t.content, t.id);
    if (t.special !== false || /^<\|.*\|>$/.test(t.content)) special.add(t.id);
    else byId.set(t.id, t.content);
  }
  const bytes = byteOfChar();
  const utf8 = new TextDecoder('utf-8', { fatal: false });
  return {
    idOf: (token) => ids.get(token),
    decode(list) {
      const out: number[] = [];
      for (const id of list) {
        if (special.has(id)) continue;
        const tok = byId.get(id);
        if (tok === undefined) continue;
        for (const ch of tok) {
          const b = bytes.get(ch);
          if (b !== undefined) out.push(b);
        }
      }
      return utf8.decode(new Uint8Array(out)).trim();
    },
  };
}
