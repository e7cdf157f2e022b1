// Translation lookup: the English text is its own key. Hindi and Gujarati tables load on first use,
// as a chunk of their own, so an English user never fetches them.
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

function setPageLang(code: LangCode): void {
  try {
    if (typeof document !== 'undefined' && document.documentElement) document.documentElement.lang = code;
  } catch { /* no document: nothing to mark */ }
}

let current: LangCode = readLang();
setPageLang(current);
const listeners = new Set<() => void>();
const loads = new Map<LangCode, Promise<void>>();

export function getLang(): LangCode {
  return current;
}

export function translate(text: string, lang: LangCode = current): string {
  if (lang === 'en') return text;
  return LIVE_DICT[lang]?.get(text) ?? text;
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
  return () => { listeners.delete(listener); };
}

function notify(): void {
  for (const l of [...listeners]) {
    try { l(); } catch { /* one broken listener must not stop the others */ }
  }
}

export function loadDictionary(code: LangCode): Promise<void> {
  if (code !== 'hi' && code !== 'gu') return Promise.resolve();
  const started = loads.get(code);
  if (started) return started;
  // A failed import stays failed for the rest of the run: the kept promise is never retried.
  const p = import('./i18n-dicts').then(({ DICT }) => {
    const live = LIVE_DICT[code];
    for (const [k, v] of Object.entries(DICT[code])) live.set(k, v);
  });
  loads.set(code, p);
  return p;
}

// Counts language switches, so that only the latest switch redraws once its texts arrive.
let switches = 0;

export function setLang(code: LangCode): void {
  current = code;
  const mine = ++switches;
  try { localStorage.setItem(LANG_KEY, code); } catch { /* storage full or blocked */ }
  setPageLang(code);
  notify();
  if (code === 'en') return;
  loadDictionary(code).then(() => {
    if (mine === switches) notify();
  }, () => { /* English stays on screen */ });
}

// The cloud's English messages that carry values, in the order they are tried. Each is also a
// dictionary key; a message that matches one comes back translated with its values put back in.
export const SERVER_TEMPLATES: readonly string[] = [
  'Project code {0} is already used',
  'Line {0}: that is not a state code',
  'Line {0}: the contract quantity must be more than 0',
  'Line {0}: the rate must be more than ₹0',
  'Line {0}: this BOQ line is listed twice',
  'Line {0}: this BOQ line is not in this project',
  'Line {0} repeats line {1}: the same work, unit and rate are listed twice',
  'Line {0}: "{1}" is already billed - its rate and service cannot change (add a new line for the new rate)',
  'Line {0}: "{1}" is already billed - its site state cannot change (add a new line for the other state)',
  'Line {0}: "{1}" is already billed - its unit ({2}) cannot change (add a new line for the new unit)',
  'Line {0}: the contract quantity cannot be less than the {1} already billed',
  '"{0}" is on an RA bill and cannot be left out of the bill of quantities',
  "Line {0}: not a line of this project's bill of quantities",
  'Line {0}: "{1}" is listed twice',
  'Line {0} ({1}): this line is switched off in the bill of quantities',
  "This measurement has lines for {0} states ({1}). Each state is billed on its own RA bill: measure one state's lines on this bill and the rest on the next",
  'Only {0} of the mobilisation advance is left to recover',
  'The advance recovered cannot be more than this bill after retention ({0})',
  'This RA bill comes to {0} before GST, more than one bill can hold ({1}). Measure part of it on this bill and the rest on the next RA bill',
  'Only {0} of retention is held: the release cannot be more',
  'Only {0} of retention is held on that RA bill: the release cannot be more',
  'Stage {0}: the work done must be between 1% and 99.99% of the contract value',
  'Stage {0}: retention can be up to 20%',
  'Stage {0}: each stage must end after the one before it',
  'The bill of quantities comes to {0} more than the contract value',
  'This lot is settled in patti {0}: cancel that patti first, then its sales, then the lot',
  'That rate per {0} is more than the most one sale can carry',
  'This produce is counted in {0}, not by weight: type the rate per {0}',
  '{0} per {1} does not come to a whole number of paise per {2}. Type the rate in whole rupees, or per {2}.',
  '{0} bags at {1} a bag do not come to a whole number of paise per {2} for this weight. Type the rate per {2} or per quintal instead.',
  'Only {0} of market fee is still owed to the APMC',
  '{0} (HSN {1}) is not farm produce: pick the produce the farmer brought',
  'Only {0} of his earlier balance is still to pay',
  'At most {0} photos are kept for one project',
  'Tender {0} of {1} is already in the register',
  'Row {0}: the code is empty',
  'Row {0}: the code {1} is listed twice',
  'Row {0} ({1}): the description is empty',
  'Row {0} ({1}): the unit is empty',
  'Row {0} ({1}): the rate must be more than 0',
  "Row {0}: not a line of this project's bill of quantities",
  'Row {0}: "{1}" is switched off in the bill of quantities',
  'Row {0}: say where this was measured',
  '"{0}" is no longer in the bill of quantities',
  '"{0}" would be left with no quantity: use "leave out" in the bill of quantities instead',
  '"{0}": the new quantity {1} is less than the {2} already measured on RA bills',
  'Line {0}: "{1}" came from a variation order - its quantity, rate and unit change only by another variation order',
  'Line {0}: type a quantity (it cannot be 0)',
  'Line {0}: an extra item has a quantity of more than 0',
  'Line {0}: say what the extra item is',
  'Line {0}: pick the unit',
  'Line {0}: pick the line of the bill of quantities the change is on',
  'Line {0}: "{1}" is switched off',
  'Part {0}: give it a name',
  'Part {0}: "{1}" is listed twice',
  'Part {0}: the share must be between 0 and 100%',
  'Part {0}: the base index must be more than 0',
  'Part {0}: the base rate must be more than 0',
  'The fixed part and the shares must add up to 100% (they add up to {0}%)',
  "Type today's index for \"{0}\"",
  'Type the quantity of "{0}" used on this bill',
  "Type today's rate for \"{0}\"",
  '{0}: overtime is at most {1} hours a day',
  '{0}: overtime needs a day worked',
  '{0} is already marked {1} day at another project on this day',
  "{0}'s {1} is already on a wage sheet and cannot be changed",
  '{0} is switched off: switch the worker on to mark a day',
  'An advance of {0} is more than the {1} earned this week',
];

// A value is the shortest run of at least one character that holds no line break and no "; ",
// so a message of several parts joined by "; " is never swallowed by one value.
const VALUE = '((?:(?!; ).)+?)';
const compiled: Array<RegExp | undefined> = [];

function patternOf(i: number): RegExp {
  let re = compiled[i];
  if (!re) {
    const source = SERVER_TEMPLATES[i]
      .split(/\{\d+\}/)
      .map((piece) => piece.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'))
      .join(VALUE);
    re = new RegExp(`^${source}$`);
    compiled[i] = re;
  }
  return re;
}

type Translate = (text: string) => string;
type Fill = (text: string, ...values: unknown[]) => string;

/** One message of the cloud: an exact dictionary hit, else the first template that matches it whole. */
export function matchServerText(part: string, tr: Translate = translate, fillIn: Fill = translateWith): string | null {
  const exact = tr(part);
  if (exact !== part) return exact;
  for (let i = 0; i < SERVER_TEMPLATES.length; i++) {
    const m = patternOf(i).exec(part);
    if (m) return fillIn(SERVER_TEMPLATES[i], ...m.slice(1));
  }
  return null;
}

/** Translates an error message from the cloud; parts joined by "; " are translated one by one. */
export function translateServer(text: string, tr: Translate = translate, fillIn: Fill = translateWith): string {
  const trimmed = text.trim();
  if (!trimmed) return text;
  const whole = matchServerText(trimmed, tr, fillIn);
  if (whole !== null) return whole;
  if (trimmed.includes('; ')) {
    let hit = false;
    const parts = trimmed.split('; ').map((p) => {
      const r = matchServerText(p, tr, fillIn);
      if (r === null) return p;
      hit = true;
      return r;
    });
    if (hit) return parts.join('; ');
  }
  return text;
}
