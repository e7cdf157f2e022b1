// The party editor's and the add form's state, and what each sends: a new party's body with only
// what is set, and an edit's patch with only what differs from the stored party.
import { taxIdProblem } from '../billing/gst';
import { toPaise, todayLocal } from '../shell/format';
import { markText } from '../i18n/translate';
import { cleanTradeFields, type TradeFieldValues } from '../trades/fieldValues';
import { changedFields, EMPTY_EXTRAS, partyExtrasForm, partyExtrasPatch, partyExtrasPayload, partyExtrasProblem, type PartyExtrasForm } from './extras';
import { partyTradeFieldsToSave, type PartyTradePlan } from './partyTradePlan';
import {
  PAN_PATTERN, addressStateText, phoneProblem, isSupplierSide, openingBalanceFromInput, openingBalanceText, partyStateCode, payoutFieldProblem,
  type ContactType,
} from './rules';

export interface AddressForm { line1: string; line2: string; city: string; state: string; pincode: string }
export const EMPTY_ADDRESS: AddressForm = Object.freeze({ line1: '', line2: '', city: '', state: '', pincode: '' }) as AddressForm;

export interface PartyFormState {
  type: ContactType;
  name: string;
  legalName: string;
  gstin: string;
  stateCode: string;
  pan: string;
  phone: string;
  email: string;
  billing: AddressForm;
  shipToBilling: boolean;
  shipping: AddressForm;
  creditLimit: string;
  terms: string;
  opening: string;
  openingDate: string;
  notes: string;
  upiId: string;
  bankName: string;
  accountName: string;
  accountNumber: string;
  ifsc: string;
  removeAccount: boolean;
  extras: PartyExtrasForm;
  trade: TradeFieldValues;
  priceListId: string;
}

type Row = Record<string, unknown>;
const text = (v: unknown) => (typeof v === 'string' ? v : '');
const money = (v: unknown) => (typeof v === 'number' && Number.isSafeInteger(v) ? v : null);

function addressOf(v: unknown): AddressForm {
  const a = v && typeof v === 'object' ? (v as Row) : {};
  return { line1: text(a.line1), line2: text(a.line2), city: text(a.city), state: text(a.state), pincode: text(a.pincode) };
}

/** The trimmed, non-empty parts of an address, or null when none is left. */
export function addressParts(a: AddressForm): Partial<AddressForm> | null {
  const out: Partial<AddressForm> = {};
  for (const k of ['line1', 'line2', 'city', 'state', 'pincode'] as const) {
    const v = a[k].trim();
    if (v) out[k] = v;
  }
  return Object.keys(out).length ? out : null;
}

const hasShipping = (v: unknown) => !!(v && typeof v === 'object' && addressParts(addressOf(v)));

/** The editor's form, filled from the party as stored. */
export function editorFormOf(row: Row): PartyFormState {
  const type = (['CUSTOMER', 'VENDOR', 'BOTH'].includes(text(row.type)) ? row.type : 'CUSTOMER') as ContactType;
  const limit = money(row.creditLimitPaise);
  return {
    type, name: text(row.displayName), legalName: text(row.legalName), gstin: text(row.gstin), stateCode: text(row.stateCode),
    pan: text(row.pan), phone: text(row.phone), email: text(row.email),
    billing: addressOf(row.billingAddress), shipToBilling: !hasShipping(row.shippingAddress), shipping: addressOf(row.shippingAddress),
    creditLimit: limit === null ? '' : String(limit / 100), terms: typeof row.paymentTermsDays === 'number' ? String(row.paymentTermsDays) : '',
    opening: openingBalanceText(type, money(row.openingBalancePaise)),
    openingDate: text(row.openingBalanceDate).slice(0, 10) || todayLocal(), notes: text(row.notes),
    upiId: text(row.payoutUpiId), bankName: text(row.payoutBankName), accountName: text(row.payoutAccountName), accountNumber: '',
    ifsc: text(row.payoutIfsc), removeAccount: false,
    extras: partyExtrasForm(row), trade: (row.tradeFields && typeof row.tradeFields === 'object' ? row.tradeFields : {}) as TradeFieldValues,
    priceListId: text(row.priceListId),
  };
}

export function newPartyForm(type: ContactType, name: string, stateCode: string, prefill: Partial<Record<string, string>> = {}): PartyFormState {
  return {
    type, name, legalName: '', gstin: prefill.gstin ?? '', stateCode, pan: '', phone: prefill.phone ?? '', email: prefill.email ?? '',
    billing: { ...EMPTY_ADDRESS, line1: prefill.address ?? '', city: prefill.city ?? '', pincode: prefill.pincode ?? '' },
    shipToBilling: true, shipping: { ...EMPTY_ADDRESS },
    creditLimit: prefill.creditLimit ?? '', terms: prefill.creditDays ?? '', opening: '', openingDate: todayLocal(), notes: '',
    upiId: '', bankName: '', accountName: '', accountNumber: '', ifsc: '', removeAccount: false,
    extras: { ...EMPTY_EXTRAS, persons: [], customFields: {} }, trade: {}, priceListId: '',
  };
}

export const ACCOUNT_OFFLINE_MESSAGE = markText('An account number can be saved only while connected, once the supplier has synced.');
const digits = (s: string) => s.replace(/\D/g, '');
const termsOf = (s: string) => (digits(s) ? Number(digits(s)) : null);

export interface EditorContext {
  stored: Row;
  online: boolean;
  hasServerId: boolean;
  plan: PartyTradePlan | null;
  tradeProblem: string | null;
}

/** Why the editor's save is held, or null. */
export function editorBlocker(f: PartyFormState, ctx: EditorContext): string | null {
  if (!f.name.trim()) return 'name';
  if (f.gstin.trim().toUpperCase() !== text(ctx.stored.gstin).trim().toUpperCase() && f.gstin.trim() && taxIdProblem(f.gstin)) return 'gstin';
  if (f.pan.trim() && !PAN_PATTERN.test(f.pan.trim().toUpperCase())) return 'pan';
  // A phone saved before this check stays savable until it is changed.
  if (f.phone.trim() !== text(ctx.stored.phone).trim() && phoneProblem(f.phone)) return 'phone';
  if (f.creditLimit.trim() && toPaise(f.creditLimit) === null) return 'creditLimit';
  if (f.opening.trim() && toPaise(f.opening) === null) return 'opening';
  if (isSupplierSide(f.type)) {
    if (payoutFieldProblem('upiId', f.upiId) || payoutFieldProblem('ifsc', f.ifsc) || payoutFieldProblem('accountNumber', f.accountNumber)) return 'payout';
    if ((f.accountNumber.trim() || f.removeAccount) && (!ctx.online || !ctx.hasServerId)) return ACCOUNT_OFFLINE_MESSAGE;
  }
  if (partyExtrasProblem(f.extras)) return 'extras';
  if (ctx.tradeProblem) return 'trade';
  return null;
}

const orNull = (s: string) => s.trim() || null;
const eqNullish = (a: unknown, b: unknown) => (a ?? null) === (b ?? null) || JSON.stringify(a ?? null) === JSON.stringify(b ?? null);

/** The stored trade values the plan does not show, with the plan's values as edited, cleaned. */
function editedTradeFields(stored: Row, f: PartyFormState, plan: PartyTradePlan): TradeFieldValues | null {
  const old = (stored.tradeFields && typeof stored.tradeFields === 'object' ? stored.tradeFields : {}) as TradeFieldValues;
  const shown = new Set(plan.fields.map((d) => d.key));
  const merged: TradeFieldValues = {};
  for (const [k, v] of Object.entries(old)) if (!shown.has(k)) merged[k] = v;
  Object.assign(merged, partyTradeFieldsToSave(plan, f.trade) ?? {});
  return cleanTradeFields('party', merged);
}

/** The edit's patch: only the fields that differ from the stored party. */
export function partyPatch(stored: Row, f: PartyFormState, plan: PartyTradePlan | null, tradeOn: boolean): Row {
  const patch: Row = {};
  const offer = (k: string, v: unknown) => { if (!eqNullish(v, stored[k])) patch[k] = v; };
  offer('type', f.type);
  offer('displayName', f.name.trim());
  offer('legalName', orNull(f.legalName));
  offer('gstin', orNull(f.gstin.toUpperCase()));
  offer('pan', orNull(f.pan.toUpperCase()));
  offer('phone', orNull(f.phone));
  offer('email', orNull(f.email));
  offer('notes', orNull(f.notes));
  offer('stateCode', partyStateCode(f.gstin, f.stateCode) || null);
  offer('billingAddress', addressParts(f.billing));
  offer('shippingAddress', f.shipToBilling ? null : addressParts(f.shipping));
  offer('creditLimitPaise', f.creditLimit.trim() ? toPaise(f.creditLimit) : null);
  offer('paymentTermsDays', termsOf(f.terms));
  const opening = f.opening.trim() ? openingBalanceFromInput(f.type, f.opening) ?? 0 : 0;
  if (!(opening === 0 && !stored.openingBalancePaise)) offer('openingBalancePaise', opening);
  if (f.opening.trim() && f.openingDate.slice(0, 10) !== text(stored.openingBalanceDate).slice(0, 10)) patch.openingBalanceDate = f.openingDate;
  if (isSupplierSide(f.type)) {
    offer('payoutUpiId', orNull(f.upiId));
    offer('payoutBankName', orNull(f.bankName));
    offer('payoutIfsc', orNull(f.ifsc.toUpperCase()));
    offer('payoutAccountName', orNull(f.accountName));
  }
  Object.assign(patch, changedFields(partyExtrasPatch(f.extras), stored));
  if (plan && tradeOn) {
    const trade = editedTradeFields(stored, f, plan);
    if (!eqNullish(trade, stored.tradeFields && Object.keys(stored.tradeFields as Row).length ? stored.tradeFields : null)) patch.tradeFields = trade;
    if (plan.priceLevel) offer('priceListId', f.priceListId || null);
  }
  return patch;
}

/** The payout account change: the typed digits, null to remove the saved one, or none. */
export function accountNumberChange(f: PartyFormState): string | null | undefined {
  if (!isSupplierSide(f.type)) return undefined;
  const n = digits(f.accountNumber);
  if (n) return n;
  return f.removeAccount ? null : undefined;
}

/** A new party's body: each optional field only when set. */
export function newPartyBody(f: PartyFormState, plan: PartyTradePlan | null, tradeOn: boolean): Row {
  const body: Row = { displayName: f.name.trim(), type: f.type };
  const put = (k: string, v: string) => { if (v) body[k] = v; };
  put('gstin', f.gstin.trim().toUpperCase());
  put('phone', f.phone.trim());
  put('email', f.email.trim());
  put('pan', f.pan.trim().toUpperCase());
  const hasLineOrCity = !!(f.billing.line1.trim() || f.billing.city.trim());
  const billing = addressParts({ ...f.billing, state: addressStateText(f.gstin, f.stateCode, f.billing.state, hasLineOrCity) });
  if (billing) body.billingAddress = billing;
  const limit = toPaise(f.creditLimit);
  if (limit !== null) body.creditLimitPaise = limit;
  const terms = termsOf(f.terms);
  if (terms !== null) body.paymentTermsDays = terms;
  if (f.opening.trim()) {
    const opening = openingBalanceFromInput(f.type, f.opening);
    if (opening !== undefined) {
      body.openingBalancePaise = opening;
      body.openingBalanceDate = f.openingDate;
    }
  }
  put('stateCode', partyStateCode(f.gstin, f.stateCode));
  Object.assign(body, partyExtrasPayload(f.extras));
  if (plan && tradeOn) {
    const trade = partyTradeFieldsToSave(plan, f.trade);
    if (trade) body.tradeFields = trade;
    if (plan.priceLevel && f.priceListId) body.priceListId = f.priceListId;
  }
  return body;
}
