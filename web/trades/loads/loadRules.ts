// The new-load form's checks and the body it sends, and how a load's packing and totals read.
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import type { Picked } from '../factory/factoryBits';
import { lineCounts, loadLineProblem, percentToBps, type LoadKind, type LoadLineDraft, type PackKind } from './mfgSections';

export type LoadStatus = 'OPEN' | 'DISPATCHED' | 'CANCELLED';
export const STATUS_WORDS: Readonly<Record<LoadStatus, string>> = {
  OPEN: markText('Not dispatched'), DISPATCHED: markText('Dispatched'), CANCELLED: markText('Cancelled'),
};

export interface LoadTotals { cartons?: number; pallets?: number; drums?: number; bags?: number; boxes?: number; valuePaise?: number | null }
export interface LoadLine {
  productName: string; shade?: string | null; calibre?: string | null; grade?: string | null; batchNo?: string | null;
  quantity: string; unit?: string | null; packKind?: PackKind | null; packCount?: number | null; palletCount?: number | null;
  packSize?: string | null; valuePaise?: number | null;
}
export interface TruckLoad {
  id: string; number: string; kind: LoadKind; status: LoadStatus; customerName: string; loadedOn: string;
  truckNo?: string | null; driverName?: string | null; challanNumber?: string | null; ewayBillNumber?: string | null;
  certificateNo?: string | null; safetySheetRef?: string | null; hazardNote?: string | null; brokerName?: string | null;
  brokerBps?: number | null; commissionPaise?: number | null; brokerPaidOn?: string | null; cancelReason?: string | null;
  lines: LoadLine[]; totals: LoadTotals;
}
export interface LoadRow {
  id: string; number: string; kind: LoadKind; loadedOn: string; customerName: string; truckNo?: string | null;
  totals: LoadTotals; certificateNo?: string | null; hazardNote?: string | null; status: LoadStatus;
}

/** The load form as typed. */
export interface LoadForm {
  customer: Picked | null;
  truckNo: string;
  driverName: string;
  loadedOn: string;
  ewayBillNumber: string;
  broker: Picked | null;
  commission: string;
  certificateNo: string;
  safetySheetRef: string;
  hazardNote: string;
  notes: string;
  lines: LoadLineDraft[];
}

/** The first reason the form cannot be saved, in the order a clerk fixes them; null when it can. */
export function loadFormProblem(f: LoadForm, kind: LoadKind, rupees: (text: string) => number | null): string | null {
  if (!f.customer) return translate('Pick the customer');
  const commission = f.commission.trim();
  if (f.broker && commission && percentToBps(commission) === null) return translate('The commission is a percent from 0 to 100, like 1.5');
  if (!f.broker && commission) return translate('Pick the broker or agent the commission is for');
  const eway = f.ewayBillNumber.trim();
  if (eway && !/^\d{12}$/.test(eway)) return translate('An e-way bill number has 12 digits');
  const counted = f.lines.filter(lineCounts);
  if (counted.length === 0) return translate('Add the goods');
  for (let i = 0; i < counted.length; i += 1) {
    const p = loadLineProblem(counted[i], kind, i + 1, rupees);
    if (p) return p;
  }
  return null;
}

const given = (text: string): string | undefined => (text.trim() ? text.trim() : undefined);

/** The body of a checked form: only what was given, and only the kind's own fields. */
export function loadPayload(f: LoadForm, kind: LoadKind, rupees: (text: string) => number | null): Record<string, unknown> {
  const tiles = kind === 'TILES';
  const body: Record<string, unknown> = { kind, contactId: f.customer?.id, truckNo: f.truckNo.trim(), loadedOn: f.loadedOn };
  if (f.broker) {
    body.brokerContactId = f.broker.id;
    body.brokerBps = f.commission.trim() ? percentToBps(f.commission) : 0;
  }
  const more: Record<string, string | undefined> = { driverName: given(f.driverName), ewayBillNumber: given(f.ewayBillNumber), notes: given(f.notes) };
  if (!tiles) Object.assign(more, { certificateNo: given(f.certificateNo), safetySheetRef: given(f.safetySheetRef), hazardNote: given(f.hazardNote) });
  for (const [k, v] of Object.entries(more)) if (v !== undefined) body[k] = v;
  body.lines = f.lines.filter(lineCounts).map((l) => {
    const line: Record<string, unknown> = { productId: l.item?.id, quantity: l.quantity.trim() };
    if (l.rate.trim()) line.ratePaise = rupees(l.rate.trim());
    const texts: Record<string, string | undefined> = tiles
      ? { shade: given(l.shade), calibre: given(l.calibre), grade: given(l.grade) }
      : { batchNo: given(l.batchNo) };
    texts.packSize = given(l.packSize);
    for (const [k, v] of Object.entries(texts)) if (v !== undefined) line[k] = v;
    if (l.packCount.trim()) { line.packKind = l.packKind; line.packCount = Number(l.packCount.trim()); }
    if (l.palletCount.trim()) line.palletCount = Number(l.palletCount.trim());
    return line;
  });
  return body;
}

const PACK_WORDS: Readonly<Record<PackKind, string>> = {
  CARTON: markText('cartons'), PALLET: markText('pallets'), DRUM: markText('drums'), BAG: markText('bags'), BOX: markText('boxes'),
};

/** A line's packing: "30 cartons · 2 pallets · 200 L drum", or "—". */
export function packingText(l: LoadLine): string {
  const parts: string[] = [];
  if (l.packKind && l.packCount) parts.push(translateWith('{0} {1}', l.packCount, translate(PACK_WORDS[l.packKind])));
  if (l.palletCount) parts.push(translateWith('{0} pallets', l.palletCount));
  if (l.packSize) parts.push(l.packSize);
  return parts.length ? parts.join(' · ') : '—';
}

const TOTAL_WORDS: Readonly<Record<LoadKind, readonly [keyof LoadTotals, string][]>> = {
  TILES: [['cartons', markText('{0} cartons')], ['pallets', markText('{0} pallets')]],
  CHEMICALS: [['drums', markText('{0} drums')], ['bags', markText('{0} bags')], ['boxes', markText('{0} boxes')]],
};

/** The packings above zero of the kind, then the value when known; "—" when there is nothing. */
export function loadTotalsText(t: LoadTotals | null | undefined, kind: LoadKind): string {
  const parts: string[] = [];
  for (const [key, word] of TOTAL_WORDS[kind]) {
    const n = Number(t?.[key] ?? 0);
    if (n > 0) parts.push(translateWith(word, n));
  }
  if (typeof t?.valuePaise === 'number') parts.push(`${translate('Value')} ${formatMoney(t.valuePaise)}`);
  return parts.length ? parts.join(' · ') : '—';
}

/** The file name of a load's loading list: its number with "/" made "-". */
export const loadFileName = (number: string): string => `${number.replace(/\//g, '-')}.pdf`;
