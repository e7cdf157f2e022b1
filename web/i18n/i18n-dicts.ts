// The Hindi and Gujarati texts, keyed by the English text. Loaded as its own chunk, only when a
// user first works in Hindi or Gujarati. Each file under tables/ holds one feature area's texts;
// tables merge in file-name order, later wins, and the core terms win over every table.
type Table = { hi: Record<string, string>; gu: Record<string, string> };

const tables = import.meta.glob<{ default: Table }>('./tables/*.ts', { eager: true });

function assemble(lang: 'hi' | 'gu'): Record<string, string> {
  const out: Record<string, string> = {};
  const names = Object.keys(tables).filter((n) => !n.endsWith('/core.ts')).sort();
  const core = Object.keys(tables).find((n) => n.endsWith('/core.ts'));
  for (const name of core ? [...names, core] : names) Object.assign(out, tables[name].default[lang]);
  return out;
}

export const DICT = { hi: assemble('hi'), gu: assemble('gu') };
