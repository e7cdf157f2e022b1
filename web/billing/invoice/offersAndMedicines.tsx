// The invoice editor's offers and medicine hooks in one place: schemes worked into the rows the
// draft is built from, the coupon and points card, the patient and doctor card of a chemist's or
// clinic's bill, the MRP discount of a regular customer, and the texts that stop the bill.
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { toBps, toPaise } from '../../shell/format';
import { autoBatch, isPickedBatchExpired } from '../../counter/batches';
import { knownBatches } from '../../counter/batchMemory';
import { isWalkIn } from '../../parties/walkIn';
import { SCHEME_NOT_YET_TEXT, SCHEME_TEXT, applySchemes, isLoyaltyOn, offersOnBill, schemeFor, type SchemeRowResult } from '../../trades/offers/offers';
import { CouponPointsCard, offerProblemText, useCouponResult, useLoyaltyBalance, useShopOffers } from '../../trades/offers/CouponPoints';
import { billChecks, mrpPrices } from '../../trades/pharmacy/billChecks';
import { PatientCard, doctorChoices, usePharmacyDoctors } from '../../trades/pharmacy/PatientCard';
import { PharmacyRowExtras } from '../../trades/pharmacy/RowExtras';
import { RxPhotoPicker, type RxPicked } from '../../trades/pharmacy/RxPhotoPicker';
import { canQueueRxPhoto, queueRxPhoto, sendRxPhotos } from '../../trades/pharmacy/rxPhotos';
import { TradeFieldsSlot } from '../editor/TradeFieldsSlot';
import type { TradeFieldDef } from '../../trades/fieldTypes';
import { isFilled, rowQty, unitFactorMillis, type InvoiceForm, type InvoiceFormRow } from './form';

const fieldsOf = (p: unknown): Record<string, unknown> | null =>
  p && typeof p === 'object' && (p as { tradeFields?: unknown }).tradeFields && typeof (p as { tradeFields?: unknown }).tradeFields === 'object'
    ? (p as { tradeFields: Record<string, unknown> }).tradeFields : null;

const rowPrice = (r: InvoiceFormRow): number | null => toPaise(r.priceOverride) ?? (r.product?.sellingPricePaise ?? r.service?.sellingPricePaise as number | undefined) ?? null;

/** A row's share of the bill base: its amount less its own discounts. */
function rowBase(r: InvoiceFormRow): number {
  const gross = Math.round(((rowQty(r) ?? 0) * (rowPrice(r) ?? 0)) / 1000);
  const pct = toBps(r.discountPct) ?? 0;
  return Math.max(0, gross - Math.round((gross * pct) / 10000) - (toPaise(r.discount) ?? 0));
}

function rowMrp(r: InvoiceFormRow): number | null {
  const p = r.product;
  if (!p) return null;
  const batch = r.batchId ? knownBatches(p.id)?.find((b) => b.id === r.batchId) : undefined;
  const mrp = typeof batch?.mrpPaise === 'number' ? batch.mrpPaise : p.mrpPaise;
  return typeof mrp === 'number' && mrp > 0 ? Math.round((mrp * unitFactorMillis(r)) / 1000) : null;
}

function rowExpired(r: InvoiceFormRow, now: number): boolean {
  const p = r.product;
  if (!p?.tracksBatches) return false;
  const batches = knownBatches(p.id);
  if (!batches) return false;
  return r.batchId ? isPickedBatchExpired(batches, r.batchId, now) : autoBatch(batches, now)?.expired === true;
}

export interface TradeRulesInput {
  form: InvoiceForm;
  setForm: (fn: (f: InvoiceForm) => InvoiceForm) => void;
  shop: string | null;
  business: unknown;
  trade: string | null;
  hRx: boolean;
  online: boolean;
  isNew: boolean;
  patientMore: readonly TradeFieldDef[];
  bills: readonly Record<string, unknown>[];
}

export interface TradeRules {
  loyaltyOn: boolean;
  /** The form the draft is built from: the schemes' free quantities and discounts in the empty boxes. */
  draftForm: InvoiceForm;
  pointsRedeem: number;
  blocks: string[];
  /** The blocks by what they are about, for the editor's ordered checks. */
  ordered: { atPrice: string | null; expired: string | null; schedule: string | null; offers: string | null };
  patientCard: ReactNode;
  offersCard: ReactNode;
  rowExtra: (row: InvoiceFormRow, change: (patch: Partial<InvoiceFormRow>) => void, short: boolean) => ReactNode;
  /** Why the bill cannot be saved with its photo, asked before the save. */
  beforeSave: () => Promise<string | null>;
  /** The photo queued with the saved bill and sent. */
  afterSave: (serverId: string) => Promise<void>;
}

export function useTradeRules({ form, setForm, shop, business, trade, hRx, online, isNew, patientMore, bills }: TradeRulesInput): TradeRules {
  const loyaltyOn = isLoyaltyOn(business as never);
  const offers = useShopOffers(shop, loyaltyOn, online);
  const filled = form.rows.filter(isFilled);
  const customerId = form.customer ? String(form.customer.serverId ?? form.customer.id) : null;
  const customerFields = fieldsOf(form.customer);
  const now = Date.now();

  const schemed = useMemo(() => {
    if (!offers?.schemes.length) return { form, by: new Map<number, { name: string; res: SchemeRowResult }>() };
    const withIds = form.rows.map((r) => {
      const s = r.product ? schemeFor(offers.schemes, r.product.id, r.product.parentProductId ?? null, now) : null;
      return { r, schemeId: s?.id ?? null };
    });
    const got = applySchemes(offers.schemes, withIds.map(({ r, schemeId }) => ({
      key: r.key, schemeId, qty: r.quantity, unitPricePaise: rowPrice(r), free: r.free, discount: r.discount })));
    const by = new Map<number, { name: string; res: SchemeRowResult }>();
    for (const { r, schemeId } of withIds) {
      const res = got.get(r.key);
      const name = offers.schemes.find((x) => x.id === schemeId)?.name;
      if (res && name) by.set(r.key, { name, res });
    }
    if (!got.size) return { form, by };
    return { by, form: { ...form, rows: form.rows.map((r) => {
      const g = got.get(r.key);
      return g?.changed ? { ...r, free: g.free, discount: g.discount, schemeId: g.schemeId } : r;
    }) } };
  }, [form, offers]); // eslint-disable-line react-hooks/exhaustive-deps
  const draftForm = schemed.form;

  const base = filled.reduce((s, r) => s + rowBase(draftForm.rows.find((x) => x.key === r.key) ?? r), 0);
  const offersOn = loyaltyOn && filled.length > 0;
  const coupon = useCouponResult(form.couponCode, base, customerId, online, offers, offersOn);
  const balance = useLoyaltyBalance(customerId, online, offersOn);
  const rules = balance.state === 'read' && balance.balance.rules?.enabled ? balance.balance : null;
  const settings = offers?.loyalty ?? (rules ? { minRedeemPoints: rules.rules.minRedeemPoints ?? 0, redeemValuePaise: rules.rules.redeemValuePaise ?? 0 } : null);
  const onBill = offersOnBill(coupon, offersOn ? form.pointsText : '', settings, rules ? rules.balance : null);

  const patient = form.patient;
  const address = typeof form.tradeHdr?.patientAddress === 'string' ? form.tradeHdr.patientAddress : '';
  const checks = billChecks({
    trade, hRx, billDay: form.invoiceDate, customerFields, header: patient, address,
    rows: filled.map((r) => ({
      name: String(r.product?.name ?? r.service?.name ?? ''), salt: r.product?.saltComposition ?? null, schedule: r.product?.drugSchedule ?? null,
      discount: r.discount, discountPct: r.discountPct, expired: rowExpired(r, now), expiredReason: r.expiredReason,
      sacCode: (r.service?.sacCode as string | null | undefined) ?? null,
    })),
    billDiscountPaise: form.billDisc.trim() && (toPaise(form.billDisc) ?? toBps(form.billDisc) ?? 0) > 0 ? 1 : 0,
    couponTyped: loyaltyOn && form.couponCode.trim() !== '', pointsUsed: loyaltyOn && /[1-9]/.test(form.pointsText),
  });

  // The MRP discount is typed into each row once; the clerk's later edits of that row stand.
  const mrpDone = useRef(new Set<number>());
  useEffect(() => {
    const due = mrpPrices(form.rows.map((r) => ({
      key: r.key, hasItem: Boolean(r.product), ownUnit: !r.unit, typedPrice: r.priceOverride, discount: r.discount, discountPct: r.discountPct,
      schedule: r.product?.drugSchedule, mrpPaise: rowMrp(r), batchesRead: !r.product?.tracksBatches || knownBatches(r.product.id) !== undefined,
    })), checks.mrpPct, mrpDone.current);
    if (!due.length) return;
    for (const d of due) mrpDone.current.add(d.key);
    setForm((f) => ({ ...f, rows: f.rows.map((r) => {
      const d = due.find((x) => x.key === r.key);
      return d ? { ...r, priceOverride: d.price, inclusive: true } : r;
    }) }));
  });

  // A new bill for a known customer starts from their last patient and doctor on this computer, else their trade fields.
  const prefilled = useRef<string | null>(null);
  useEffect(() => {
    const c = form.customer;
    if (!isNew || !checks.patientCard || !c || isWalkIn(c as never) || prefilled.current === c.id) return;
    prefilled.current = c.id;
    const p = form.patient;
    if (p.patientName.trim() || p.doctorName.trim()) return;
    const mine = bills.filter((b) => b.contactId === c.id || (c.serverId && b.contactId === c.serverId))
      .filter((b) => b.patientName || b.doctorName).sort((a, b) => String(b.createdAt ?? '').localeCompare(String(a.createdAt ?? '')))[0];
    const f = customerFields ?? {};
    const str = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
    const next = trade === 'pharmacy' && mine
      ? { patientName: str(mine.patientName), patientAge: str(mine.patientAge), doctorName: str(mine.doctorName), doctorRegNo: str(mine.doctorRegNo) }
      : { patientName: trade === 'clinic' ? String(c.displayName ?? '') : '', patientAge: str(f.patientAge), doctorName: str(f.regularDoctor), doctorRegNo: '' };
    if (Object.values(next).some(Boolean)) setForm((x) => ({ ...x, patient: next }));
  }, [form.customer, checks.patientCard]); // eslint-disable-line react-hooks/exhaustive-deps

  const [left, setLeft] = useState(false);
  const [photo, setPhoto] = useState<RxPicked | null>(null);
  const photoOn = trade === 'pharmacy' && isNew;
  const beforeSave = async () => (photoOn && photo ? canQueueRxPhoto(photo.dataUrl).then((t) => (t ? translate(t) : null)) : null);
  const afterSave = async (serverId: string) => {
    if (!photoOn || !photo) return;
    const refused = await queueRxPhoto(serverId, serverId, photo.dataUrl, photo.consent);
    // The editor ignores a failed send: the next sync run sends it.
    if (!refused) await sendRxPhotos().catch(() => undefined);
  };
  const reply = usePharmacyDoctors(trade === 'pharmacy', online);
  const doctors = useMemo(() => doctorChoices(customerFields?.regularDoctor as string | undefined, bills, reply), [customerFields, bills, reply]);

  const blocks = [...checks.blocks.map((t) => translate(t)), ...(loyaltyOn && onBill.problem ? [offerProblemText(onBill.problem)] : [])];
  const tr = (t: string | null) => (t ? translate(t) : null);
  const ordered = { atPrice: tr(checks.named.atPrice), expired: tr(checks.named.expired), schedule: tr(checks.named.schedule),
    offers: loyaltyOn && onBill.problem ? offerProblemText(onBill.problem) : null };
  // The editor always asks the patient address, even where the trade's fields leave it out.
  const more = (
    <>
      {photoOn && <RxPhotoPicker photo={photo?.dataUrl ?? null} onPhoto={setPhoto} />}
      {!patientMore.some((f) => f.key === 'patientAddress') && (
        <label className="field">{translate('Patient address')}
          <input value={address} maxLength={200} onChange={(e) => setForm((f) => ({ ...f, tradeHdr: { ...(f.tradeHdr ?? {}), patientAddress: e.target.value } }))} />
        </label>
      )}
      {patientMore.length > 0 && (
        <TradeFieldsSlot idPrefix="pt" fields={patientMore} values={form.tradeHdr} onChange={(v) => setForm((f) => ({ ...f, tradeHdr: v ?? null }))} />
      )}
    </>
  );
  const rowExtra = (r: InvoiceFormRow, change: (patch: Partial<InvoiceFormRow>) => void, short: boolean): ReactNode => {
    const sc = schemed.by.get(r.key);
    const strip = sc ? <span className="muted">{translateWith(sc.res.changed || sc.res.reached ? SCHEME_TEXT : SCHEME_NOT_YET_TEXT, sc.name)}</span> : null;
    if (trade !== 'pharmacy' || !r.product) return strip;
    const p = r.product;
    return (
      <>
        {strip}
        <PharmacyRowExtras productId={p.id} schedule={p.drugSchedule} salt={p.saltComposition} refill={r.refill} short={short} online={online}
          onRefill={(d) => change({ refill: d })}
          // The picked item's own fields come from this computer's copy of it.
          onSubstitute={(s) => change({ product: { id: s.id, name: s.name, sellingPricePaise: s.sellingPricePaise ?? null, saltComposition: p.saltComposition,
            isActive: true } as typeof p,
            unit: '', inclusive: null, batchId: undefined, priceOverride: '', serials: undefined, expiredReason: undefined, hydrate: 'fields' })} />
      </>
    );
  };
  return {
    loyaltyOn,
    rowExtra,
    beforeSave,
    afterSave,
    draftForm,
    pointsRedeem: loyaltyOn ? onBill.points : 0,
    blocks,
    ordered,
    patientCard: checks.patientCard && filled.length > 0 ? (
      <PatientCard value={patient} onChange={(v) => setForm((f) => ({ ...f, patient: v }))} doctors={doctors} hint={checks.hint} warn={left}
        onLeave={() => setLeft(true)} licence={checks.licence} mrpPct={checks.mrpPct} warnings={checks.warnings} consultNote={checks.consultNote} more={more} />
    ) : null,
    offersCard: offersOn ? (
      <CouponPointsCard code={form.couponCode} onCode={(v) => setForm((f) => ({ ...f, couponCode: v }))} points={form.pointsText}
        onPoints={(v) => setForm((f) => ({ ...f, pointsText: v }))} coupon={coupon} balance={balance} hasCustomer={Boolean(customerId)} online={online} />
    ) : null,
  };
}
