// The cloud calls of the compliance desk and its stock-credit tab, with the replies read into the
// desk's records. Online only: nothing is kept or queued.
import { documentCalls } from '../../cloud/endpoints/catalogue';
import type { SavedFile } from '../../cloud/desktop';

type Raw = Record<string, unknown>;
const obj = (v: unknown): Raw => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Raw) : {});
const list = (v: unknown): Raw[] => (Array.isArray(v) ? v.map(obj) : []);
const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const text = (v: unknown): string => (v === undefined || v === null ? '' : String(v));
const textOrNull = (v: unknown): string | null => (v === undefined || v === null || v === '' ? null : String(v));
const texts = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);

export interface CalendarEntry { key: string; form: string; periodLabel: string; dueDate: string; optional: boolean; filed: boolean; overdue: boolean }

export interface LateFeeAnswer {
  dueDate: string;
  lateFee: { daysLate: number; totalPaise: number; citation: string };
  interest: { days: number; cashTaxPaise: number; interestPaise: number; citation: string };
  totalPaise: number;
  alreadyFiled: boolean;
}

export interface GstBlock { igstPaise: number; cgstPaise: number; sgstPaise: number; cessPaise: number; taxablePaise: number }
const block = (v: unknown): GstBlock => {
  const b = obj(v);
  return { igstPaise: num(b.igstPaise), cgstPaise: num(b.cgstPaise), sgstPaise: num(b.sgstPaise), cessPaise: num(b.cessPaise), taxablePaise: num(b.taxablePaise) };
};

/** The tax of a GST block: IGST, CGST, SGST and cess. */
export const taxSum = (b: GstBlock): number => b.igstPaise + b.cgstPaise + b.sgstPaise + b.cessPaise;

export interface Gstr9 {
  fyLabel: string; dueDate: string;
  table4: Record<'A' | 'B' | 'C' | 'D' | 'G' | 'I' | 'J' | 'N', GstBlock>;
  table5: { N: GstBlock };
  turnoverPaise: number;
  table6: Record<'B' | 'C' | 'D' | 'O', GstBlock>;
  table8: { A: GstBlock; D: GstBlock };
  table9: { paidThroughItcPaise: number; paidInCashPaise: number };
  notes: string[];
}

export interface Cmp08 {
  periodLabel: string; dueDate: string; rateBps: number;
  outward: { valuePaise: number; cgstPaise: number; sgstPaise: number };
  inwardReverseCharge: GstBlock; totalTaxPaise: number;
}

export interface Gstr4Quarter { quarter: string; outwardValuePaise: number; cgstPaise: number; sgstPaise: number; rcmTaxPaise: number }
export interface Gstr4 { fyLabel: string; dueDate: string; table5: Gstr4Quarter[]; table4: { A: { taxablePaise: number } }; notes: string[] }

export interface TcsSection { code: string; label: string; until: string | null }
export interface TcsSettings { rateBps: number; section: string | null; sections: TcsSection[]; compositionRateBps: number | null; compositionDefaultBps: number | null }

export interface LossItem { productId: string; name: string; reason: string; quantity: string; unit: string; itcPaise: number }
export interface LossConfirmation { at: string; paise: number; suggestedPaise: number; reason: string | null }
export interface LossReversal { suggestedPaise: number; items: LossItem[]; missingCostEntries: number; confirmed: LossConfirmation | null }
export interface LossConfirmBody { from: string; to: string; amountPaise?: number; reason?: string }

export type StockCreditKind = 'ITC-01' | 'ITC-03';
export interface StockCreditInvoice {
  billId: string; vendorName: string | null; vendorGstin: string | null; billNumber: string | null; billDate: string;
  items: Array<{ name: string; quantity: string }>; taxablePaise: number; creditPaise: number;
}
export interface StockCredit {
  kind: StockCreditKind; asOn: string; deadline: string; daysLeft: number; invoices: StockCreditInvoice[];
  totals: { creditPaise: number }; needsCaCertificate: boolean; itemsWithoutInvoice: number; notes: string[];
}

export async function getComplianceCalendar(from: string, to: string): Promise<CalendarEntry[]> {
  const r = obj(await documentCalls.getGstComplianceCalendar({ from, to }));
  return list(r.items).map((e) => ({
    key: text(e.key), form: text(e.form), periodLabel: text(e.periodLabel), dueDate: text(e.dueDate),
    optional: e.optional === true, filed: e.filed === true, overdue: e.overdue === true,
  }));
}

export async function getLateFee(ask: { returnType: string; period: string; filedOn?: string }): Promise<LateFeeAnswer> {
  const r = obj(await documentCalls.getGstComplianceLateFee({ returnType: ask.returnType, period: ask.period, filedOn: ask.filedOn }));
  const fee = obj(r.lateFee); const interest = obj(r.interest);
  return {
    dueDate: text(r.dueDate),
    lateFee: { daysLate: num(fee.daysLate), totalPaise: num(fee.totalPaise), citation: text(fee.citation) },
    interest: { days: num(interest.days), cashTaxPaise: num(interest.cashTaxPaise), interestPaise: num(interest.interestPaise), citation: text(interest.citation) },
    totalPaise: num(r.totalPaise), alreadyFiled: r.alreadyFiled === true,
  };
}

export async function getGstr9(fy: string): Promise<Gstr9> {
  const r = obj(await documentCalls.getGstComplianceGstr9({ fy }));
  const t4 = obj(r.table4); const t6 = obj(r.table6); const t8 = obj(r.table8); const t9 = obj(r.table9);
  return {
    fyLabel: text(r.fyLabel), dueDate: text(r.dueDate),
    table4: { A: block(t4.A), B: block(t4.B), C: block(t4.C), D: block(t4.D), G: block(t4.G), I: block(t4.I), J: block(t4.J), N: block(t4.N) },
    table5: { N: block(obj(r.table5).N) },
    turnoverPaise: num(r.turnoverPaise),
    table6: { B: block(t6.B), C: block(t6.C), D: block(t6.D), O: block(t6.O) },
    table8: { A: block(t8.A), D: block(t8.D) },
    table9: { paidThroughItcPaise: num(t9.paidThroughItcPaise), paidInCashPaise: num(t9.paidInCashPaise) },
    notes: texts(r.notes),
  };
}

export async function getCmp08(period: string): Promise<Cmp08> {
  const r = obj(await documentCalls.getGstComplianceCmp08({ period }));
  const out = obj(r.outward);
  return {
    periodLabel: text(r.periodLabel), dueDate: text(r.dueDate), rateBps: num(r.rateBps),
    outward: { valuePaise: num(out.valuePaise), cgstPaise: num(out.cgstPaise), sgstPaise: num(out.sgstPaise) },
    inwardReverseCharge: block(r.inwardReverseCharge), totalTaxPaise: num(r.totalTaxPaise),
  };
}

export async function getGstr4(fy: string): Promise<Gstr4> {
  const r = obj(await documentCalls.getGstComplianceGstr4({ fy }));
  return {
    fyLabel: text(r.fyLabel), dueDate: text(r.dueDate),
    table5: list(r.table5).map((q) => ({
      quarter: text(q.quarter), outwardValuePaise: num(q.outwardValuePaise), cgstPaise: num(q.cgstPaise), sgstPaise: num(q.sgstPaise), rcmTaxPaise: num(q.rcmTaxPaise),
    })),
    table4: { A: { taxablePaise: num(obj(obj(r.table4).A).taxablePaise) } },
    notes: texts(r.notes),
  };
}

export type ComplianceCsvKind = 'gstr-9' | 'cmp-08' | 'gstr-4';

/** The cloud's CSV file of an annual return or a quarter's statement, saved; null when the save was cancelled. */
export function exportComplianceCsv(kind: ComplianceCsvKind, periodOrFy: string): Promise<SavedFile | null> {
  switch (kind) {
    case 'gstr-9': return documentCalls.exportGstComplianceGstr9Csv({ fy: periodOrFy });
    case 'gstr-4': return documentCalls.exportGstComplianceGstr4Csv({ fy: periodOrFy });
    default: return documentCalls.exportGstComplianceCmp08Csv({ period: periodOrFy });
  }
}

function settingsOf(v: unknown): TcsSettings {
  const r = obj(v);
  const opt = (x: unknown) => (typeof x === 'number' && Number.isFinite(x) ? x : null);
  return {
    rateBps: num(r.rateBps), section: textOrNull(r.section),
    sections: list(r.sections).map((s) => ({ code: text(s.code), label: text(s.label), until: textOrNull(s.until) })),
    compositionRateBps: opt(r.compositionRateBps), compositionDefaultBps: opt(r.compositionDefaultBps),
  };
}

export const getTcsSettings = async (): Promise<TcsSettings> => settingsOf(await documentCalls.getGstComplianceTcsSettings());

export type TcsSettingsPatch = { rateBps: number; section: string | null } | { compositionRateBps: number };
export const saveTcsSettings = async (patch: TcsSettingsPatch): Promise<TcsSettings> =>
  settingsOf(await documentCalls.saveGstComplianceTcsSettings(patch));

function lossOf(v: unknown): LossReversal {
  const r = obj(v);
  const c = r.confirmed && typeof r.confirmed === 'object' ? obj(r.confirmed) : null;
  return {
    suggestedPaise: num(r.suggestedPaise),
    items: list(r.items).map((i) => ({
      productId: text(i.productId), name: text(i.name), reason: text(i.reason), quantity: text(i.quantity), unit: text(i.unit), itcPaise: num(i.itcPaise),
    })),
    missingCostEntries: num(r.missingCostEntries),
    confirmed: c ? { at: text(c.at), paise: num(c.paise), suggestedPaise: num(c.suggestedPaise), reason: textOrNull(c.reason) } : null,
  };
}

export const getLossReversal = async (range: { from: string; to: string }): Promise<LossReversal> =>
  lossOf(await documentCalls.getBillingReportsGstr3bLossReversal(range));
export const confirmLossReversal = (body: LossConfirmBody): Promise<unknown> => documentCalls.createBillingReportsGstr3bLossReversal(body);
export const undoLossReversal = (range: { from: string; to: string }): Promise<unknown> =>
  documentCalls.deleteBillingReportsGstr3bLossReversal({ query: range });

export async function getStockCredit(kind: StockCreditKind, asOn: string): Promise<StockCredit> {
  const r = obj(await documentCalls.getBillingReportsItcStock({ kind, asOn }));
  return {
    kind: r.kind === 'ITC-03' ? 'ITC-03' : 'ITC-01', asOn: text(r.asOn) || asOn, deadline: text(r.deadline), daysLeft: num(r.daysLeft),
    invoices: list(r.invoices).map((b) => ({
      billId: text(b.billId), vendorName: textOrNull(b.vendorName), vendorGstin: textOrNull(b.vendorGstin), billNumber: textOrNull(b.billNumber),
      billDate: text(b.billDate), items: list(b.items).map((i) => ({ name: text(i.name), quantity: text(i.quantity) })),
      taxablePaise: num(b.taxablePaise), creditPaise: num(b.creditPaise),
    })),
    totals: { creditPaise: num(obj(r.totals).creditPaise) }, needsCaCertificate: r.needsCaCertificate === true,
    itemsWithoutInvoice: num(r.itemsWithoutInvoice), notes: texts(r.notes),
  };
}
