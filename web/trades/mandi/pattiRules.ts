// The patti's choices as the desk reads them (deduction rows, the advance) and the few texts it
// makes itself: the pill, the file name and the share message. All figures are the cloud's.
import { markText, translate } from '../../i18n/translate';
import { formatMoney, toBps, toPaise } from '../../shell/format';
import { stripGrouping } from '../rules/mandi';

export type PattiHead = 'DALALI' | 'KASAR' | 'CASH_DISCOUNT' | 'BARDANA' | 'CARTAGE' | 'INTEREST';
export const PATTI_HEADS: readonly { key: PattiHead; word: string }[] = [
  { key: 'DALALI', word: markText('Dalali (brokerage)') },
  { key: 'KASAR', word: markText('Kasar (quality cut)') },
  { key: 'CASH_DISCOUNT', word: markText('Cash discount') },
  { key: 'BARDANA', word: markText('Bardana (bags)') },
  { key: 'CARTAGE', word: markText('Cartage') },
  { key: 'INTEREST', word: markText('Interest') },
];

export const MANDI_PAY_MODES: readonly { key: string; word: string }[] = [
  { key: 'CASH', word: markText('Cash') }, { key: 'BANK', word: markText('Bank transfer') }, { key: 'UPI', word: markText('UPI') },
  { key: 'CHEQUE', word: markText('Cheque') }, { key: 'CARD', word: markText('Card') }, { key: 'OTHER', word: markText('Other') },
];

export interface DeductionRow { id: string; key: PattiHead | null; head: string; rate: string; amount: string }
export type Deduction = { head: string; key?: PattiHead } & ({ bps: number } | { paise: number });

export const DEDUCTIONS_INVALID = markText('Each deduction needs a name and either a percent (up to 20) or an amount.');

/** The rows as sent, or null when any row is not whole. Empty rows are skipped. */
export function parseDeductions(rows: readonly DeductionRow[]): Deduction[] | null {
  const out: Deduction[] = [];
  for (const r of rows) {
    const rate = r.rate.trim(), amount = r.amount.trim();
    if (!rate && !amount) continue;
    if (rate && amount) return null;
    const head = r.head.trim();
    if (!head) return null;
    const base = r.key ? { head, key: r.key } : { head };
    if (rate) {
      const bps = toBps(rate);
      if (bps === null || bps < 1 || bps > 2000) return null;
      out.push({ ...base, bps });
    } else {
      const paise = toPaise(stripGrouping(amount));
      if (paise === null || paise < 1) return null;
      out.push({ ...base, paise });
    }
  }
  return out;
}

/** The advance field: empty is 0; null when it does not read. */
export function advanceOf(text: string): number | null {
  return text.trim() === '' ? 0 : toPaise(stripGrouping(text));
}

/** A bare, safe file name: everything but letters, digits and "-" becomes "-". */
export const pattiFileName = (number: string | null | undefined): string => `${String(number ?? '').replace(/[^A-Za-z0-9-]/g, '-') || 'patti'}.pdf`;

export interface PattiLike { status?: string | null; duePaise?: number | null; paidPaise?: number | null; number?: string | null; farmerName?: string | null; netPaise?: number | null }

export function pattiPill(p: PattiLike): { label: string; tone: string } {
  if (p.status === 'CANCELLED') return { label: translate('Cancelled'), tone: 'cancelled' };
  if ((p.duePaise ?? 0) === 0) return { label: translate('Paid'), tone: 'success' };
  if ((p.paidPaise ?? 0) > 0) return { label: translate('Part paid'), tone: 'warning' };
  return { label: translate('To pay'), tone: 'info' };
}

const SHARE = {
  en: { head: 'Patti {0} for {1}: {2}', due: 'Still to pay: {0}.', paid: 'Paid in full.' },
  hi: { head: 'पट्टी {0}, {1} के लिए: {2}', due: 'अभी देना बाकी: {0}.', paid: 'पूरा भुगतान हो गया।' },
  gu: { head: 'પટ્ટી {0}, {1} માટે: {2}', due: 'હજુ આપવાનું બાકી: {0}.', paid: 'પૂરું ચૂકવાઈ ગયું.' },
} as const;

const fill = (t: string, ...v: string[]) => v.reduce((s, x, i) => s.replace(`{${i}}`, x), t);

/** The patti's share message in the language chosen for its PDF. */
export function pattiShareText(p: PattiLike, lang: string, money: (paise: number) => string = formatMoney): string {
  const w = SHARE[lang as keyof typeof SHARE] ?? SHARE.en;
  const parts = [fill(w.head, p.number ?? '', p.farmerName ?? '', money(p.netPaise ?? 0))];
  if (p.status !== 'CANCELLED') parts.push((p.duePaise ?? 0) > 0 ? fill(w.due, money(p.duePaise ?? 0)) : w.paid);
  return parts.join(' ');
}

