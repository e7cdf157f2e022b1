// Categories of expenses and other income: one key for the spellings of one category, and the
// choices the editor offers.
import { markText } from '../../i18n/translate';
import { byLang, type LangTriple } from '../../trades/langTriple';

const OTHER = 'Other';

/**
 * The name reduced to what makes it one category: lower case, letters and digits (the Indian
 * scripts kept) in blank-separated words, "ies" read as "y" and a plural "s" dropped, so Salaries,
 * salary and SALARY. are one, while Bus stays bus.
 */
export function categoryKey(name: string | null | undefined): string {
  const words = String(name ?? '').toLowerCase().replace(/[^a-z0-9\u0900-\u0DFF]+/g, ' ').trim();
  if (!words) return '';
  return words.split(' ').map((w) => {
    if (w.endsWith('ies')) return `${w.slice(0, -3)}y`;
    if (w.endsWith('s') && /^[a-z0-9]{3,}$/.test(w.slice(0, -1))) return w.slice(0, -1);
    return w;
  }).join(' ');
}

export interface CategoryChoice {
  /** What is saved. */
  value: string;
  /** What the user reads. */
  label: string;
}

/** Adds the names not yet present by key, in their order. */
function addNew(out: CategoryChoice[], names: readonly string[], label: (name: string) => string): void {
  const keys = new Set(out.map((c) => categoryKey(c.value)));
  for (const n of names) {
    const name = n.trim();
    const key = categoryKey(name);
    if (!key || keys.has(key)) continue;
    keys.add(key);
    out.push({ value: name, label: label(name) });
  }
}

/** The trade's categories ("Other" last) in the user's language, then the cloud's own that are new by key. */
export function expenseCategoryChoices(profile: readonly LangTriple[], known: readonly string[], lang: string): CategoryChoice[] {
  const ordered = [...profile.filter((t) => t[0] !== OTHER), ...profile.filter((t) => t[0] === OTHER)];
  const out: CategoryChoice[] = [];
  for (const t of ordered) {
    if (out.some((c) => categoryKey(c.value) === categoryKey(t[0]))) continue;
    out.push({ value: t[0], label: byLang(t, lang) });
  }
  addNew(out, known, (n) => n);
  return out;
}

export const OTHER_INCOME_CATEGORIES: readonly string[] = [
  markText('Interest'), markText('Commission'), markText('Rent received'), markText('Scrap sale'), markText('Discount received'), markText(OTHER),
];

/** The built-in income categories (translated), then those of the loaded rows that are new by key. */
export function incomeCategoryChoices(rows: readonly string[], translate: (text: string) => string): CategoryChoice[] {
  const out: CategoryChoice[] = OTHER_INCOME_CATEGORIES.map((c) => ({ value: c, label: translate(c) }));
  addNew(out, rows, (n) => n);
  return out;
}

/** The offered choice a start category stands for (by key), or null when it needs the typed field. */
export function offeredChoice(choices: readonly CategoryChoice[], name: string): CategoryChoice | null {
  const key = categoryKey(name);
  return key ? choices.find((c) => categoryKey(c.value) === key) ?? null : null;
}

/** Income from a supplier's scheme or a later discount, which the CA should place. */
export function isSchemeIncome(category: string): boolean {
  return /discount|commission|scheme|incentive|rebate/i.test(category);
}

export interface CategoryTotal { category: string; entryCount: number; totalPaise: number }

/** The category with the largest total, the first on a tie. */
export function topCategory(rows: readonly CategoryTotal[]): CategoryTotal | null {
  let best: CategoryTotal | null = null;
  for (const r of rows) if (!best || r.totalPaise > best.totalPaise) best = r;
  return best;
}
