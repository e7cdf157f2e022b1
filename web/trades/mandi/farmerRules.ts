// What the farmer page says of his account: where his payouts go, the labelled figures, the khata's
// words and signs, and the advance voucher's file name and message.
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import type { MandiFarmer } from './types';

export const KHATA_KINDS: Readonly<Record<string, string>> = {
  OPENING: markText('Balance from before'), ADVANCE: markText('Advance given'), PATTI: markText('Patti'),
  PAYMENT: markText('Paid on the patti'), EARLIER_PAYMENT: markText('Paid on his earlier balance'),
};

export const khataKindWord = (kind: string): string => (KHATA_KINDS[kind] ? translate(KHATA_KINDS[kind]) : kind);

/** His payout details joined by " · ", or null when none is saved. */
export function payoutLine(p: MandiFarmer['payout']): string | null {
  if (!p) return null;
  const parts = [
    p.upiId ? `UPI ${p.upiId}` : '', p.bankName ?? '', p.accountLast4 ? `A/c ••••${p.accountLast4}` : '', p.ifsc ? `IFSC ${p.ifsc}` : '', p.accountName ?? '',
  ].filter((s) => s && s.trim());
  return parts.length ? parts.join(' · ') : null;
}

/** A signed amount as the khata shows it: "− " and the amount when below 0. */
export const signedMoney = (paise: number, money: (p: number) => string = formatMoney): string => (paise < 0 ? `− ${money(-paise)}` : money(paise));

/** The page's figures, label and amount, in the order shown. */
export function farmerFigures(f: MandiFarmer, money: (p: number) => string = formatMoney): [string, string][] {
  const out: [string, string][] = [[translate('Still to pay on pattis'), money(f.duePaise ?? 0)]];
  const earlier = f.earlier?.remainingPaise ?? 0;
  if (earlier !== 0) out.push([translate(earlier > 0 ? 'Earlier balance (you owe him)' : 'Earlier balance (he owes you)'), money(Math.abs(earlier))]);
  if (f.khata?.entries.length) {
    const b = f.khata.balancePaise;
    out.push([translate(b >= 0 ? 'His whole account: you owe him' : 'His whole account: he owes you'), money(Math.abs(b))]);
  }
  out.push([translate('Advance given'), money(f.advanceGivenPaise ?? 0)], [translate('Advance recovered'), money(f.advanceRecoveredPaise ?? 0)],
    [translate('Advance left to recover'), money(f.advanceLeftPaise ?? 0)]);
  if ((f.creditToRecover?.paise ?? 0) > 0) out.push([translate('Buyers’ credits to take off his next patti'), money(f.creditToRecover!.paise)]);
  return out;
}

export const voucherFileName = (reference: string): string => `${reference.replace(/[^A-Za-z0-9-]/g, '-')}.pdf`;

export const voucherMessage = (reference: string, farmer: string, paise: number, day: string, money: (p: number) => string = formatMoney): string =>
  translateWith('Advance voucher {0} for {1}: {2} on {3}.', reference, farmer, money(paise), day);
