// Cards of the invoice view: correcting a recorded payment, the bill's print layout, and the
// cancel of a bill the customer already holds.
import { useEffect, useState } from 'react';
import { getPayment, updatePayment } from '../../cloud/endpoints/payments';
import { istDay, rupeesText, todayLocal } from '../../shell/format';
import { markText, translate, translateWith } from '../../i18n/translate';
import { TEMPLATE_STYLES } from '../../print/delivery';
import { MIN_OVERRIDE_REASON, isReasonLongEnough, ruleBreachText } from '../warnings';
import { PAY_MODE_WORDS } from './InvoiceMenu';
import { rupeesToPaise } from './invoiceViewRules';

export const PAY_MODES = ['CASH', 'UPI', 'BANK', 'CARD', 'CHEQUE', 'OTHER'] as const;
const CARD = { padding: '14px 18px', borderRadius: 12, marginBottom: 12 } as const;


const message = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : translate(fallback));
const dayOf = (at: unknown): string => {
  if (typeof at !== 'string' || !at) return todayLocal();
  try { return istDay(at); } catch { return at.slice(0, 10); }
};

type Payment = { amountPaise?: number; source?: string; receivedAt?: string | null; editLock?: { editable?: boolean; reason?: string | null } | null };

/** The changes a correction sends: only what differs from the payment as recorded. */
export function paymentChanges(p: Payment, form: { paise: number; mode: string; day: string }): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  if (form.paise !== p.amountPaise) out.amountPaise = form.paise;
  if (form.mode !== p.source) out.source = form.mode;
  if (form.day !== dayOf(p.receivedAt)) out.receivedAt = new Date(`${form.day}T12:00:00+05:30`).toISOString();
  return out;
}

export function PaymentCorrection({ paymentId, onClose, onSaved }: { paymentId: string; onClose: () => void; onSaved: () => void }) {
  const [payment, setPayment] = useState<Payment | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [amount, setAmount] = useState('');
  const [mode, setMode] = useState('CASH');
  const [day, setDay] = useState(todayLocal());
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    getPayment(paymentId).then((p) => {
      if (!live) return;
      const got = p as Payment;
      setPayment(got);
      setAmount(rupeesText(got.amountPaise ?? 0));
      setMode(String(got.source ?? 'CASH'));
      setDay(dayOf(got.receivedAt));
    }, (e) => { if (live) setLoadError(message(e, 'That did not work')); });
    return () => { live = false; };
  }, [paymentId]);

  const save = async () => {
    if (!payment) return;
    const paise = rupeesToPaise(amount);
    if (paise === null) { setError(translate('Type the amount in rupees.')); return; }
    setBusy(true); setError(null);
    try {
      const changes = paymentChanges(payment, { paise, mode, day });
      if (Object.keys(changes).length > 0) await updatePayment(paymentId, changes);
      onSaved();
    } catch (e) { setError(message(e, 'That did not work')); setBusy(false); }
  };

  const locked = payment?.editLock && payment.editLock.editable === false;
  return (
    <div className="card" role="form" aria-label={translate('Correct')} style={CARD}>
      {!payment ? (
        loadError ? <div className="error" role="alert">{loadError}</div> : <div className="muted">{translate('Loading…')}</div>
      ) : locked ? (
        <>
          <div className="muted">{payment.editLock?.reason ?? ''}</div>
          <button type="button" className="btn" style={{ marginTop: 10 }} onClick={onClose}>{translate('Close')}</button>
        </>
      ) : (
        <>
          <div className="row" style={{ gap: 10, flexWrap: 'wrap' }}>
            <label>{translate('Amount (₹)')}
              <input className="input" inputMode="decimal" value={amount} onChange={(e) => setAmount(e.target.value)} style={{ display: 'block' }} /></label>
            <label>{translate('How it was paid')}
              <select className="input" value={mode} onChange={(e) => setMode(e.target.value)} style={{ display: 'block' }}>
                {PAY_MODES.map((m) => <option key={m} value={m}>{translate(PAY_MODE_WORDS[m])}</option>)}
              </select></label>
            <label>{translate('Date')}
              <input className="input" type="date" value={day} max={todayLocal()} onChange={(e) => setDay(e.target.value || day)} style={{ display: 'block' }} /></label>
          </div>
          {error && <div className="error" role="alert" style={{ marginTop: 8 }}>{error}</div>}
          <div className="row" style={{ gap: 8, marginTop: 12 }}>
            <button type="button" className="btn primary" disabled={busy} onClick={() => void save()}>{busy ? translate('Saving…') : translate('Save')}</button>
            <button type="button" className="btn" onClick={onClose}>{translate('Cancel')}</button>
          </div>
        </>
      )}
    </div>
  );
}

const styleWord = (id: string) => TEMPLATE_STYLES.find(([t]) => t === id)?.[1] ?? id;

export function PrintLayoutCard({ choices, current, fallback, onChoose }: { choices: string[]; current: string; fallback: string; onChoose: (id: string | null) => void }) {
  return (
    <div className="card" style={CARD}>
      <label style={{ fontWeight: 600 }}>{translate('Print layout')}
        <div style={{ marginTop: 6 }}><select value={current} onChange={(e) => onChoose(e.target.value === fallback ? null : e.target.value)}
          style={{ fontWeight: 400, width: 'auto', minWidth: 220 }}>
          {choices.map((id) => <option key={id} value={id}>{translate(styleWord(id))}{id === fallback ? translate(' (your default)') : ''}</option>)}
        </select></div></label>
      <div className="muted" style={{ fontSize: 12.5, marginTop: 6 }}>{translate('For this bill\'s PDF, link and email. Your logo, signature and bank details print on every layout, and the UPI QR too when a UPI ID is set and money is due.')}</div>
    </div>
  );
}

export const SENT_REFUSAL = markText('A copy of this bill was sent to your customer, so it cannot be cancelled. Make a credit note instead (CGST Act s.34).');

/** The credit-note offer for a bill already sent, and, where the cloud allows it, the written override. */
export function SentCancelOffer({ canOverride, busy, onCreditNote, onOverride, onClose }: {
  canOverride: boolean; busy: boolean; onCreditNote: () => void; onOverride: (why: string) => void; onClose: () => void;
}) {
  const [asking, setAsking] = useState(false);
  const [why, setWhy] = useState('');
  return (
    <div className="card" role="alert" style={CARD}>
      <div>{translate(SENT_REFUSAL)}</div>
      {asking && (
        <div style={{ marginTop: 10 }}>
          <div className="error" data-rule="CANCEL_AFTER_SENT" style={{ marginBottom: 8 }}>{ruleBreachText('CANCEL_AFTER_SENT')}</div>
          <input className="input" value={why} maxLength={300} style={{ width: '100%' }} onChange={(e) => setWhy(e.target.value)}
            aria-label={translateWith('Why a credit note will not do (at least {0} letters)', MIN_OVERRIDE_REASON)}
            placeholder={translateWith('Why a credit note will not do (at least {0} letters)', MIN_OVERRIDE_REASON)} />
        </div>
      )}
      <div className="row" style={{ gap: 8, marginTop: 10, flexWrap: 'wrap' }}>
        <button type="button" className="btn primary" onClick={onCreditNote}>{translate('Make a credit note')}</button>
        {canOverride && !asking && <button type="button" className="btn" onClick={() => setAsking(true)}>{translate('Cancel it anyway…')}</button>}
        {asking && <button type="button" className="btn danger" disabled={busy || !isReasonLongEnough(why)} onClick={() => onOverride(why.trim())}>
          {translate('Cancel it - I am responsible')}</button>}
        <button type="button" className="btn" onClick={onClose}>{translate('Not now')}</button>
      </div>
    </div>
  );
}
