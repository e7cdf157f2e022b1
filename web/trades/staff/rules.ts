// The staff commission panel's own rules, apart from the screen: what a typed rate or payout
// becomes, how a rule reads in the list, and the month the panel starts on.
import { markText, translate } from '../../i18n/translate';
import { formatMoney, toBps, toPaise } from '../../shell/format';
import type { CommissionRule, ExportFormat, RuleBody, RuleMode, StaffMember } from './api';

export const EXPORTS: ReadonlyArray<readonly [ExportFormat, string]> = [['csv', markText('CSV')], ['xlsx', markText('Excel')], ['pdf', markText('PDF')]];

/** "YYYY-MM" of the device's own calendar. */
export function currentMonth(now: Date = new Date()): string {
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}`;
}

export const MESSAGES = {
  name: markText('Type the name'),
  percent: markText('Give the commission percent, like 10 or 7.5'),
  amount: markText('Give the amount in rupees for each unit'),
  pay: markText('Type the amount in rupees'),
} as const;

/** The body of "Save rule", or the sentence that refuses it. The person goes only when one is chosen. */
export function ruleBody(staffId: string, mode: RuleMode, rate: string): { body: RuleBody } | { error: string } {
  const who = staffId ? { staffId } : {};
  if (mode === 'PERCENT') {
    const bps = toBps(rate);
    return bps !== null && bps > 0 ? { body: { ...who, mode, rateBps: bps } } : { error: MESSAGES.percent };
  }
  const paise = toPaise(rate);
  return paise !== null && paise > 0 ? { body: { ...who, mode, flatPaise: paise } } : { error: MESSAGES.amount };
}

/** A payout in paise, or null when the text is not an amount above nothing. */
export function payoutPaise(text: string): number | null {
  const p = toPaise(text);
  return p !== null && p > 0 ? p : null;
}

/** Whose rule it is: everyone's, a person's on the list, or someone no longer on it. */
export function rulePerson(rule: CommissionRule, staff: readonly StaffMember[]): string {
  if (!rule.staffId) return translate('Everyone');
  return staff.find((s) => s.id === rule.staffId)?.name ?? translate('Someone');
}

/** 1250 → "12.5%"; 2500 paise → "₹25.00 for each unit". */
export function ruleText(rule: CommissionRule): string {
  if (rule.mode === 'FLAT') return `${formatMoney(rule.flatPaise ?? 0)} ${translate('for each unit')}`;
  return `${(rule.rateBps ?? 0) / 100}%`;
}
