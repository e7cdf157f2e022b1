// The settlement panel's texts and shapes, kept apart from the panel so they are tested plainly.
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';

export type SettlementMode = 'CARD' | 'UPI';
export const SETTLEMENT_MODES: readonly SettlementMode[] = ['CARD', 'UPI'];
export const MODE_LABEL: Readonly<Record<SettlementMode, string>> = { CARD: markText('Card machine'), UPI: markText('UPI') };

export type MatchKind = 'EXACT' | 'FEE' | 'MORE';

export interface PreviewPayment {
  id: string;
  invoiceNumbers?: string[] | null;
  reference?: string | null;
  payerName?: string | null;
  amountPaise: number;
}

export interface SettlementPreview {
  count: number;
  expectedPaise: number;
  payments: PreviewPayment[];
}

export interface MatchResult {
  kind: MatchKind;
  feePaise: number;
  feeBps: number | null;
}

export interface MatchedSettlement extends MatchResult {
  id: string;
  from: string;
  to: string;
  mode: SettlementMode;
  expectedPaise: number;
  receivedPaise: number;
  check?: boolean;
}

export const NEED_AMOUNT = markText('Type the amount the bank was paid, in rupees.');

/** Basis points as a percent: whole numbers plain, others with two decimals; nothing when unknown. */
export function percentText(bps: number | null | undefined): string {
  if (typeof bps !== 'number' || !Number.isFinite(bps)) return '';
  const pct = bps / 100;
  return `${Number.isInteger(pct) ? String(pct) : pct.toFixed(2)}%`;
}

/** A payment named by its bills, else its reference, else its payer, else "-". */
export function paymentLabel(p: PreviewPayment): string {
  const bills = (p.invoiceNumbers ?? []).filter((n) => typeof n === 'string' && n.trim() !== '');
  if (bills.length > 0) return bills.join(', ');
  for (const t of [p.reference, p.payerName]) if (typeof t === 'string' && t.trim() !== '') return t.trim();
  return '-';
}

/** One day when both are the same, else "first - last", each as the given formatter writes it. */
export function daysText(from: string, to: string, day: (d: string) => string): string {
  return from === to ? day(from) : `${day(from)} - ${day(to)}`;
}

/** What the clerk is told after a match. */
export function matchMessage(r: MatchResult): string {
  if (r.kind === 'EXACT') return translate('Matched. The bank paid exactly the bills.');
  if (r.kind === 'MORE') {
    return translateWith('Matched. The bank paid {0} more than the bills (tips on the machine, or check the days).', formatMoney(Math.abs(r.feePaise)));
  }
  return translateWith('Matched. The machine charge was {0} ({1}).', formatMoney(r.feePaise), percentText(r.feeBps));
}

/** The machine charge of a matched row: "+" and the extra for MORE, else the charge and its percent. */
export function chargeText(s: MatchResult): string {
  if (s.kind === 'MORE') return `+${formatMoney(Math.abs(s.feePaise))}`;
  const pct = percentText(s.feeBps);
  return pct ? `${formatMoney(s.feePaise)} (${pct})` : formatMoney(s.feePaise);
}
