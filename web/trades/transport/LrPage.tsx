// One lorry receipt: its moves (left, delivered, cancelled), proof of delivery, the e-way bill,
// the freight bill, and printing or sharing it. Every action reads the LR again when it succeeds.
import { useState } from 'react';
import { HistoryButton } from '../../sales/kit/HistoryButton';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney, istDay } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import type { Route } from '../../shell/frame/route';
import { saveFile } from '../../cloud/desktop';
import { preparePicture } from '../../print/picture/pictures';
import { SignaturePad } from '../../print/picture/SignaturePad';
import { printPageImages } from '../../print/printWindow';
import { ShareFile } from '../desk/ShareFile';
import { OfflineNotice } from '../desk/OfflineNotice';
import { CHARGE_KEYS, CHARGE_LABELS, RATE_BASIS_LABELS, type RateBasis } from './freight';
import {
  consignmentLabels, consignmentLink, consignmentPages, consignmentPdf, getConsignmentNote, linkEwayBill, listBranches, makeFreightBill,
  setConsignmentPod, setConsignmentStatus,
} from './api';
import {
  BILL_TO_LABELS, EWAY_NEED_TEXTS, GST_BY_LABELS, MODE_LABELS, PAYMENT_LABELS, canBillLr, canEditLr, ewayNeed, isBilled, lrStatusMessage,
  lrStatusProblem, nextLrStatuses, partALacks, type LorryReceipt, type LrStatus,
} from './lrRules';
import { LR_NOUN, StatusPill } from './parts';

const MOVE_LABELS: Record<string, string> = { IN_TRANSIT: markText('Mark in transit'), DELIVERED: markText('Mark delivered'), CANCELLED: markText('Cancel LR') };
const failText = (e: unknown) => (e instanceof Error && e.message ? e.message : translate('That did not work'));
const cleanName = (n: string) => n.replace(/[^A-Za-z0-9-]/g, '-');
const nowTimeIst = () => new Date(Date.now() + 330 * 60_000).toISOString().slice(11, 16);

function Rows({ rows }: { rows: [string, string | null | undefined][] }) {
  return (
    <dl className="lr-rows">
      {rows.map(([k, v], i) => <div key={i} style={{ display: 'contents' }}><dt>{k}</dt><dd>{v && v.trim() ? v : '—'}</dd></div>)}
    </dl>
  );
}

export function LrPage({ id, open, go }: { id: string; open: (r: Partial<Route>) => void; go: (r: Route) => void }) {
  const load = useLoad(() => getConsignmentNote(id), [id]);
  const branches = useLoad(() => listBranches().catch(() => []), []);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [move, setMove] = useState<LrStatus | null>(null);
  const run = async (fn: () => Promise<unknown>) => {
    setBusy(true); setError(null);
    try { await fn(); load.reload(); return true; } catch (e) { setError(failText(e)); return false; } finally { setBusy(false); }
  };
  const lr = load.data;
  if (!lr) return load.error ? <div className="error" role="alert">{load.error}</div> : <div className="muted">{translate('Loading…')}</div>;
  const billed = isBilled(lr);
  const moves = nextLrStatuses(lr.status, billed);
  const branchName = (bid: string | null | undefined) => (branches.data ?? []).find((b) => b.id === bid)?.name ?? null;

  return (
    <div className="lr-desk lr-page">
      <div className="lr-head">
        <div>
          <h2>{translateWith('LR {0}', lr.number ?? '')}</h2>
          <div className="muted">{[`${lr.fromPlace ?? ''} → ${lr.toPlace ?? ''}`, (lr.lrDate ?? '').slice(0, 10)].join(' · ')} · <StatusPill status={lr.status} /></div>
        </div>
        <div className="lr-actions">
          <button type="button" className="btn" onClick={() => open({})}>{translate('← All lorry receipts')}</button>
          <HistoryButton type="consignment_note" id={lr.id} />
          <button type="button" className="btn" disabled={busy || !canEditLr(lr)} title={canEditLr(lr) ? undefined : translate('A billed or cancelled LR cannot be changed.')}
            onClick={() => open({ id: lr.id, mode: 'edit' })}>{translate('Edit')}</button>
          {moves.map((m, i) => (
            <button key={m} type="button" className={m === 'CANCELLED' ? 'btn danger' : i === 0 ? 'btn primary' : 'btn'} disabled={busy} onClick={() => setMove(m)}>
              {translate(MOVE_LABELS[m])}
            </button>
          ))}
        </div>
      </div>
      <OfflineNotice what={translate(LR_NOUN)} />
      {error && <div className="error" role="alert">{error}</div>}
      {move && move !== 'CANCELLED' && <MoveCard lr={lr} to={move} busy={busy} onClose={() => setMove(null)}
        onSend={(body) => run(() => setConsignmentStatus(lr.id, body)).then((ok) => { if (ok) setMove(null); })} />}
      {move === 'CANCELLED' && <CancelCard lr={lr} busy={busy} onClose={() => setMove(null)}
        onSend={(reason) => run(() => setConsignmentStatus(lr.id, { status: 'CANCELLED', reason })).then((ok) => { if (ok) setMove(null); })} />}

      <section className="card" style={{ padding: '14px 18px' }}>
        <h3 style={{ margin: '0 0 8px' }}>{translate('The consignment')}</h3>
        <Rows rows={[
          [translate('Consignor (sender)'), [lr.consignorName, lr.consignorGstin, lr.consignorPhone].filter(Boolean).join(' · ')],
          [translate('Consignee (receiver)'), [lr.consigneeName, lr.consigneeGstin, lr.consigneePhone].filter(Boolean).join(' · ')],
          [translate('Goods'), lr.goodsDescription],
          [translate('Packages'), lr.packages ? `${lr.packages} ${lr.packageUnit ?? ''}` : null],
          [translate('Weight (kg)'), lr.weightKg],
          [translate('Value of goods declared'), lr.declaredValuePaise != null ? formatMoney(lr.declaredValuePaise) : null],
          [translate("Consignor's invoice"), [lr.consignorInvoiceNo, lr.consignorInvoiceDate].filter(Boolean).join(' · ')],
          [translate("Value on the consignor's invoice"), lr.consignorInvoiceValuePaise != null ? formatMoney(lr.consignorInvoiceValuePaise) : null],
          [translate('HSN of the goods'), lr.goodsHsn],
          [translate('Pin codes'), [lr.fromPin && translateWith('from {0}', lr.fromPin), lr.toPin && translateWith('to {0}', lr.toPin)].filter(Boolean).join(' ')],
          [translate('E-way bill no.'), lr.ewayBillNo],
          [translate('Booked at'), branchName(lr.bookingBranchId)],
          [translate('To be delivered at'), branchName(lr.deliveryBranchId)],
          [translate('Goods travel at'), lr.riskBy === 'CARRIER' ? translate("Carrier's risk") : translate("Owner's risk")],
          [translate('Insurance policy no.'), lr.insurancePolicyNo],
          [translate('Vehicle no.'), lr.vehicleNo],
          [translate('Driver'), [lr.driverName, lr.driverPhone].filter(Boolean).join(' · ')],
          ...(lr.inTransitAt ? [[translate('Left on'), [lr.inTransitAt.slice(0, 10), lr.inTransitPlace].filter(Boolean).join(' · ')] as [string, string]] : []),
          ...(lr.deliveredAt ? [[translate('Delivered on'), lr.deliveredAt.slice(0, 10)] as [string, string]] : []),
          ...(lr.deliveryReceiver ? [[translate('Received by'), lr.deliveryReceiver] as [string, string]] : []),
          ...(lr.deliveryRemarks ? [[translate('Delivery remarks'), lr.deliveryRemarks] as [string, string]] : []),
          ...(lr.cancelReason ? [[translate('Why cancelled'), lr.cancelReason] as [string, string]] : []),
          [translate('Notes'), lr.notes],
        ]} />
      </section>

      <FreightCard lr={lr} busy={busy} onBill={() => run(async () => { const inv = await makeFreightBill([lr.id]); go({ name: 'invoice', id: inv }); })} go={go} />
      {lr.status !== 'CANCELLED' && <EwayCard lr={lr} busy={busy} onLink={(no) => run(() => linkEwayBill(lr.id, no))} />}
      {lr.status === 'DELIVERED' && <PodCard lr={lr} busy={busy} onSend={(b) => run(() => setConsignmentPod(lr.id, b))} />}
      <PrintCard lr={lr} onError={setError} />
    </div>
  );
}

function MoveCard({ lr, to, busy, onClose, onSend }: { lr: LorryReceipt; to: LrStatus; busy: boolean; onClose: () => void; onSend: (b: Record<string, string | null>) => void }) {
  const today = istDay();
  const [day, setDay] = useState(today);
  const [time, setTime] = useState(nowTimeIst());
  const [place, setPlace] = useState('');
  const [receiver, setReceiver] = useState('');
  const [remarks, setRemarks] = useState('');
  const [photo, setPhoto] = useState<string | null>(null);
  const [sign, setSign] = useState<string | null>(null);
  const [signing, setSigning] = useState(false);
  const [photoError, setPhotoError] = useState<string | null>(null);
  const delivered = to === 'DELIVERED';
  const dayOk = !!day && day >= (lr.lrDate ?? '').slice(0, 10) && day <= today;
  const send = () => {
    const at = !delivered && day === today && /^\d{2}:\d{2}$/.test(time) ? `${day}T${time}:00+05:30` : day;
    onSend({ status: to, at, place: delivered ? null : place, receiverName: delivered ? receiver : null, remarks: delivered ? remarks : null,
      podPhoto: delivered ? photo : null, podSignature: delivered ? sign : null });
  };
  return (
    <section className="card" style={{ padding: '14px 18px' }} aria-label={translate(MOVE_LABELS[to])}>
      <div className="x-form-grid">
        <label className="lr-field"><span className="lr-label">{delivered ? translate('Delivered on') : translate('Left on')}</span>
          <input type="date" value={day} max={today} onChange={(e) => setDay(e.target.value)} />
          <span className="muted lr-hint">{delivered ? translate('The real delivery day. Claims, detention and the 30-day freight bill count from it.') : translate('The day and time it left, or the last place it was seen.')}</span></label>
        {!delivered && <label className="lr-field"><span className="lr-label">{translate('Time')}</span><input type="time" value={time} onChange={(e) => setTime(e.target.value)} /></label>}
        {!delivered && <label className="lr-field"><span className="lr-label">{translate('Where is it now? (optional)')}</span><input maxLength={80} value={place} placeholder={translate('e.g. Surat toll')} onChange={(e) => setPlace(e.target.value)} /></label>}
        {delivered && <label className="lr-field"><span className="lr-label">{translate('Received by (optional)')}</span><input maxLength={80} value={receiver} onChange={(e) => setReceiver(e.target.value)} /></label>}
        {delivered && <label className="lr-field"><span className="lr-label">{translate('Remarks: shortage or damage (optional)')}</span><input maxLength={300} value={remarks} placeholder={translate('e.g. 2 cartons damaged')} onChange={(e) => setRemarks(e.target.value)} /></label>}
      </div>
      {delivered && (
        <div style={{ marginTop: 10 }}>
          <div className="lr-label">{translate('Proof of delivery (optional)')}</div>
          <label className="lr-field"><span>{translate('Photo of the signed copy or the goods')}</span>
            <input type="file" accept="image/*" capture="environment" data-testid="lr-pod-photo" onChange={(e) => {
              const f = e.target.files?.[0];
              if (!f) return;
              preparePicture(f, 'none').then((url) => { setPhoto(url); setPhotoError(null); },
                (err: unknown) => setPhotoError(err instanceof Error && err.message ? err.message : translate('Could not keep the proof of delivery')));
            }} /></label>
          {photoError && <div className="error">{photoError}</div>}
          {photo && <div className="lr-pod"><img src={photo} alt={translate('Photo of the signed copy or the goods')} /></div>}
          {sign && <div className="lr-pod lr-sign"><img src={sign} alt={translate("Receiver's signature")} /></div>}
          {signing ? <SignaturePad onSave={(url) => { setSign(url); setSigning(false); }} onCancel={() => setSigning(false)} />
            : <button type="button" className="btn" onClick={() => setSigning(true)}>{sign ? translate('Sign again') : translate("Take the receiver's signature")}</button>}
          {(photo || sign) && <button type="button" className="btn" onClick={() => { setPhoto(null); setSign(null); }}>{translate('Take off')}</button>}
        </div>
      )}
      <div className="lr-actions" style={{ marginTop: 10 }}>
        <button type="button" className="btn primary" disabled={busy || !dayOk} onClick={send}>{delivered ? translate('Yes, it is delivered') : translate('Yes, it is on the way')}</button>
        <button type="button" className="btn" onClick={onClose}>{translate('Not now')}</button>
      </div>
    </section>
  );
}

function CancelCard({ lr, busy, onClose, onSend }: { lr: LorryReceipt; busy: boolean; onClose: () => void; onSend: (reason: string) => void }) {
  const [reason, setReason] = useState('');
  const allowed = lrStatusProblem(lr.status, 'CANCELLED', { billed: isBilled(lr), reason }) === null;
  return (
    <section className="card" style={{ padding: '14px 18px' }}>
      <label className="lr-field"><span className="lr-label">{translate('Why is the LR cancelled?')}</span>
        <input maxLength={300} value={reason} placeholder={translate('e.g. Sender cancelled the booking')} onChange={(e) => setReason(e.target.value)} /></label>
      <div className="lr-actions" style={{ marginTop: 10 }}>
        <button type="button" className="btn danger" disabled={busy || !allowed} onClick={() => onSend(reason.trim())}>{translate('Yes, cancel the LR')}</button>
        <button type="button" className="btn" onClick={onClose}>{translate('Not now')}</button>
      </div>
    </section>
  );
}

function FreightCard({ lr, busy, onBill, go }: { lr: LorryReceipt; busy: boolean; onBill: () => void; go: (r: Route) => void }) {
  const [asking, setAsking] = useState(false);
  const rows: [string, string | null | undefined][] = [];
  if (lr.rateBasis && lr.ratePaise) {
    rows.push([translate('Rate'), `${formatMoney(lr.ratePaise)} ${translate(RATE_BASIS_LABELS[lr.rateBasis as RateBasis] ?? lr.rateBasis)}`
      + (lr.minFreightPaise ? ` · ${translateWith('least {0}', formatMoney(lr.minFreightPaise))}` : '')]);
  }
  rows.push([translate('Freight agreed'), formatMoney(lr.freightPaise ?? 0)]);
  for (const k of CHARGE_KEYS) {
    const v = lr[k];
    if (typeof v === 'number' && v > 0) rows.push([k === 'otherChargePaise' && lr.otherChargeNote ? translateWith('Other: {0}', lr.otherChargeNote) : translate(CHARGE_LABELS[k]), formatMoney(v)]);
  }
  if ((lr.chargesPaise ?? 0) > 0) rows.push([translate('Total freight'), formatMoney(lr.totalPaise ?? 0)]);
  if ((lr.advancePaise ?? 0) > 0) {
    rows.push([translate('Advance paid at booking'), formatMoney(lr.advancePaise ?? 0)]);
    rows.push([translate('Balance'), formatMoney(lr.balancePaise ?? 0)]);
  }
  rows.push([translate('Freight payment'), lr.paymentBasis ? translate(PAYMENT_LABELS[lr.paymentBasis]) : null]);
  if (lr.paidAtBookingMode) rows.push([translate('Paid at booking by'), translate(MODE_LABELS[lr.paidAtBookingMode as keyof typeof MODE_LABELS] ?? lr.paidAtBookingMode)]);
  rows.push([translate('Bill to'), lr.billTo ? translate(BILL_TO_LABELS[lr.billTo]) : null]);
  rows.push([translate('GST paid by'), lr.gstPaidBy ? translate(GST_BY_LABELS[lr.gstPaidBy as keyof typeof GST_BY_LABELS] ?? lr.gstPaidBy) : null]);
  const inv = lr.invoice;
  return (
    <section className="card" style={{ padding: '14px 18px' }} data-testid="lr-freight-card">
      <h3 style={{ margin: '0 0 8px' }}>{translate('Freight')}</h3>
      <Rows rows={rows} />
      <h4 style={{ margin: '12px 0 6px' }}>{translate('Freight bill')}</h4>
      {inv ? (
        <div className="lr-actions">
          <span>{inv.invoiceNumber ?? translate('Draft bill')}</span>
          {inv.status && <span className="pill neutral">{translate(inv.status === 'DRAFT' ? 'Draft' : inv.status)}</span>}
          <span>{translateWith('Total {0} · still to pay {1}', formatMoney(inv.totalPaise ?? 0), formatMoney(inv.balanceDuePaise ?? 0))}</span>
          <button type="button" className="btn" onClick={() => go({ name: 'invoice', id: inv.id })}>{inv.status === 'DRAFT' ? translate('Open the bill to issue it') : translate('Open the bill')}</button>
        </div>
      ) : asking ? (
        <div>
          <div>{translate('This makes a draft freight bill from this LR, with GST as the law says. You check it and issue it yourself.')}</div>
          <div className="lr-actions" style={{ marginTop: 8 }}>
            <button type="button" className="btn primary" disabled={busy} onClick={onBill}>{translate('Yes, make the draft bill')}</button>
            <button type="button" className="btn" onClick={() => setAsking(false)}>{translate('Not now')}</button>
          </div>
        </div>
      ) : (
        <button type="button" className="btn primary" disabled={busy || !canBillLr(lr)} onClick={() => setAsking(true)}>{translate('Make freight bill')}</button>
      )}
    </section>
  );
}

function EwayCard({ lr, busy, onLink }: { lr: LorryReceipt; busy: boolean; onLink: (no: string | null) => void }) {
  const [no, setNo] = useState('');
  const [copied, setCopied] = useState(false);
  const need = ewayNeed(lr);
  const lacks = partALacks(lr);
  const partA = [
    `${translate('From')}: ${[lr.fromPlace, lr.fromPin].filter(Boolean).join(' ')}`,
    `${translate('To')}: ${[lr.toPlace, lr.toPin].filter(Boolean).join(' ')}`,
    `${translate("Consignor's invoice no.")}: ${lr.consignorInvoiceNo ?? ''}${lr.consignorInvoiceDate ? `, ${lr.consignorInvoiceDate}` : ''}`,
    `${translate("Value on the consignor's invoice")}: ${lr.consignorInvoiceValuePaise != null ? formatMoney(lr.consignorInvoiceValuePaise) : ''}`,
    `${translate('HSN of the goods')}: ${lr.goodsHsn ?? ''}`,
    `${translate('Vehicle no.')}: ${lr.vehicleNo ?? ''}`,
    `${translate('LR')}: ${lr.number ?? ''}, ${(lr.lrDate ?? '').slice(0, 10)}`,
  ].join('\n');
  return (
    <section className="card" style={{ padding: '14px 18px' }}>
      <h3 style={{ margin: '0 0 8px' }}>{translate('E-way bill')}</h3>
      <div className={need === 'NEEDED' ? 'lr-warn' : undefined}>{translate(EWAY_NEED_TEXTS[need])}</div>
      {(lr.ewayAlsoOn ?? []).length > 0 && <div className="lr-warn">{translateWith('This number is also on {0}.', (lr.ewayAlsoOn ?? []).join(', '))}</div>}
      <div>{lacks.length === 0 ? translate('Part A is complete: ready to raise on the e-way bill portal.') : translateWith('Part A still lacks: {0}.', lacks.map((l) => translate(l)).join(', '))}</div>
      <div className="lr-actions" style={{ margin: '8px 0' }}>
        <button type="button" className="btn" onClick={() => { void navigator.clipboard?.writeText(partA).then(() => setCopied(true), () => undefined); }}>{copied ? translate('Copied') : translate('Copy Part A')}</button>
        <button type="button" className="btn" disabled title={translate('Available after registration')}>{translate('Raise on the e-way bill portal')}</button>
      </div>
      <div className="muted">{`${translate('Available after registration')}. ${translate("Raise it on the e-way bill portal for now, then type the 12-digit number it gives below. The e-way bill belongs to the consignor's goods invoice, not to your freight bill. State rules and exempt goods may differ.")}`}</div>
      <div className="lr-actions" style={{ marginTop: 8 }}>
        <input value={no} inputMode="numeric" maxLength={12} placeholder={translate('12-digit number')} aria-label={translate('E-way bill no.')} onChange={(e) => setNo(e.target.value.replace(/\D/g, '').slice(0, 12))} />
        <button type="button" className="btn" disabled={busy || no.length !== 12 || no === lr.ewayBillNo} onClick={() => { onLink(no); setNo(''); }}>{translate('Link the number')}</button>
        {lr.ewayBillNo && <button type="button" className="btn" disabled={busy} onClick={() => onLink(null)}>{translate('Take off')}</button>}
      </div>
      {no && no.length !== 12 && <div className="error">{translate('An e-way bill number is 12 digits')}</div>}
    </section>
  );
}

function PodCard({ lr, busy, onSend }: { lr: LorryReceipt; busy: boolean; onSend: (b: { photo?: string | null; signature?: string | null }) => void }) {
  const [signing, setSigning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const has = !!(lr.podPhoto || lr.podSignature);
  return (
    <section className="card" style={{ padding: '14px 18px' }} data-testid="lr-pod-card">
      <h3 style={{ margin: '0 0 8px' }}>{translate('Proof of delivery')}</h3>
      {!has && <div className="muted">{translate('No proof of delivery yet.')}</div>}
      {lr.podPhoto && <div className="lr-pod"><img src={lr.podPhoto} alt={translate('Photo of the signed copy or the goods')} /></div>}
      {lr.podSignature && <div className="lr-pod lr-sign"><div className="muted">{translate("Receiver's signature")}</div><img src={lr.podSignature} alt={translate("Receiver's signature")} /></div>}
      {error && <div className="error">{error}</div>}
      <div className="lr-actions" style={{ marginTop: 8 }}>
        <label className="btn">{lr.podPhoto ? translate('Change photo') : translate('Add photo')}
          <input type="file" accept="image/*" capture="environment" hidden onChange={(e) => {
            const f = e.target.files?.[0];
            if (f) preparePicture(f, 'none').then((photo) => onSend({ photo }), (err: unknown) => setError(err instanceof Error && err.message ? err.message : translate('Could not keep the proof of delivery')));
          }} /></label>
        <button type="button" className="btn" disabled={busy} onClick={() => setSigning(true)}>{lr.podSignature ? translate('Sign again') : translate("Take the receiver's signature")}</button>
        {has && <button type="button" className="btn" disabled={busy} onClick={() => onSend({ photo: null, signature: null })}>{translate('Take off')}</button>}
      </div>
      {signing && <SignaturePad busy={busy} onSave={(signature) => { setSigning(false); onSend({ signature }); }} onCancel={() => setSigning(false)} />}
    </section>
  );
}

function PrintCard({ lr, onError }: { lr: LorryReceipt; onError: (e: string | null) => void }) {
  const [to, setTo] = useState<'CONSIGNEE' | 'CONSIGNOR'>('CONSIGNEE');
  const [copies, setCopies] = useState(1);
  const [paper, setPaper] = useState<'A4' | 'A5'>('A4');
  const number = cleanName(lr.number ?? 'LR');
  const phone = to === 'CONSIGNEE' ? lr.consigneePhone : lr.consignorPhone;
  return (
    <section className="card" style={{ padding: '14px 18px' }}>
      <h3 style={{ margin: '0 0 8px' }}>{translate('Print or share the LR')}</h3>
      <div className="muted">{translate('Print sends the LR straight to your printer. Save PDF keeps the file to share.')}</div>
      <div className="x-form-grid" style={{ marginTop: 8 }}>
        <label className="lr-field"><span className="lr-label">{translate('WhatsApp and Email go to')}</span>
          <select value={to} onChange={(e) => setTo(e.target.value as 'CONSIGNEE' | 'CONSIGNOR')}>
            <option value="CONSIGNEE">{translateWith('Consignee · {0}', lr.consigneeName ?? '')}</option>
            <option value="CONSIGNOR">{translateWith('Consignor · {0}', lr.consignorName ?? '')}</option>
          </select></label>
        <label className="lr-field"><span className="lr-label">{translate('Copies')}</span>
          <select value={copies} onChange={(e) => setCopies(Number(e.target.value))}>
            <option value={1}>{translate('One page')}</option>
            <option value={3}>{translate('3 copies: consignor, consignee, driver')}</option>
            <option value={4}>{translate('4 copies: with the office copy')}</option>
          </select></label>
        <label className="lr-field"><span className="lr-label">{translate('Paper')}</span>
          <select value={paper} onChange={(e) => setPaper(e.target.value as 'A4' | 'A5')}><option value="A4">A4</option><option value="A5">A5</option></select></label>
      </div>
      <div className="lr-actions" style={{ margin: '8px 0' }}>
        <button type="button" className="btn" onClick={() => { consignmentPages(lr.id, paper, copies).then((r) => printPageImages(r, paper)).catch((e: unknown) => onError(failText(e))); }}>{translate('Print')}</button>
        {lr.status !== 'CANCELLED' && <button type="button" className="btn" onClick={() => {
          consignmentLabels(lr.id).then((b) => saveFile(b, `labels-${number}.pdf`)).catch((e: unknown) => onError(failText(e)));
        }}>{translate('Parcel labels')}</button>}
      </div>
      <ShareFile label={translate('Save PDF')} getFile={async () => ({ blob: await consignmentPdf(lr.id, paper, copies), name: `${number}.pdf` })}
        getLink={() => consignmentLink(lr.id)} linkLabel={translate('Track')} phone={phone} subject={translateWith('LR {0}', lr.number ?? '')}
        message={lrStatusMessage(lr, lr.deliveredAt ? lr.deliveredAt.slice(0, 10) : null)} />
    </section>
  );
}
