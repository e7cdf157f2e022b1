// Translation lookup: the English text is its own key. Hindi and Gujarati tables load on first use.
export type LangCode = 'en' | 'hi' | 'gu';

export const LANG_KEY = 'morvanta.lang';
export const LANGUAGES: ReadonlyArray<{ code: LangCode; label: string }> = [
  { code: 'en', label: 'English' },
  { code: 'hi', label: 'हिन्दी' },
  { code: 'gu', label: 'ગુજરાતી' },
];

export const LIVE_DICT: { hi: Map<string, string>; gu: Map<string, string> } = { hi: new Map(), gu: new Map() };

function readLang(): LangCode {
  try {
    const v = localStorage.getItem(LANG_KEY);
    return v === 'hi' || v === 'gu' ? v : 'en';
  } catch {
    return 'en';
  }
}

let current: LangCode = readLang();
const listeners = new Set<() => void>();
const loads = new Map<LangCode, Promise<void>>();

export function getLang(): LangCode {
  return current;
}

export function translate(text: string, lang: LangCode = current): string {
  if (lang === 'en') return text;
  return LIVE_DICT[lang].get(text) ?? text;
}

// One pass over the translated text: a value that itself holds "{1}" is never expanded again.
export function fill(text: string, values: readonly unknown[]): string {
  return text.replace(/\{(\d+)\}/g, (whole, n: string) => {
    const i = Number(n);
    return i < values.length ? String(values[i]) : whole;
  });
}

export function translateWith(text: string, ...values: unknown[]): string {
  return fill(translate(text), values);
}

export function plural(one: string, other: string, count: number, ...values: unknown[]): string {
  return translateWith(count === 1 ? one : other, count, ...values);
}

/** Marks a static English text for translation when it is shown, not when it is defined. */
export function markText<T extends string>(text: T): T {
  return text;
}

export function onLangChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function loadDictionary(code: LangCode): Promise<void> {
  if (code === 'en') return Promise.resolve();
  const started = loads.get(code);
  if (started) return started;
  const p = import('./i18n-dicts').then(({ DICT }) => {
    const live = LIVE_DICT[code];
    for (const [k, v] of Object.entries(DICT[code])) live.set(k, v);
  });
  loads.set(code, p);
  return p;
}

export function setLang(code: LangCode): void {
  current = code;
  try { localStorage.setItem(LANG_KEY, code); } catch { /* storage full or blocked */ }
  if (typeof document !== 'undefined') document.documentElement.lang = code;
  for (const l of [...listeners]) l();
  loadDictionary(code).then(() => {
    if (current === code) for (const l of [...listeners]) l();
  }, () => { /* English stays on screen */ });
}
