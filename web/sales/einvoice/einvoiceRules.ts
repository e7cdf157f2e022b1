// What the e-invoice desk reads and sends: the cloud's records, the reason tables, and the checks a
// form passes before its button may send it. The cloud decides everything else.
import { markText } from '../../i18n/translate';
import { documentCalls, EWAY_BILL_THRESHOLD_PAISE } from '../../cloud/endpoints/catalogueDocuments';

export type IrnStatus = 'generated' | 'pending' | 'cancelled' | 'not_applicable' | string;
export type IrpWindow = { applies: boolean; state: string; lastDay?: string | null };
export type VehicleSum = { billCount: number; vehicleNumber: string; totalPaise: number };
export type TransportMode = 'ROAD' | 'RAIL' | 'AIR' | 'SHIP';

export interface EwayBill {
  id: string; ewbNumber: string; status: string; mode?: string | null; vehicleNumber?: string | null;
  transportDocNumber?: string | null; transportMode?: TransportMode | null; validUntil?: string | null; cancellableUntil?: string | null;
}

export interface EInvoiceRow {
  invoiceId: string; invoiceNumber?: string | null; invoiceDate?: string | null; buyerName?: string | null; totalPaise: number;
  irnStatus: IrnStatus; irn?: string | null; ackDate?: string | null; cancellableUntil?: string | null; irpWindow?: IrpWindow | null;
  ewayBill?: EwayBill | null; ewayRequired?: boolean; ewayMayRaiseAnyway?: boolean; ewayVehicleSum?: VehicleSum | null; ewayCollect?: boolean;
}

export interface EInvoiceOverview {
  mode: string;
  counts: { generated: number; pending: number; cancelled: number; not_applicable: number };
  eInvoiceMandatory: boolean | null;
  invoices: EInvoiceRow[];
}

export const EWAY_VALUE_LIMIT_PAISE = EWAY_BILL_THRESHOLD_PAISE;
const EXTEND_WINDOW_MS = 8 * 3_600_000;

type Reasons = ReadonlyArray<readonly [number, string]>;
export const IRN_CANCEL_REASONS: Reasons = [[1, markText('Duplicate')], [2, markText('Data entry mistake')], [3, markText('Order cancelled')], [4, markText('Other')]];
export const EWB_CANCEL_REASONS: Reasons = [[1, markText('Duplicate')], [2, markText('Order cancelled')], [3, markText('Data entry mistake')], [4, markText('Other')]];
export const VEHICLE_CHANGE_REASONS: Reasons = [[1, markText('Vehicle broke down')], [2, markText('Transhipment')], [3, markText('Other (say what)')],
  [4, markText('First vehicle (was left to the transporter)')]];
export const EWB_EXTEND_REASONS: Reasons = [[1, markText('Natural calamity')], [2, markText('Law and order')], [4, markText('Transhipment')], [5, markText('Accident')],
  [99, markText('Other')]];

export const TRIP_CHANGE_REASONS: Reasons = [[1, markText('Vehicle broke down')], [2, markText('Transhipment')], [3, markText('Other (say what)')],
  [4, markText('First vehicle')]];

export interface TripSheet {
  id: string; cewbNumber: string; status: string; mode?: string | null; vehicleNumber?: string | null; fromPlace?: string | null;
  fromStateCode?: string | null; generatedAt?: string | null; ewbNumbers?: string[];
}

export const isSample = (mode: string | null | undefined) => mode !== 'live';

/** Vehicle numbers go out upper-cased with every blank taken out. */
export function normaliseVehicle(text: string): string {
  return text.replace(/\s+/g, '').toUpperCase();
}

const ms = (iso: string | null | undefined) => (iso ? Date.parse(iso) : NaN);
/** True while the moment lies ahead. */
export const ahead = (iso: string | null | undefined, now: number) => ms(iso) > now;

/** Open from 8 hours before to 8 hours after the e-way bill runs out. */
export function extendWindowOpen(validUntil: string | null | undefined, now: number): boolean {
  const until = ms(validUntil);
  return Number.isFinite(until) && now >= until - EXTEND_WINDOW_MS && now <= until + EXTEND_WINDOW_MS;
}

const kmOk = (t: string) => /^\d{1,4}$/.test(t.trim()) && Number(t) >= 1;
const remarkOk = (t: string) => t.trim().length >= 3;

export type RaiseForm = {
  distance: string; mode: TransportMode; vehicle: string; docNumber: string; docDate: string;
  transporterId: string; transporterName: string; anyway: boolean;
};

/** The raise body, or null while the form may not be sent. */
export function raiseBody(f: RaiseForm, totalPaise: number): Record<string, unknown> | null {
  const within = totalPaise <= EWAY_VALUE_LIMIT_PAISE;
  if (!kmOk(f.distance) || (within && !f.anyway)) return null;
  const body: Record<string, unknown> = { distanceKm: Number(f.distance.trim()), transportMode: f.mode };
  if (f.mode === 'ROAD') {
    if (f.vehicle.trim()) body.vehicleNumber = normaliseVehicle(f.vehicle);
  } else {
    body.transportDocNumber = f.docNumber.trim();
    body.transportDocDate = f.docDate;
  }
  if (f.transporterId.trim()) body.transporterId = normaliseVehicle(f.transporterId);
  if (f.transporterName.trim()) body.transporterName = f.transporterName.trim();
  if (within) body.voluntary = true;
  return body;
}

export type VehicleForm = { reason: number; vehicle: string; place: string; remark: string };
export function vehicleBody(f: VehicleForm): Record<string, unknown> | null {
  const vehicle = normaliseVehicle(f.vehicle);
  if (vehicle.length < 6 || f.place.trim().length < 2 || (f.reason === 3 && !f.remark.trim())) return null;
  const body: Record<string, unknown> = { vehicleNumber: vehicle, fromPlace: f.place.trim(), reasonCode: f.reason, transportMode: 'ROAD' };
  if (f.remark.trim()) body.remark = f.remark.trim();
  return body;
}

export type ExtendForm = { moving: boolean; vehicle: string; place: string; state: string; pin: string; km: string; reason: number; remark: string };
export function extendBody(f: ExtendForm, road: boolean): Record<string, unknown> | null {
  const needVehicle = f.moving && road;
  if (!f.state || f.place.trim().length < 3 || !/^\d{6}$/.test(f.pin) || !kmOk(f.km) || !remarkOk(f.remark)) return null;
  if (needVehicle && normaliseVehicle(f.vehicle).length < 6) return null;
  const body: Record<string, unknown> = {
    fromPlace: f.place.trim(), fromStateCode: f.state, fromPincode: f.pin, remainingDistanceKm: Number(f.km.trim()),
    consignmentStatus: f.moving ? 'M' : 'T', reasonCode: f.reason, remark: f.remark.trim(),
  };
  if (needVehicle) body.vehicleNumber = normaliseVehicle(f.vehicle);
  return body;
}

export function cancelBody(reason: number, remark: string): { reasonCode: number; remark: string } | null {
  return remarkOk(remark) ? { reasonCode: reason, remark: remark.trim() } : null;
}

export const einvoiceApi = {
  overview: () => documentCalls.getEInvoice<EInvoiceOverview>(),
  generate: (invoiceId: string) => documentCalls.generateEInvoice(invoiceId, {}),
  bulk: (invoiceIds: string[]) =>
    documentCalls.createEInvoiceBulkGenerate<{ generated: number; failed: number; results: Array<{ ok: boolean; error?: string | null }> }>({ invoiceIds }),
  cancelIrn: (invoiceId: string, body: object) => documentCalls.cancelEInvoice(invoiceId, body),
  raise: (invoiceId: string, body: object) => documentCalls.generateEWayBill(invoiceId, body),
  vehicle: (ewayBillId: string, body: object) => documentCalls.updateEWayBillVehicle(ewayBillId, body),
  cancelEway: (ewayBillId: string, body: object) => documentCalls.cancelEWayBill(ewayBillId, body),
  extend: (ewayBillId: string, body: object) => documentCalls.extendEWayBill(ewayBillId, body),
  tripSheets: () => documentCalls.getEWayBillConsolidated<{ consolidated?: TripSheet[] }>(),
  makeTripSheet: (body: object) => documentCalls.createEWayBillConsolidated(body),
  changeTripVehicle: (id: string, body: object) => documentCalls.regenerateEWayBillConsolidated(id, body),
};
