// Booking or changing a lorry receipt. The freight is typed, or worked out from a rate and a basis;
// the charges and the advance are checked as they are typed; saving goes through the offline keep.
import { useEffect, useMemo, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney, istDay } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import type { Route } from '../../shell/frame/route';
import { DocPartyPicker, type DocParty } from '../../billing/editor/DocPartyPicker';
import { PartyFixAlert } from '../../billing/editor/PartyFixAlert';
import { ewayBillProblem, lrDateProblem, parsePackages, vehicleNoProblem } from '../rules/lorry';
import { OfflineNotice } from '../desk/OfflineNotice';
import { createConsignmentNote, getConsignmentNote, listBranches, listConsignmentNotes, updateConsignmentNote, type LrBranch } from './api';
import {
  CHARGE_KEYS, CHARGE_LABELS, RATE_BASES, RATE_BASIS_LABELS, chargesProblem, freightFromRate, freightTotals, parseWeightGrams, readRupees,
  samePlace, type ChargeKey, type PaymentBasis, type RateBasis,
} from './freight';
import {
  BILL_TO_LABELS, EWAY_NEED_TEXTS, GST_BY_LABELS, MODE_LABELS, PAYMENT_LABELS, canEditLr, ewayNeed, isBilled, type LorryReceipt,
} from './lrRules';
import { Field, LR_NOUN } from './parts';

type Draft = Record<string, string>;
const TEXT_FIELDS = ['fromPlace', 'toPlace', 'vehicleNo', 'driverName', 'driverPhone', 'goodsDescription', 'packageUnit', 'weightKg',
  'ewayBillNo', 'insurancePolicyNo', 'consignorInvoiceNo', 'consignorInvoiceDate', 'goodsHsn', 'fromPin', 'toPin', 'otherChargeNote', 'terms', 'notes'] as const;
const RUPEE_FIELDS = ['declaredValuePaise', 'consignorInvoiceValuePaise', 'ratePaise', 'minFreightPaise', 'freightPaise', 'advancePaise', ...CHARGE_KEYS] as const;

const rupeeText = (p: number | null | undefined): string => (typeof p === 'number' ? (p % 100 === 0 ? String(p / 100) : (p / 100).toFixed(2)) : '');

interface Start { consignor?: { id: string; name: string }; fromPlace?: string; toPlace?: string; vehicleNo?: string; goods?: string;
  packages?: number | string; weightKg?: string; freight?: string; basis?: PaymentBasis; consigneeSaid?: string }

function draftOf(lr: LorryReceipt | null, start: Start | undefined, forwardCharge: boolean): Draft {
  const d: Draft = { lrDate: istDay(), paymentBasis: start?.basis ?? 'TO_PAY', billTo: 'CONSIGNEE', gstPaidBy: forwardCharge ? 'TRANSPORTER' : 'CONSIGNEE',
    rateBasis: '', riskBy: '', bookingBranchId: '', deliveryBranchId: '', paidAtBookingMode: '', packages: '' };
  for (const k of TEXT_FIELDS) d[k] = '';
  for (const k of RUPEE_FIELDS) d[k] = '';
  if (start) {
    Object.assign(d, { fromPlace: start.fromPlace ?? '', toPlace: start.toPlace ?? '', vehicleNo: start.vehicleNo ?? '', goodsDescription: start.goods ?? '',
      packages: start.packages !== undefined ? String(start.packages) : '', weightKg: start.weightKg ?? '', freightPaise: start.freight ?? '' });
  }
  if (!lr) return d;
  for (const k of TEXT_FIELDS) d[k] = (lr[k] as string | null | undefined) ?? '';
  for (const k of RUPEE_FIELDS) d[k] = rupeeText(lr[k] as number | null | undefined);
  Object.assign(d, { lrDate: (lr.lrDate ?? '').slice(0, 10), paymentBasis: lr.paymentBasis ?? 'TO_PAY', billTo: lr.billTo ?? 'CONSIGNEE',
    gstPaidBy: lr.gstPaidBy ?? d.gstPaidBy, rateBasis: lr.rateBasis ?? '', riskBy: lr.riskBy ?? '', bookingBranchId: lr.bookingBranchId ?? '',
    deliveryBranchId: lr.deliveryBranchId ?? '', paidAtBookingMode: lr.paidAtBookingMode ?? '', packages: lr.packages ? String(lr.packages) : '' });
  return d;
}

export function LrForm({ id, start, forwardCharge, open }: { id: string | null; start?: unknown; forwardCharge: boolean; open: (r: Partial<Route>) => void }) {
  const existing = useLoad(() => (id ? getConsignmentNote(id) : Promise.resolve(null)), [id]);
  if (id && !existing.data) return existing.error ? <div className="error" role="alert">{existing.error}</div> : <div className="muted">{translate('Loading…')}</div>;
  const lr = existing.data ?? null;
  if (lr && !canEditLr(lr)) {
    return <div className="card" style={{ padding: 20 }}>{isBilled(lr) ? translate('This LR is on a freight bill — it cannot be changed.') : translate('This LR is cancelled — it cannot be changed.')}</div>;
  }
  return <LrFormBody key={lr?.id ?? 'new'} lr={lr} start={start as Start | undefined} forwardCharge={forwardCharge} open={open} />;
}

function LrFormBody({ lr, start, forwardCharge, open }: { lr: LorryReceipt | null; start?: Start; forwardCharge: boolean; open: (r: Partial<Route>) => void }) {
  const [d, setD] = useState<Draft>(() => draftOf(lr, start, forwardCharge));
  const [consignor, setConsignor] = useState<DocParty | null>(lr?.consignorContactId ? { id: lr.consignorContactId, name: lr.consignorName ?? '' } : start?.consignor ?? null);
  const [consignee, setConsignee] = useState<DocParty | null>(lr?.consigneeContactId ? { id: lr.consigneeContactId, name: lr.consigneeName ?? '' } : null);
  const [saveError, setSaveError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [dupes, setDupes] = useState<string[]>([]);
  const branches = useLoad(() => listBranches().catch(() => [] as LrBranch[]), []);
  const set = (k: string, v: string) => setD((x) => ({ ...x, [k]: v }));
  const today = istDay();

  const money = useMemo(() => {
    const bad: Record<string, boolean> = {};
    const val: Record<string, number | null> = {};
    for (const k of RUPEE_FIELDS) {
      const t = d[k].trim();
      val[k] = t ? readRupees(t) : null;
      bad[k] = !!t && val[k] === null;
    }
    return { val, bad };
  }, [d]);
  const packages = d.packages.trim() ? parsePackages(d.packages) : null;
  const basis = d.rateBasis as RateBasis | '';
  const worked = basis && money.val.ratePaise !== null
    ? freightFromRate({ basis, ratePaise: money.val.ratePaise, weightKg: d.weightKg, packages, minFreightPaise: money.val.minFreightPaise })
    : null;
  const freight = basis ? (worked && 'paise' in worked && (money.val.ratePaise ?? 0) > 0 ? worked.paise : null) : money.val.freightPaise;
  const freightFault = basis ? (worked && 'problem' in worked ? worked.problem : null)
    : money.bad.freightPaise ? translate('Type the freight in rupees, like 12000 or 12000.50') : null;
  const pb = d.paymentBasis as PaymentBasis;
  const advance = pb === 'PAID' ? null : money.val.advancePaise;
  const charges = Object.fromEntries(CHARGE_KEYS.map((k) => [k, money.val[k]])) as Partial<Record<ChargeKey, number | null>>;
  const needMode = pb === 'PAID' || (advance ?? 0) > 0;
  const problem = freight !== null ? chargesProblem({ freightPaise: freight, charges, advancePaise: advance, paymentBasis: pb, paidAtBookingMode: d.paidAtBookingMode }) : null;
  const totals = freight !== null ? freightTotals(freight, charges, advance) : null;
  const need = ewayNeed({ goodsHsn: d.goodsHsn, ewayBillNo: d.ewayBillNo, consignorInvoiceValuePaise: money.val.consignorInvoiceValuePaise, declaredValuePaise: money.val.declaredValuePaise });

  const faults: Record<string, string | null> = {
    packages: d.packages.trim() && packages === null ? translate('A whole number, like 40') : null,
    weightKg: d.weightKg.trim() && parseWeightGrams(d.weightKg) === null ? translate('Type the weight in kg, like 2000 or 1250.5') : null,
    declaredValuePaise: money.bad.declaredValuePaise ? translate('Type the value in rupees, like 150000') : null,
    consignorInvoiceValuePaise: money.bad.consignorInvoiceValuePaise ? translate('Type the value in rupees, like 150000') : null,
    ewayBillNo: d.ewayBillNo && d.ewayBillNo.length !== 12 ? translate('An e-way bill number is 12 digits') : null,
    consignorInvoiceDate: d.consignorInvoiceDate && d.lrDate && d.consignorInvoiceDate > d.lrDate ? translate('The invoice cannot be dated after the LR') : null,
    goodsHsn: d.goodsHsn && (d.goodsHsn.length < 4 || d.goodsHsn.length > 8) ? translate('An HSN is 4 to 8 digits') : null,
    fromPin: d.fromPin && !/^[1-9]\d{5}$/.test(d.fromPin) ? translate('A pin code is 6 digits') : null,
    toPin: d.toPin && !/^[1-9]\d{5}$/.test(d.toPin) ? translate('A pin code is 6 digits') : null,
    ratePaise: basis && !d.ratePaise.trim() ? translate('Type the rate in rupees, like 2.50') : money.bad.ratePaise ? translate('Type the rate in rupees, like 2.50') : null,
    minFreightPaise: money.bad.minFreightPaise ? translate('Type the rate in rupees, like 2.50') : null,
    advancePaise: money.bad.advancePaise && pb !== 'PAID' ? translate('Type the advance in rupees, like 5000') : null,
    toPlace: samePlace(d.fromPlace, d.toPlace) ? translate('From and To are the same place. Check them.') : null,
  };
  for (const k of CHARGE_KEYS) faults[k] = money.bad[k] ? translate('Type the amount in rupees, like 500') : null;
  const blocking = Object.entries(faults).some(([k, v]) => v && k !== 'toPlace');

  // Other live LRs that already carry this e-way number; an answer for an older number is dropped.
  useEffect(() => {
    const no = d.ewayBillNo;
    if (!/^\d{12}$/.test(no)) { setDupes([]); return; }
    let live = true;
    listConsignmentNotes({ search: no }).then((rows) => {
      if (live) setDupes(rows.filter((r) => r.id !== lr?.id && r.status !== 'CANCELLED' && r.ewayBillNo === no).map((r) => r.number ?? ''));
    }, () => { if (live) setDupes([]); });
    return () => { live = false; };
  }, [d.ewayBillNo, lr?.id]);

  const ready = !!consignor && !!consignee && !!d.fromPlace.trim() && !!d.toPlace.trim() && !!d.goodsDescription.trim() && freight !== null && freight > 0
    && !!d.lrDate && !blocking && !freightFault && !(needMode && !d.paidAtBookingMode) && problem === null && !saving;

  const body = (): Record<string, unknown> => {
    const b: Record<string, unknown> = {
      lrDate: d.lrDate, consignorContactId: consignor?.id, consigneeContactId: consignee?.id, fromPlace: d.fromPlace.trim(), toPlace: d.toPlace.trim(),
      goodsDescription: d.goodsDescription.trim(), freightPaise: freight, paymentBasis: pb, billTo: d.billTo, gstPaidBy: d.gstPaidBy,
    };
    if (needMode && d.paidAtBookingMode) b.paidAtBookingMode = d.paidAtBookingMode;
    if (basis && money.val.ratePaise !== null) { b.rateBasis = basis; b.ratePaise = money.val.ratePaise; }
    if (basis && money.val.minFreightPaise !== null) b.minFreightPaise = money.val.minFreightPaise;
    for (const k of CHARGE_KEYS) if ((money.val[k] ?? 0) > 0) b[k] = money.val[k];
    if ((money.val.otherChargePaise ?? 0) > 0 && d.otherChargeNote.trim()) b.otherChargeNote = d.otherChargeNote.trim();
    if ((advance ?? 0) > 0) b.advancePaise = advance;
    const put = (k: string, v: unknown) => { if (v !== '' && v !== null && v !== undefined) b[k] = v; };
    put('insurancePolicyNo', d.insurancePolicyNo.trim()); put('riskBy', d.riskBy);
    if (!lr) put('bookingBranchId', d.bookingBranchId);
    put('deliveryBranchId', d.deliveryBranchId); put('vehicleNo', d.vehicleNo.trim().toUpperCase());
    put('driverName', d.driverName.trim()); put('driverPhone', d.driverPhone.trim());
    if (packages !== null) { b.packages = packages; put('packageUnit', d.packageUnit.trim()); }
    put('terms', d.terms.trim()); put('weightKg', d.weightKg.trim()); put('declaredValuePaise', money.val.declaredValuePaise);
    put('ewayBillNo', d.ewayBillNo); put('consignorInvoiceNo', d.consignorInvoiceNo.trim()); put('consignorInvoiceDate', d.consignorInvoiceDate);
    put('consignorInvoiceValuePaise', money.val.consignorInvoiceValuePaise); put('goodsHsn', d.goodsHsn); put('fromPin', d.fromPin); put('toPin', d.toPin);
    put('notes', d.notes.trim());
    return b;
  };

  const save = async () => {
    const stop = lrDateProblem(d.lrDate, today) ?? vehicleNoProblem(d.vehicleNo) ?? ewayBillProblem(d.ewayBillNo);
    if (stop) { setSaveError(stop); return; }
    setSaving(true); setSaveError(null);
    try {
      const saved = lr ? await updateConsignmentNote(lr.id, body()) : await createConsignmentNote(body());
      if (!lr && saved?.id === 'queued') open({});
      else open({ id: lr?.id ?? saved.id });
    } catch (e) {
      setSaveError(e instanceof Error && e.message ? e.message : translate('Could not save the LR'));
      setSaving(false);
    }
  };

  const active = (branches.data ?? []).filter((b) => b.isActive || b.id === d.bookingBranchId || b.id === d.deliveryBranchId);
  const txt = (k: string, max: number, placeholder?: string, extra: Partial<React.InputHTMLAttributes<HTMLInputElement>> = {}) => (
    <input value={d[k]} maxLength={max} placeholder={placeholder ? translate(placeholder) : undefined} onChange={(e) => set(k, e.target.value)} {...extra} />
  );
  const digits = (k: string, max: number, placeholder?: string) => (
    <input value={d[k]} inputMode="numeric" maxLength={max} placeholder={placeholder ? translate(placeholder) : undefined} onChange={(e) => set(k, e.target.value.replace(/\D/g, '').slice(0, max))} />
  );
  const rupees = (k: string, placeholder?: string) => (
    <input value={d[k]} inputMode="decimal" placeholder={placeholder ? translate(placeholder) : undefined} aria-invalid={!!faults[k]} onChange={(e) => set(k, e.target.value)} />
  );

  return (
    <div className="lr-desk">
      <div className="lr-head">
        <h2>{lr ? translateWith('Edit LR {0}', lr.number ?? '') : translate('New lorry receipt')}</h2>
        <button type="button" className="btn" onClick={() => open(lr ? { id: lr.id } : {})}>{translate('Cancel')}</button>
      </div>
      <OfflineNotice what={translate(LR_NOUN)} />
      {/* A refusal that names the consignor's party offers to fix it, then saves again. */}
      <PartyFixAlert error={saveError} partyId={consignor?.id} onFixed={() => { void save(); }} />
      <div className="lr-form">
        <div>
          <div className="card" style={{ padding: '14px 18px' }}>
            <div className="x-form-grid">
              <div className="lr-field">
                <DocPartyPicker value={consignor} onChange={(p) => setConsignor(p)} inputId="lr-consignor" label={translate('Consignor (sender)')} /></div>
              <div className="lr-field">
                <DocPartyPicker value={consignee} onChange={(p) => setConsignee(p)} inputId="lr-consignee" label={translate('Consignee (receiver)')} />
                {start?.consigneeSaid && !consignee && <span className="muted lr-hint">{translateWith('Said: {0}. Pick the party.', start.consigneeSaid)}</span>}</div>
              <Field label={translate('LR no.')}><input value={lr?.number ?? translate('On save')} readOnly /></Field>
              <Field label={translate('LR date')}><input type="date" value={d.lrDate} onChange={(e) => set('lrDate', e.target.value)} /></Field>
            </div>
          </div>

          <div className="card" style={{ padding: '14px 18px' }}>
            <div className="x-form-grid">
              <Field label={translate('From')}>{txt('fromPlace', 80, 'e.g. Ahmedabad')}</Field>
              <Field label={translate('To')} fault={faults.toPlace}>{txt('toPlace', 80, 'e.g. Surat')}</Field>
              <Field label={translate('Vehicle no.')}><input value={d.vehicleNo} maxLength={20} placeholder={translate('e.g. GJ01AB1234')} onChange={(e) => set('vehicleNo', e.target.value.toUpperCase())} /></Field>
              <Field label={translate('Driver')}>{txt('driverName', 60)}</Field>
              <Field label={translate('Driver phone')}>{txt('driverPhone', 20)}</Field>
              <Field label={translate('Goods')} wide>{txt('goodsDescription', 300, 'e.g. Cement, 40 bags')}</Field>
              <Field label={translate('Packages')} fault={faults.packages}>{txt('packages', 6, 'e.g. 40', { inputMode: 'numeric' })}</Field>
              <Field label={translate('Packages are')}>{txt('packageUnit', 20, 'e.g. bags')}</Field>
              <Field label={translate('Weight (kg)')} fault={faults.weightKg}>{txt('weightKg', 13, 'e.g. 2000', { inputMode: 'decimal' })}</Field>
              <Field label={translate('Value of goods declared (₹)')} fault={faults.declaredValuePaise} hint={translate('As the sender declares it — for the e-way bill and claims.')}>{rupees('declaredValuePaise')}</Field>
              <Field label={translate('E-way bill no.')} fault={faults.ewayBillNo} hint={dupes.length ? <span className="lr-warn">{translateWith('This e-way bill number is already on {0}.', dupes.join(', '))}</span> : undefined}>{digits('ewayBillNo', 12)}</Field>
              <Field label={translate('Booking branch')} hint={lr?.bookingBranchId ? translate('The booking branch is part of the LR number and cannot be changed.') : translate("The branch's code numbers this LR.")}>
                <select value={d.bookingBranchId} disabled={!!lr?.bookingBranchId || !!lr} onChange={(e) => set('bookingBranchId', e.target.value)}>
                  <option value="">{translate('Head office (no branch)')}</option>
                  {active.map((b) => <option key={b.id} value={b.id}>{`${b.name} (${b.code})`}</option>)}
                </select>
              </Field>
              <Field label={translate('Delivery branch')}>
                <select value={d.deliveryBranchId} onChange={(e) => set('deliveryBranchId', e.target.value)}>
                  <option value="">{translate('Not chosen')}</option>
                  {active.map((b) => <option key={b.id} value={b.id}>{`${b.name} (${b.code})`}</option>)}
                </select>
              </Field>
              <Field label={translate('Insurance policy no.')}>{txt('insurancePolicyNo', 40)}</Field>
              <Field label={translate('Goods travel at')}>
                <select value={d.riskBy} onChange={(e) => set('riskBy', e.target.value)}>
                  <option value="">{translate("Owner's risk (usual)")}</option>
                  <option value="OWNER">{translate("Owner's risk")}</option>
                  <option value="CARRIER">{translate("Carrier's risk")}</option>
                </select>
              </Field>
            </div>
          </div>

          <div className="card" style={{ padding: '14px 18px' }}>
            <div style={{ fontWeight: 600 }}>{translate('E-way bill details (Part A)')}</div>
            <div className="muted">{translate("The e-way bill belongs to the consignor's goods invoice, not to your freight bill. Fill what the e-way bill portal asks for; raising it there is a separate step.")}</div>
            <div className={need === 'NEEDED' ? 'lr-warn' : 'muted'} style={{ margin: '6px 0' }}>{translate(EWAY_NEED_TEXTS[need])}</div>
            <div className="x-form-grid">
              <Field label={translate("Consignor's invoice no.")}>{txt('consignorInvoiceNo', 40)}</Field>
              <Field label={translate("Consignor's invoice date")} fault={faults.consignorInvoiceDate}><input type="date" value={d.consignorInvoiceDate} onChange={(e) => set('consignorInvoiceDate', e.target.value)} /></Field>
              <Field label={translate("Value on the consignor's invoice (₹, with GST)")} fault={faults.consignorInvoiceValuePaise} hint={translate('The ₹50,000 e-way bill limit is judged on this value.')}>{rupees('consignorInvoiceValuePaise')}</Field>
              <Field label={translate('HSN of the goods')} fault={faults.goodsHsn}>{digits('goodsHsn', 8)}</Field>
              <Field label={translate('Pin code, from')} fault={faults.fromPin}>{digits('fromPin', 6)}</Field>
              <Field label={translate('Pin code, to')} fault={faults.toPin}>{digits('toPin', 6)}</Field>
            </div>
          </div>

          <div className="card" style={{ padding: '14px 18px' }}>
            <div className="x-form-grid">
              <Field label={translate('Freight by')}>
                <select value={d.rateBasis} onChange={(e) => set('rateBasis', e.target.value)}>
                  <option value="">{translate('A lump sum I type')}</option>
                  {RATE_BASES.map((b) => <option key={b} value={b}>{translate(RATE_BASIS_LABELS[b])}</option>)}
                </select>
              </Field>
              {basis && <Field label={translate('Rate per unit')} fault={faults.ratePaise} hint={basis === 'TRIP' ? translate('One rate for the whole trip.') : translate('The freight is the rate times the weight (or the packages).')}>{rupees('ratePaise')}</Field>}
              {basis && <Field label={translate('Least freight')} fault={faults.minFreightPaise} hint={translate('Optional. The freight is never below this.')}>{rupees('minFreightPaise')}</Field>}
              <Field label={basis ? translate('Freight worked out') : translate('Freight (₹)')} fault={freightFault} hint={translate('The freight agreed. The freight bill adds GST as the law says.')}>
                {basis ? <input readOnly value={freight !== null ? rupeeText(freight) : ''} data-testid="lr-freight" aria-label={translate('Freight worked out')} />
                  : <input value={d.freightPaise} inputMode="decimal" placeholder={translate('e.g. 12000')} data-testid="lr-freight" onChange={(e) => set('freightPaise', e.target.value)} />}
              </Field>
              {CHARGE_KEYS.map((k) => <Field key={k} label={translate(CHARGE_LABELS[k])} fault={faults[k]}>{rupees(k)}</Field>)}
              {(money.val.otherChargePaise ?? 0) > 0 && <Field label={translate('What the other charge is for')}>{txt('otherChargeNote', 60)}</Field>}
              <Field label={translate('Freight payment')}>
                <select value={d.paymentBasis} onChange={(e) => set('paymentBasis', e.target.value)}>
                  {(Object.keys(PAYMENT_LABELS) as (keyof typeof PAYMENT_LABELS)[]).map((k) => <option key={k} value={k}>{translate(PAYMENT_LABELS[k])}</option>)}
                </select>
              </Field>
              {pb !== 'PAID' && <Field label={translate('Advance paid at booking')} fault={faults.advancePaise} hint={translate('Money taken at the counter. It is recorded once, as a receipt, with the freight bill.')}>{rupees('advancePaise')}</Field>}
              {needMode && (
                <Field label={pb === 'PAID' ? translate('How was the freight paid?') : translate('How was the advance paid?')}
                  hint={d.paidAtBookingMode ? translate('The money is recorded once, as a receipt, when you make the freight bill. It is applied to the bill when you issue it.')
                    : pb === 'PAID' ? translate('Say how the freight was paid at booking.') : translate('Say how the advance was paid.')}>
                  <select value={d.paidAtBookingMode} onChange={(e) => set('paidAtBookingMode', e.target.value)}>
                    <option value="">{translate('Choose…')}</option>
                    {(Object.keys(MODE_LABELS) as (keyof typeof MODE_LABELS)[]).map((k) => <option key={k} value={k}>{translate(MODE_LABELS[k])}</option>)}
                  </select>
                </Field>
              )}
              <Field label={translate('Bill to')}>
                <select value={d.billTo} onChange={(e) => set('billTo', e.target.value)}>
                  {(Object.keys(BILL_TO_LABELS) as (keyof typeof BILL_TO_LABELS)[]).map((k) => <option key={k} value={k}>{translate(BILL_TO_LABELS[k])}</option>)}
                </select>
              </Field>
              <Field label={translate('GST paid by')} wide hint={translate('Who pays the GST on this freight. If the consignee or consignor pays and has a GSTIN, the freight bill is made under reverse charge (GST shown, not collected). If you pay it, or the party has no GSTIN, the bill carries the GST.')}>
                <select value={d.gstPaidBy} onChange={(e) => set('gstPaidBy', e.target.value)}>
                  {(Object.keys(GST_BY_LABELS) as (keyof typeof GST_BY_LABELS)[]).map((k) => <option key={k} value={k}>{translate(GST_BY_LABELS[k])}</option>)}
                </select>
              </Field>
              <Field label={translate('Terms printed on the LR')} wide><textarea value={d.terms} maxLength={1000} rows={2} placeholder={translate('Leave blank for the usual terms (carried at owner\'s risk...)')} onChange={(e) => set('terms', e.target.value)} /></Field>
              <Field label={translate('Notes')} wide><textarea value={d.notes} maxLength={1000} rows={2} onChange={(e) => set('notes', e.target.value)} /></Field>
            </div>
            {totals && (
              <div style={{ marginTop: 8 }} data-testid="lr-totals">
                <strong>{translateWith('Total {0}', formatMoney(totals.totalPaise))}</strong>
                {' · '}{translateWith('freight {0} + charges {1}', formatMoney(totals.freightPaise), formatMoney(totals.chargesPaise))}
                {totals.advancePaise > 0 && <>{' · '}{translateWith('advance {0} · balance {1}', formatMoney(totals.advancePaise), formatMoney(totals.balancePaise))}</>}
              </div>
            )}
            {problem && <div className="error">{problem}</div>}
          </div>
        </div>
        <div className="card" style={{ padding: '14px 18px', position: 'sticky', top: 8 }}>
          <button type="button" className="btn primary" style={{ width: '100%' }} disabled={!ready} onClick={() => void save()}>{saving ? translate('Saving…') : translate('Save LR')}</button>
          <button type="button" className="btn" style={{ width: '100%', marginTop: 8 }} onClick={() => open(lr ? { id: lr.id } : {})}>{translate('Cancel')}</button>
          <div className="muted" style={{ marginTop: 8, fontSize: 12.5 }}>{translate('Nothing is billed when you save. Make the freight bill from the LR (or several LRs of one party) later.')}</div>
        </div>
      </div>
    </div>
  );
}
