// The legal guard rails of billing: rules a shop may knowingly break with a written reason, cash
// limits of the income-tax law, registration and composition limits, bill-date checks and charges
// collected on the customer's behalf. Warnings are texts only; they never change an amount.
import { markText, translate, translateWith } from '../i18n/translate';
import { istDay } from '../shell/format';

/** Cash on one bill at or above this is refused in the jewellery trade. */
export const CASH_LIMIT_PAISE = 20_000_000;

export function reachesCashLimit(cashPaise: number): boolean {
  return cashPaise > 0 && cashPaise >= CASH_LIMIT_PAISE;
}

/** The refusal text key for cash reaching the limit on one jewellery bill; null for other trades or smaller cash. */
export function jewelleryCashRefusal(trade: string | null | undefined, cashPaise: number): string | null {
  if (trade !== 'jewellery' || !reachesCashLimit(cashPaise)) return null;
  return 'Cash of ₹2,00,000 or more on one bill is not allowed (Income-tax section 269ST). Take the rest by UPI, card, cheque or bank transfer.';
}

/** The warning key for other trades when the cash on the bill reaches the day limit. */
export function cashDayNote(trade: string | null | undefined, cashPaise: number): string | null {
  if (trade === 'jewellery' || !reachesCashLimit(cashPaise)) return null;
  return 'Cash of ₹2,00,000 or more from one customer in a day is not allowed (Income-tax section 269ST). This is a warning; take it by bank, UPI or cheque. Ask your CA.';
}

export interface RuleOverride { code: RuleCode; breaks: string; citation: string; link: string }

const R = (code: string, breaks: string, citation: string, link: string) => ({ code, breaks, citation, link });
export const RULE_OVERRIDES = {
  CANCEL_AFTER_SENT: R('CANCEL_AFTER_SENT', markText('the rule that a bill your customer already holds is changed only by a credit note'), 'CGST Act s.34', 'https://cbic-gst.gov.in/gst-acts.html'),
  COMPOSITION_EXCLUDED_MAKER: R('COMPOSITION_EXCLUDED_MAKER', markText('the rule that makers of ice cream, pan masala and tobacco cannot use the composition scheme'), 'CGST Act s.10(2)(e), Notification 14/2019-Central Tax', 'https://cbic-gst.gov.in/gst-acts.html'),
  COMPOSITION_LAPSED: R('COMPOSITION_LAPSED', markText('the rule that the composition scheme ends the day turnover goes over the limit'), 'CGST Act s.10(3), Rule 6(2)', 'https://cbic-gst.gov.in/gst-acts.html'),
  ITC_LOSS_REVERSAL_SKIPPED: R('ITC_LOSS_REVERSAL_SKIPPED', markText('the rule that credit on lost, expired or written-off stock is paid back in the GST return'), 'CGST Act s.17(5)(h)', 'https://cbic-gst.gov.in/gst-acts.html'),
  FSSAI_MISSING: R('FSSAI_MISSING', markText('the rule that a food business prints its 14-digit FSSAI number on every bill and cash memo'), 'FSSAI order of 8 June 2021, in force from 1 January 2022', 'https://fssai.gov.in'),
  TDS_BASE_WITH_GST: R('TDS_BASE_WITH_GST', markText('the rule that TDS is cut on the amount without GST when the bill shows GST separately'), 'CBDT Circular 23/2017', 'https://incometaxindia.gov.in'),
  TDS_BASE_WHOLE: R('TDS_BASE_WHOLE', markText('the rule that TDS is cut on the whole amount when the bill does not show GST separately'), 'CBDT Circular 23/2017', 'https://incometaxindia.gov.in'),
  TDS_SECTION_PERSON_HUF: R('TDS_SECTION_PERSON_HUF', markText('the rule that a person or HUF not under tax audit deducts only under 194-IB and 194M'), 'Income-tax Act 1961 ss.194-IB, 194M; Income-tax Act 2025 s.393(1) Table Sl. 2(i), 6(ii)', 'https://incometaxindia.gov.in'),
  MANDI_CHARGE_GST: R('MANDI_CHARGE_GST', markText("the rule that a commission agent's commission and hamali on exempt farm produce carry no GST, that they are taxed on other goods, and that the market fee is part of the value unless every pure-agent condition is met"), 'Notification 12/2017-CT(Rate) Sl. 54(e) and (g), CGST Rules r.33', 'https://cbic-gst.gov.in'),
  TABLE_GOODS_RATE: R('TABLE_GOODS_RATE', markText('the rule that a packaged drink or bottle of water served with a meal is part of the restaurant service and is billed at the restaurant rate'), 'CGST Act Schedule II para 6(b), Notification 11/2017-CT(Rate), CBIC Circular 164/20/2021-GST', 'https://cbic-gst.gov.in'),
  USED_VEHICLE_MARGIN_ITC: R('USED_VEHICLE_MARGIN_ITC', markText('the rule that a used vehicle is sold on the margin (GST only on selling price less purchase price) only when no input tax credit was taken on it'), 'Notification 8/2018-CT(Rate) para 2, CGST Rule 32(5)', 'https://cbic-gst.gov.in'),
  USED_GOODS_MARGIN_ITC: R('USED_GOODS_MARGIN_ITC', markText('the rule that a used item (such as a phone) is sold on the margin (GST only on selling price less purchase price) only when no input tax credit was taken on it'), 'CGST Rule 32(5)', 'https://cbic-gst.gov.in'),
  GOLD_SCHEME_LONG: R('GOLD_SCHEME_LONG', markText('the rule of thumb that a gold savings scheme runs at most 11 months (a longer one may count as a deposit scheme with its own rules)'), 'CGST Act s.2(31) proviso; CA register Q71', 'https://cbic-gst.gov.in'),
} as const;
export type RuleCode = keyof typeof RULE_OVERRIDES;

export const MIN_OVERRIDE_REASON = 10;
export const MAX_OVERRIDE_REASON = 300;

export interface RuleRefusal { code: 'RULE_OVERRIDE_NEEDED' | 'CANCEL_AFTER_SENT'; ruleCode: RuleCode; redLine: string; canOverride: boolean }

export function isReasonLongEnough(text: string | null | undefined): boolean {
  return [...String(text ?? '').trim()].length >= MIN_OVERRIDE_REASON;
}

export function isOwnerOrAdmin(role: string | null | undefined): boolean {
  return role === 'owner' || role === 'admin';
}

const isRule = (c: unknown): c is RuleCode => typeof c === 'string' && Object.hasOwn(RULE_OVERRIDES, c);

function breachEnglish(code: RuleCode): string {
  const r = RULE_OVERRIDES[code];
  return `This breaks ${r.breaks} (${r.citation}). You are responsible.`;
}

export function ruleRefusalOf(details: unknown): RuleRefusal | null {
  if (!details || typeof details !== 'object') return null;
  const d = details as Record<string, unknown>;
  let ruleCode: RuleCode;
  if (d.code === 'CANCEL_AFTER_SENT') ruleCode = 'CANCEL_AFTER_SENT';
  else if (d.code === 'RULE_OVERRIDE_NEEDED' && isRule(d.ruleCode)) ruleCode = d.ruleCode;
  else return null;
  const redLine = typeof d.redLine === 'string' && d.redLine.trim() ? d.redLine : breachEnglish(ruleCode);
  const canOverride = d.code === 'RULE_OVERRIDE_NEEDED' || d.canOverride !== false;
  return { code: d.code as RuleRefusal['code'], ruleCode, redLine, canOverride };
}

export function ruleBreachText(code: RuleCode): string {
  const r = RULE_OVERRIDES[code];
  return translateWith('This breaks {0} ({1}). You are responsible.', translate(r.breaks), r.citation);
}

// ---- cash ----

export interface CashWarning { code: string; todayPaise: number; limitPaise: number }
export const CASH_LOAN_LIMIT_PAISE = 2_000_000;

export function cashWarningOf(reply: unknown): CashWarning | null {
  const w = (reply as { cashWarning?: unknown } | null)?.cashWarning as Record<string, unknown> | undefined;
  if (!w || typeof w.code !== 'string' || typeof w.todayPaise !== 'number' || typeof w.limitPaise !== 'number') return null;
  return { code: w.code, todayPaise: w.todayPaise, limitPaise: w.limitPaise };
}

export function cashWarningText(w: CashWarning | null, money: (p: number) => string): string | null {
  if (!w) return null;
  if (w.code === 'CASH_RECEIPT_LINE') return translateWith('Cash taken from this customer today is now {0}. Cash of {1} or more in a day from one person is not allowed (Income-tax s.269ST). Take the rest by bank, UPI or cheque.', money(w.todayPaise), money(w.limitPaise));
  if (w.code === 'CASH_PAYMENT_LINE') return translateWith('Cash paid to this supplier today is now {0}. Above {1} in a day, the expense can be disallowed (Income-tax s.40A(3)).', money(w.todayPaise), money(w.limitPaise));
  return null;
}

export function cashLoanWarning(): string {
  return translate('A loan or deposit of Rs 20,000 or more in cash is not allowed, whether taken or repaid (Income-tax s.269SS, s.269T). Use a bank transfer, UPI or cheque.');
}
export function isCashLoanTooBig(paise: number): boolean { return paise >= CASH_LOAN_LIMIT_PAISE; }
/** Cash taken so far today and this new cash reach the one-person limit (only when there is new cash). */
export function cashReachesDayLimit(soFar: number, added: number): boolean { return added > 0 && soFar + added >= CASH_LIMIT_PAISE; }
export function cashDayLimitReached(soFar: number, added: number): boolean { return soFar + added >= CASH_LIMIT_PAISE; }

// ---- registration and composition ----

export function registrationWarning(x: { registrationType?: string | null; interState: boolean; viaApp: boolean; hasGoods: boolean }): string | null {
  if (x.registrationType !== 'unregistered' || !x.hasGoods) return null;
  if (x.viaApp) return translate('Goods sold through a delivery app or online shop need a GST registration from the first rupee (CGST Act s.24(ix)). Register now.');
  if (x.interState) return translate('Goods sold to another state need a GST registration from the first rupee (CGST Act s.24(i)). Register now.');
  return null;
}

export function compositionWarning(x: { registrationType?: string | null; viaApp: boolean; sellerState?: string | null; placeOfSupply?: string | null }): string | null {
  if (x.registrationType !== 'composition') return null;
  if (x.viaApp) return translate('A composition shop cannot sell through a delivery app or online shop. Ask your CA.');
  if (x.sellerState && x.placeOfSupply && x.sellerState !== x.placeOfSupply) return translate('A composition shop cannot make a bill to another state. Ask your CA.');
  return null;
}

/** The financial year (April to March) a YYYY-MM-DD day lies in, as its first calendar year. */
export function fyStartYear(day: string): number {
  const y = Number(day.slice(0, 4));
  return Number(day.slice(5, 7)) < 4 ? y - 1 : y;
}

export function compositionLapsedNotice(lapsedOn: string | null | undefined, day: string, date: (d: string) => string): string | null {
  if (!lapsedOn || !/^\d{4}-\d{2}-\d{2}/.test(lapsedOn) || fyStartYear(lapsedOn.slice(0, 10)) !== fyStartYear(day)) return null;
  return translateWith('Your turnover went over the composition limit on {0}. The composition option ended that day (CGST Act s.10(3)): your bills are tax invoices with GST from now on. File form CMP-04 within 7 days (Rule 6(2)).', date(lapsedOn.slice(0, 10)));
}

// ---- bill date ----

const DAY_MS = 86_400_000;
const dayMs = (d: string) => Date.parse(`${d}T00:00:00Z`);

export function billDateNote(billDate: string, dueDate: string, today: string = istDay()): { note: string | null; block: boolean } {
  if (!billDate) return { note: null, block: false };
  if (billDate > today) return { note: translate('A bill cannot be dated after today — GST wants it dated the day of supply.'), block: true };
  if (dueDate && dueDate < billDate) return { note: translate('The due date is before the bill date.'), block: true };
  if (billDate < `${fyStartYear(today)}-04-01`) return { note: translate('This date is in the last financial year — its GST return may already be filed. Check with your CA before saving.'), block: false };
  if (dayMs(today) - dayMs(billDate) > 30 * DAY_MS) return { note: translate('Dated more than 30 days ago. Goods are billed on the day of supply and services within 30 days — make sure this date is right.'), block: false };
  return { note: null, block: false };
}

/** A bill date in an earlier calendar month, not after today: the cloud is asked whether that month is filed. */
export function needsFiledMonthCheck(billDate: string, today: string = istDay()): boolean {
  return /^\d{4}-\d{2}-\d{2}$/.test(billDate) && !Number.isNaN(dayMs(billDate)) && billDate <= today && billDate.slice(0, 7) < today.slice(0, 7);
}
export const FILED_MONTH_TEXT = markText('A GST return for this month is already filed. A bill dated in it is not in that return — it has to be reported late. Pick a later date, or check with your CA.');

// ---- charges paid on the customer's behalf ----

export interface PureAgentCharge { pureAgent?: boolean; receiptNo?: string; receiptAmount?: string; amount: string }

export function pureAgentProblem(charge: PureAgentCharge, isVehicleDealer: boolean, toPaise: (t: string) => number | null): string | null {
  if (!isVehicleDealer) return translate("Paid on the customer's behalf is for a vehicle dealer's RTO and insurance charges.");
  const no = (charge.receiptNo ?? '').trim();
  if (no.length < 3 || no.length > 40) return translate("Type the receipt number (the RTO receipt, or the insurer's policy and receipt number) to leave this out of the bill's value.");
  const got = /^\d+$/.test((charge.receiptAmount ?? '').trim()) ? toPaise(charge.receiptAmount!.trim()) : null;
  if (got === null) return translate('Type the amount on the receipt.');
  if (got !== toPaise(charge.amount.trim())) return translate("The amount on the receipt is not the amount charged. Only what was actually paid can be left out of the bill's value.");
  return null;
}

export function pureAgentOf(line: { isCharge?: boolean; landDeductionPaise?: number | null; description?: string | null }): { pureAgent: boolean; receiptNo: string } {
  const pure = line.isCharge === true && (line.landDeductionPaise ?? 0) > 0;
  const d = line.description ?? '';
  return { pureAgent: pure, receiptNo: pure && d.startsWith('Receipt no. ') ? d.slice('Receipt no. '.length) : '' };
}

export function pureAgentTotal(charges: ReadonlyArray<{ pureAgent?: boolean; amountPaise: number }>): number {
  return charges.reduce((s, c) => s + (c.pureAgent ? c.amountPaise : 0), 0);
}
