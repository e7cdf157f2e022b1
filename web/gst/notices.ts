// The short tax warnings several screens show. Each is a pure function of its record; the
// translation is passed in so the texts read in the shop's language.
import { markText } from '../i18n/translate';

type Translate = (text: string) => string;
type TranslateWith = (text: string, ...values: unknown[]) => string;

export type TurnoverWarning = { code: string; percent: number; limitPaise?: number | null };
export type IrpWindowRecord = { applies: boolean; state: string; lastDay?: string | null };
export type VehicleEwaySum = { billCount: number; vehicleNumber: string; totalPaise: number };

const LAKH_PAISE = 10_000_000;

/** The limit a turnover warning names, before translation. */
export function turnoverLimitLabel(code: string, limitPaise?: number | null): string {
  const lakh = typeof limitPaise === 'number' ? Math.round(limitPaise / LAKH_PAISE) : null;
  if (code === 'REGISTRATION') {
    if (lakh === 10) return markText('GST registration limit (Rs 10 lakh)');
    if (lakh === 20) return markText('GST registration limit (Rs 20 lakh)');
    return markText('GST registration limit (Rs 40 lakh)');
  }
  if (code === 'COMPOSITION') {
    if (lakh === 75) return markText('composition limit (Rs 75 lakh)');
    if (lakh === 50) return markText('composition limit (Rs 50 lakh)');
    return markText('composition limit (Rs 1.5 crore)');
  }
  return markText('e-invoice limit (Rs 5 crore)');
}

export function turnoverWarningText(w: TurnoverWarning, translate: Translate, translateWith: TranslateWith): string {
  return translateWith('Your turnover is {0}% of the {1}. This is a warning only; nothing stops your bills. Ask your CA.',
    w.percent, translate(turnoverLimitLabel(w.code, w.limitPaise)));
}

export function vehicleEwayWarning(sum: VehicleEwaySum, formatMoney: (paise: number) => string, translateWith: TranslateWith): string {
  return translateWith('{0} bills on vehicle {1} come to {2}, over the Rs 50,000 e-way bill limit. This is a warning only; ask your CA.',
    sum.billCount, sum.vehicleNumber, formatMoney(sum.totalPaise));
}

export function interstatePickupWarning(translate: Translate): string {
  return translate('A registered buyer from another state took these goods from your shop. Goods worth more than Rs 50,000 still need an e-way bill before they leave: you or the buyer must make it. The law does not say clearly who. This is a warning only; ask your CA.');
}

/** The IRP's 30-day notice for a bill, or null when none applies. */
export function irpWindowNotice(w: IrpWindowRecord | null | undefined, translate: Translate, translateWith: TranslateWith,
  dateText: (day: string) => string): string | null {
  if (!w || !w.applies) return null;
  if (w.state === 'late') return translate('Too late for the IRP: it takes a bill only for 30 days from its date. Ask your CA.');
  if (w.state === 'warn' && w.lastDay) return translateWith('The IRP takes this bill only until {0} (30 days from its date). Report it in time.', dateText(w.lastDay));
  return null;
}

export function inputCreditKind(p: { inputGstPaise: number; itcBlockedClause?: string | null }): 'none' | 'blocked' | 'eligible' {
  if (!(p.inputGstPaise > 0)) return 'none';
  return p.itcBlockedClause ? 'blocked' : 'eligible';
}
