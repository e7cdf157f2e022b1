// The rows of the rate board form, what a save sends, and the rate card. Pure: the screen and the
// tests share it.
import { markText, translate, translateWith } from '../../i18n/translate';
import { escapeHtml } from '../../print/escposPage';
import { formatMoney, rupeesText, toPaise } from '../../shell/format';
import { purityAlias } from '../jewellery/ornamentPricing';
import type { BoardRate, RateBoard } from '../jewellery/ornamentPricing';

export type Metal = 'GOLD' | 'SILVER' | 'PLATINUM';
export type RateKind = 'SELL' | 'BUY' | 'BULLION';

export const METALS: readonly Metal[] = ['GOLD', 'SILVER', 'PLATINUM'];
export const METAL_NAMES: Readonly<Record<Metal, string>> = { GOLD: markText('Gold'), SILVER: markText('Silver'), PLATINUM: markText('Platinum') };
export const DEFAULT_PURITIES: Readonly<Record<Metal, readonly string[]>> = { GOLD: ['24K', '22K', '18K', '14K'], SILVER: ['999', '925'], PLATINUM: ['950'] };

export const RATE_PROBLEM = markText('Type the rate in rupees, like 12145 or 6850.50.');
export const PURITY_PROBLEM = markText('A purity is letters, digits or a dot, up to 10, like 20K or 925.');

export interface FormRow {
  key: string;
  metal: Metal;
  purity: string;
  /** A row added by the clerk: its purity can be typed. */
  added: boolean;
  sell: string;
  buy: string;
  bullion: string;
  setOn: string | null;
}

const up = (s: unknown) => (typeof s === 'string' ? s.trim().toUpperCase() : '');
const metalOf = (s: unknown): Metal | null => (METALS as readonly string[]).includes(up(s)) ? (up(s) as Metal) : null;
const metalRank = (m: string) => { const i = (METALS as readonly string[]).indexOf(m); return i < 0 ? METALS.length : i; };

export const metalName = (m: string): string => translate(METAL_NAMES[m as Metal] ?? m);

function rateFor(list: readonly BoardRate[] | null | undefined, metal: string, purity: string): number | null {
  return (list ?? []).find((r) => up(r.metal) === metal && up(r.purity) === purity)?.ratePerGramPaise ?? null;
}

const typed = (paise: number | null) => (paise == null ? '' : rupeesText(paise));

/** One row for each selling rate of the board, in its order, then each default purity it lacks. */
export function boardRows(board: RateBoard | null): FormRow[] {
  const rows: FormRow[] = [];
  const seen = new Set<string>();
  const add = (metal: Metal, purity: string, setOn: string | null) => {
    seen.add(`${metal}|${purity}`);
    rows.push({
      key: `${metal}|${purity}`, metal, purity, added: false, setOn,
      sell: typed(rateFor(board?.items, metal, purity)), buy: typed(rateFor(board?.buyingItems, metal, purity)),
      bullion: typed(rateFor(board?.bullionItems, metal, purity)),
    });
  };
  for (const r of board?.items ?? []) {
    const metal = metalOf(r.metal);
    if (metal && !seen.has(`${metal}|${up(r.purity)}`)) add(metal, up(r.purity), r.rateDay || null);
  }
  for (const metal of METALS) for (const p of DEFAULT_PURITIES[metal]) if (!seen.has(`${metal}|${p}`)) add(metal, p, null);
  return rows;
}

/** The purity as shown: a gold purity with its other name after a middle dot (22K · 916). */
export function purityLabel(metal: string, purity: string): string {
  const alias = purityAlias(metal, purity);
  return alias ? `${purity} · ${alias}` : purity;
}

/** A typed rate: commas dropped, then 1-9 whole digits and at most 2 decimals, above 0. */
export function ratePaise(text: string): number | null {
  const p = toPaise(text.replace(/,/g, ''));
  return p !== null && p > 0 ? p : null;
}

const rateBad = (text: string) => text.trim() !== '' && ratePaise(text) === null;
const purityOk = (p: string) => /^[A-Z0-9.]{1,10}$/.test(up(p));
const hasRate = (r: FormRow) => [r.sell, r.buy, r.bullion].some((t) => t.trim() !== '');

export interface RowProblems { sell: boolean; buy: boolean; bullion: boolean; purity: boolean }

export function rowProblems(r: FormRow): RowProblems {
  return { sell: rateBad(r.sell), buy: rateBad(r.buy), bullion: rateBad(r.bullion), purity: hasRate(r) && !purityOk(r.purity) };
}

export const rowMarked = (r: FormRow): boolean => Object.values(rowProblems(r)).some(Boolean);

export interface SentRate { metal: Metal; purity: string; ratePerGramPaise: number; kind: RateKind }

/** Every set rate of every row with at least one: one entry a rate. */
export function ratesToSend(rows: readonly FormRow[]): SentRate[] {
  const out: SentRate[] = [];
  for (const r of rows) {
    if (!hasRate(r)) continue;
    const purity = up(r.purity);
    for (const [text, kind] of [[r.sell, 'SELL'], [r.buy, 'BUY'], [r.bullion, 'BULLION']] as const) {
      const p = ratePaise(text);
      if (p !== null) out.push({ metal: r.metal, purity, ratePerGramPaise: p, kind });
    }
  }
  return out;
}

export interface SaveBody { rates: SentRate[]; day?: string; confirmBigChange?: true }

export function saveBody(rows: readonly FormRow[], day: string, today: string, confirmBigChange: boolean): SaveBody {
  return { rates: ratesToSend(rows), ...(day !== today ? { day } : {}), ...(confirmBigChange ? { confirmBigChange: true as const } : {}) };
}

// The rate card.
export const CARD_SECTIONS: readonly { list: 'items' | 'buyingItems' | 'bullionItems'; title: string }[] = [
  { list: 'items', title: markText('Selling rate') }, { list: 'buyingItems', title: markText('Buying rate') }, { list: 'bullionItems', title: markText('Bullion rate') },
];
const CARD_TITLE = markText("Today's rate card");
const CARD_NOTE = markText('Rates change through the day. A bill is priced at the rate on the board when it is made.');

export function cardSections(board: RateBoard): { title: string; rates: BoardRate[] }[] {
  return CARD_SECTIONS.map((s) => ({
    title: s.title,
    rates: [...(board[s.list] ?? [])].sort((a, b) => metalRank(up(a.metal)) - metalRank(up(b.metal)) || (up(a.purity) < up(b.purity) ? -1 : up(a.purity) > up(b.purity) ? 1 : 0)),
  })).filter((s) => s.rates.length > 0);
}

const aGram = (paise: number) => translateWith('{0} a gram', formatMoney(paise));

export function rateCardText(shopName: string, board: RateBoard): string {
  const lines = [shopName, `${translate(CARD_TITLE)} - ${board.day}`];
  for (const s of cardSections(board)) {
    lines.push('', translate(s.title));
    for (const r of s.rates) lines.push(`${metalName(up(r.metal))} ${r.purity}: ${aGram(r.ratePerGramPaise)}`);
  }
  lines.push('', translate(CARD_NOTE));
  return lines.join('\n');
}

export function rateCardHtml(shopName: string, board: RateBoard): string {
  const parts = [`<h1>${escapeHtml(shopName)}</h1>`, `<p>${escapeHtml(`${translate(CARD_TITLE)} - ${board.day}`)}</p>`];
  for (const s of cardSections(board)) {
    parts.push(`<h2>${escapeHtml(translate(s.title))}</h2><table style="width:100%;border-collapse:collapse">`);
    for (const r of s.rates) {
      parts.push(`<tr><td>${escapeHtml(`${metalName(up(r.metal))} ${r.purity}`)}</td><td style="text-align:right"><b>${escapeHtml(aGram(r.ratePerGramPaise))}</b></td></tr>`);
    }
    parts.push('</table>');
  }
  parts.push(`<p>${escapeHtml(translate(CARD_NOTE))}</p>`);
  return `<!doctype html><html><head><meta charset="utf-8"><title>${escapeHtml(translate(CARD_TITLE))}</title></head><body>${parts.join('')}</body></html>`;
}

// The rate history grouped by metal.
export interface HistoryEntry {
  id: string; metal: string; purity: string; kind: RateKind; rateDay: string; ratePerGramPaise: number;
  previousRatePerGramPaise?: number | null; setByName: string; setAt: string;
}

export function historyGroups(entries: readonly HistoryEntry[]): { metal: string; entries: HistoryEntry[] }[] {
  const groups = METALS.map((m) => ({ metal: m as string, entries: entries.filter((e) => up(e.metal) === m) }));
  return groups.filter((g) => g.entries.length > 0);
}
