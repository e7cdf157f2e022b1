import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, expect, it } from 'vitest';
import { DICT } from './i18n-dicts';
import { findTexts, placeholderFaults, readLiteral } from './coverage';

const ROOT = join(__dirname, '..', '..');
const WEB = join(ROOT, 'web');

function sources(dir: string, out: string[] = []): string[] {
  for (const name of readdirSync(dir)) {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) {
      if (name === 'node_modules' || name === 'public' || p === join(WEB, 'i18n', 'tables')) continue;
      sources(p, out);
    } else if (/\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) && !name.endsWith('.d.ts') && !/\.testkit\.tsx?$/.test(name)) {
      out.push(p);
    }
  }
  return out;
}

describe('finding the texts', () => {
  it('reads literals of every quote kind, and the first two of plural', () => {
    const src = [
      "translate('Save')",
      'translateWith("Line {0}: \\"{1}\\"", a, b)',
      'markText(`Rate board`)',
      "plural('{0} item', \"{0} items\", n)",
      "x.translate( /* why */ 'Close' , 'hi')",
      'translate(text)',
      'translate(`Due ${day}`)',
      "mytranslate('Not this')",
      "translate('It\\'s \\u20b9{0}')",
    ].join('\n');
    expect(findTexts(src)).toEqual([
      { text: 'Save', line: 1 },
      { text: 'Line {0}: "{1}"', line: 2 },
      { text: 'Rate board', line: 3 },
      { text: '{0} item', line: 4 },
      { text: '{0} items', line: 4 },
      { text: 'Close', line: 5 },
      { text: "It's ₹{0}", line: 9 },
    ]);
    expect(readLiteral('"open', 0)).toBeNull();
  });

  it('checks placeholders: none invented, named tokens kept, English-only endings may go', () => {
    expect(placeholderFaults('{0} of {1} done', '{1} में से {0} पूरे')).toEqual([]);
    expect(placeholderFaults('{0} item{1}', '{0} आइटम')).toEqual([]);
    expect(placeholderFaults('{0} of {1} done', '{0} पूरे')).toEqual(['loses {1}']);
    expect(placeholderFaults('Saved', 'सेव {0}')).toEqual(['invents {0}']);
    expect(placeholderFaults('Use {SERIES}/{FY}/{N:5}', 'उपयोग {SERIES}/{N:5}')).toEqual(['loses {FY}']);
  });
});

describe('the dictionaries', () => {
  const tables = import.meta.glob<{ default: { hi: Record<string, string>; gu: Record<string, string> } }>(
    './tables/*.ts', { eager: true });

  it('every table has its Hindi and Gujarati twins key for key', () => {
    const faults: string[] = [];
    for (const [name, mod] of Object.entries(tables)) {
      const { hi, gu } = mod.default;
      for (const k of Object.keys(hi)) if (!(k in gu)) faults.push(`${name}: "${k}" has no Gujarati text`);
      for (const k of Object.keys(gu)) if (!(k in hi)) faults.push(`${name}: "${k}" has no Hindi text`);
      for (const [lang, t] of [['hi', hi], ['gu', gu]] as const) {
        for (const [k, v] of Object.entries(t)) {
          if (typeof v !== 'string' || !v.trim()) faults.push(`${name} ${lang}: "${k}" is empty`);
          else for (const f of placeholderFaults(k, v)) faults.push(`${name} ${lang}: "${k}" ${f}`);
        }
      }
    }
    expect(faults).toEqual([]);
  });

  it('core terms win over every other table, and both languages hold the same keys', () => {
    const core = tables['./tables/core.ts'].default;
    for (const lang of ['hi', 'gu'] as const) {
      for (const [k, v] of Object.entries(core[lang])) expect(DICT[lang][k], k).toBe(v);
    }
    expect(Object.keys(DICT.hi).sort()).toEqual(Object.keys(DICT.gu).sort());
  });

  it('every interface text has a Hindi and a Gujarati entry', () => {
    const missing: string[] = [];
    for (const file of sources(WEB)) {
      for (const { text, line } of findTexts(readFileSync(file, 'utf8'))) {
        const langs = (['hi', 'gu'] as const).filter((l) => !(text in DICT[l]));
        if (langs.length) missing.push(`${relative(ROOT, file)}:${line} "${text}" lacks ${langs.join(' and ')}`);
      }
    }
    expect(missing, `texts without their entries:\n${missing.join('\n')}`).toEqual([]);
  });
});
