import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Mod = typeof import('./translate');

// Each test gets a fresh copy of the lookup (its language, live tables and kept loads) and a
// stand-in dictionary module that counts how often it is really imported.
let imports = 0;
let failImport = false;
const FAKE = {
  hi: {
    'Save': 'सेव करें',
    'Line {0}: pick the unit': 'लाइन {0}: यूनिट चुनें',
    'Line {0}: "{1}" is listed twice': 'लाइन {0}: "{1}" दो बार लिखा है',
    'Not found': 'नहीं मिला',
    '{0} of {1} done': '{1} में से {0} पूरे',
    '{0} item{1}': '{0} आइटम',
  },
  gu: { 'Save': 'સેવ કરો' },
};

async function fresh(stored?: string): Promise<Mod> {
  vi.resetModules();
  imports = 0;
  failImport = false;
  vi.doMock('./i18n-dicts', () => {
    imports += 1;
    if (failImport) throw new Error('chunk failed to load');
    return { DICT: FAKE };
  });
  localStorage.clear();
  if (stored !== undefined) localStorage.setItem('morvanta.lang', stored);
  return import('./translate');
}

afterEach(() => {
  vi.doUnmock('./i18n-dicts');
  vi.restoreAllMocks();
});

describe('language at start', () => {
  it.each([
    ['hi', 'hi'], ['gu', 'gu'], ['en', 'en'], ['fr', 'en'], ['HI', 'en'], [undefined, 'en'],
  ])('stored %s → %s, and the page says so', async (stored, lang) => {
    document.documentElement.lang = 'xx';
    const t = await fresh(stored);
    expect(t.getLang()).toBe(lang);
    expect(document.documentElement.lang).toBe(lang);
  });

  it('falls back to English when storage throws', async () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => { throw new Error('denied'); });
    const t = await fresh();
    expect(t.getLang()).toBe('en');
  });
});

describe('translate, translateWith and plural', () => {
  let t: Mod;
  beforeEach(async () => { t = await fresh(); });

  it('fills numbered values once and leaves the rest as written', () => {
    expect(t.translateWith('{0} of {1} done', 3)).toBe('3 of {1} done');
    expect(t.translateWith('{0} and {1}', '{1}', 'x')).toBe('{1} and x');
    expect(t.translateWith('{SERIES}/{FY}/{N:5} for {party}: {0}', 7)).toBe('{SERIES}/{FY}/{N:5} for {party}: 7');
    expect(t.translateWith('{0}/{1}', null, undefined)).toBe('null/undefined');
    expect(t.translateWith('{10}{0}', 'a')).toBe('{10}a');
    expect(t.translateWith('cost {0}', '$&$1')).toBe('cost $&$1');
  });

  it('chooses the singular only for exactly one', () => {
    expect(t.plural('{0} item', '{0} items', 0)).toBe('0 items');
    expect(t.plural('{0} item', '{0} items', 1)).toBe('1 item');
    expect(t.plural('{0} item', '{0} items', 2)).toBe('2 items');
    expect(t.plural('{0} bill for {1}', '{0} bills for {1}', 1, 'Asha')).toBe('1 bill for Asha');
  });

  it('gives the English text for English, a missing key or an unloaded language', async () => {
    expect(t.translate('Save')).toBe('Save');
    expect(t.translate('Save', 'hi')).toBe('Save');
    await t.loadDictionary('hi');
    expect(t.translate('Save', 'hi')).toBe('सेव करें');
    expect(t.translate('Save', 'en')).toBe('Save');
    expect(t.translate('Nothing like this', 'hi')).toBe('Nothing like this');
    t.setLang('hi');
    expect(t.translateWith('Nothing like {0}', 'this')).toBe('Nothing like this');
    expect(t.translateWith('{0} of {1} done', 3, 5)).toBe('5 में से 3 पूरे');
    // the Hindi text leaves out the English plural ending: no stray "s", no braces left over
    expect(t.translateWith('{0} item{1}', 4, 's')).toBe('4 आइटम');
  });

  it('markText gives the text back untouched', () => {
    expect(t.markText('Save')).toBe('Save');
  });
});

describe('loading the dictionaries', () => {
  it('never imports the dictionary for English', async () => {
    const t = await fresh();
    await t.loadDictionary('en');
    t.setLang('en');
    await Promise.resolve();
    expect(imports).toBe(0);
  });

  it('imports once for gu, hi, gu and notifies twice per switch', async () => {
    const t = await fresh();
    const seen: string[] = [];
    t.onLangChange(() => seen.push(t.getLang()));
    t.setLang('gu');
    expect(seen).toEqual(['gu']);
    await t.loadDictionary('gu');
    expect(seen).toEqual(['gu', 'gu']);
    t.setLang('hi');
    await t.loadDictionary('hi');
    t.setLang('gu');
    await t.loadDictionary('gu');
    await Promise.resolve();
    expect(imports).toBe(1);
    expect(seen).toEqual(['gu', 'gu', 'hi', 'hi', 'gu', 'gu']);
    expect(t.translate('Save')).toBe('સેવ કરો');
    expect(localStorage.getItem('morvanta.lang')).toBe('gu');
    expect(document.documentElement.lang).toBe('gu');
  });

  it('setLang twice calls the listeners twice at once and once more after the load', async () => {
    const t = await fresh();
    const calls = vi.fn();
    t.onLangChange(calls);
    t.setLang('gu');
    t.setLang('gu');
    expect(calls).toHaveBeenCalledTimes(2);
    expect(t.loadDictionary('gu')).toBe(t.loadDictionary('gu'));
    await t.loadDictionary('gu');
    await Promise.resolve();
    expect(calls).toHaveBeenCalledTimes(3);
    expect(imports).toBe(1);
  });

  it('does not notify late for a language switched away before its load ended', async () => {
    const t = await fresh();
    const seen: string[] = [];
    t.onLangChange(() => seen.push(t.getLang()));
    t.setLang('hi');
    t.setLang('en');
    await t.loadDictionary('hi');
    await Promise.resolve();
    expect(seen).toEqual(['hi', 'en']);
  });

  it('a failed import leaves English for the rest of the run and is not retried', async () => {
    const t = await fresh();
    failImport = true;
    const calls = vi.fn();
    t.onLangChange(calls);
    t.setLang('hi');
    await expect(t.loadDictionary('hi')).rejects.toThrow();
    await Promise.resolve();
    expect(calls).toHaveBeenCalledTimes(1);
    expect(t.translate('Save')).toBe('Save');
    failImport = false;
    await expect(t.loadDictionary('hi')).rejects.toThrow();
    expect(imports).toBe(1);
  });

  it('ignores a storage that refuses the write', async () => {
    const t = await fresh();
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => { throw new Error('full'); });
    expect(() => t.setLang('gu')).not.toThrow();
    expect(t.getLang()).toBe('gu');
  });

  it('a removed listener is not called again', async () => {
    const t = await fresh();
    const calls = vi.fn();
    const off = t.onLangChange(calls);
    off();
    t.setLang('hi');
    expect(calls).not.toHaveBeenCalled();
  });
});

describe('messages from the cloud', () => {
  it('gives English messages back unchanged in English', async () => {
    const t = await fresh();
    const msg = 'Line 4: pick the unit; Part 2: give it a name';
    expect(t.translateServer(msg, t.translate, t.translateWith)).toBe(msg);
    expect(t.translateServer('  Something new  ', t.translate, t.translateWith)).toBe('  Something new  ');
    expect(t.translateServer('   ', t.translate, t.translateWith)).toBe('   ');
  });

  it('translates templates with their values, and only the parts it knows', async () => {
    const t = await fresh('hi');
    await t.loadDictionary('hi');
    const tr = (s: string) => t.translate(s);
    expect(t.translateServer('Line 12: pick the unit', tr, t.translateWith)).toBe('लाइन 12: यूनिट चुनें');
    expect(t.translateServer(' Line 12: pick the unit ', tr, t.translateWith)).toBe('लाइन 12: यूनिट चुनें');
    expect(t.translateServer('Line 12: pick the unit; Something new', tr, t.translateWith))
      .toBe('लाइन 12: यूनिट चुनें; Something new');
    expect(t.translateServer('Something new; Not found', tr, t.translateWith)).toBe('Something new; नहीं मिला');
    expect(t.translateServer('Line 3: "Cement; bags" is listed twice', tr, t.translateWith))
      .toBe('Line 3: "Cement; bags" is listed twice');
    expect(t.translateServer('Line 3: "Cement (OPC)" is listed twice', tr, t.translateWith))
      .toBe('लाइन 3: "Cement (OPC)" दो बार लिखा है');
    expect(t.translateServer('Not found', tr, t.translateWith)).toBe('नहीं मिला');
    expect(t.translateServer('Something new', tr, t.translateWith)).toBe('Something new');
  });

  it('tries the templates in their order and matches them whole', async () => {
    const t = await fresh();
    expect(t.SERVER_TEMPLATES).toHaveLength(68);
    expect(t.SERVER_TEMPLATES[0]).toBe('Project code {0} is already used');
    expect(t.SERVER_TEMPLATES[67]).toBe('An advance of {0} is more than the {1} earned this week');
    const seen: unknown[][] = [];
    const fill = (tpl: string, ...v: unknown[]) => { seen.push([tpl, ...v]); return 'X'; };
    // "Line {0}: pick the unit" comes before nothing else that matches this text
    expect(t.matchServerText('Line 7: pick the unit', (s) => s, fill)).toBe('X');
    expect(seen).toEqual([['Line {0}: pick the unit', '7']]);
    // regular-expression characters in a template are literal: "(" and "." and "%"
    expect(t.matchServerText('Row 2 (C-10): the unit is empty', (s) => s, fill)).toBe('X');
    expect(seen[1]).toEqual(['Row {0} ({1}): the unit is empty', '2', 'C-10']);
    expect(t.matchServerText('Line 7 pick the unit', (s) => s, fill)).toBeNull();
    expect(t.matchServerText('Line 7: pick the unit now', (s) => s, fill)).toBeNull();
    expect(t.matchServerText('Line : pick the unit', (s) => s, fill)).toBeNull();
    expect(t.matchServerText('Line 1\n2: pick the unit', (s) => s, fill)).toBeNull();
  });
});
