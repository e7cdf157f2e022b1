// Finds the English texts that the interface passes to the lookup, and checks the tables'
// placeholders, so that a text without its Hindi or Gujarati entry is caught before it ships.

export interface FoundText {
  text: string;
  line: number;
}

const CALL = /(?<![\w$])(translateWith|translate|markText|plural)\s*\(/g;

function skipSpace(src: string, i: number): number {
  for (;;) {
    while (i < src.length && /\s/.test(src[i])) i++;
    if (src.startsWith('//', i)) { while (i < src.length && src[i] !== '\n') i++; continue; }
    if (src.startsWith('/*', i)) { const e = src.indexOf('*/', i + 2); i = e < 0 ? src.length : e + 2; continue; }
    return i;
  }
}

const ESCAPES: Record<string, string> = { n: '\n', t: '\t', r: '\r', b: '\b', f: '\f', v: '\v', 0: '\0' };

/** Reads a string literal at i; null when there is none (or a template with a substitution). */
export function readLiteral(src: string, i: number): { value: string; end: number } | null {
  const quote = src[i];
  if (quote !== "'" && quote !== '"' && quote !== '`') return null;
  let out = '';
  for (let j = i + 1; j < src.length; j++) {
    const c = src[j];
    if (c === quote) return { value: out, end: j + 1 };
    if (quote === '`' && c === '$' && src[j + 1] === '{') return null;
    if (quote !== '`' && c === '\n') return null;
    if (c === '\\') {
      const n = src[++j];
      if (n === 'u') {
        const braced = src[j + 1] === '{';
        const hex = braced ? src.slice(j + 2, src.indexOf('}', j)) : src.slice(j + 1, j + 5);
        out += String.fromCodePoint(parseInt(hex, 16));
        j += braced ? hex.length + 2 : 4;
      } else if (n === 'x') {
        out += String.fromCharCode(parseInt(src.slice(j + 1, j + 3), 16));
        j += 2;
      } else if (n === '\n') {
        // a line continuation adds nothing
      } else {
        out += ESCAPES[n] ?? n;
      }
      continue;
    }
    out += c;
  }
  return null;
}

/** Every literal text passed first to translate/translateWith/markText, and the first two of plural. */
export function findTexts(src: string): FoundText[] {
  const found: FoundText[] = [];
  const lineAt = (i: number) => src.slice(0, i).split('\n').length;
  for (const m of src.matchAll(CALL)) {
    let i = skipSpace(src, (m.index ?? 0) + m[0].length);
    const first = readLiteral(src, i);
    if (!first) continue;
    found.push({ text: first.value, line: lineAt(i) });
    if (m[1] !== 'plural') continue;
    i = skipSpace(src, first.end);
    if (src[i] !== ',') continue;
    i = skipSpace(src, i + 1);
    const second = readLiteral(src, i);
    if (second) found.push({ text: second.value, line: lineAt(i) });
  }
  return found;
}

const POSITIONAL = /\{(\d+)\}/g;
const NAMED = /\{([A-Za-z_][A-Za-z_0-9]*(?::\d+)?)\}/g;

/**
 * What is wrong with one translation of a key: a {n} the key lacks, a named token lost, or a
 * {n} left out that the English does not fill with an English-only ending (such as "item{1}").
 */
export function placeholderFaults(key: string, text: string): string[] {
  const faults: string[] = [];
  const keyPos = new Set([...key.matchAll(POSITIONAL)].map((m) => m[0]));
  const textPos = new Set([...text.matchAll(POSITIONAL)].map((m) => m[0]));
  for (const p of textPos) if (!keyPos.has(p)) faults.push(`invents ${p}`);
  for (const p of keyPos) {
    if (textPos.has(p)) continue;
    const at = key.indexOf(p);
    const inflection = at > 0 && /[A-Za-z]/.test(key[at - 1]);
    if (!inflection) faults.push(`loses ${p}`);
  }
  for (const m of key.matchAll(NAMED)) if (!text.includes(m[0])) faults.push(`loses ${m[0]}`);
  return faults;
}
