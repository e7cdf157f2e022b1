// One payment opened in the inbox: what it settles and what went back, the suggested bills to
// accept, allocating by hand, a refund, its receipt, and cancelling a receipt typed by mistake.
import { useRef, useState } from 'react';
import { allocatePayment, cancelPayment, getPayment, reconcilePayment } from '../../cloud/endpoints/payments';
import { makePaymentReceipt } from '../../cloud/endpoints/receipts';
import { translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney } from '../../shell/format';
import { failureText } from '../kit';
import { AllocateForm, RefundForm } from './forms';
import {
  SubmissionKeys, confidencePercent, isCancellableReceipt, isClosed, pendingSuggestions, reasonsText, suggestionAmount,
  suggestionTitle, type InboxPayment, type MatchSuggestion, type PaymentReceipt,
} from './words';

export interface PaymentPanelProps {
  initial: InboxPayment;
  reread?: () => Promise<InboxPayment>;
  /** Called after any change, so the list reads again. */
  onChanged: () => void;
  onReceipt: (r: PaymentReceipt) => void;
}

export function PaymentPanel({ initial, reread, onChanged, onReceipt }: PaymentPanelProps) {
  const [p, setP] = useState<InboxPayment>(initial);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [form, setForm] = useState<'allocate' | 'refund' | null>(null);
  const [accepting, setAccepting] = useState<string | null>(null);
  const [cancelling, setCancelling] = useState(false);
  const keys = useRef(new SubmissionKeys());
  const readAgain = () => (reread ? reread() : (getPayment(p.id) as Promise<unknown> as Promise<InboxPayment>));

  /** One action at a time; its reply (or a fresh read) replaces this copy, and the list reloads. */
  const act = async (action: () => Promise<InboxPayment>, fallback?: string): Promise<boolean> => {
    if (busy) return false;
    setBusy(true);
    setError(null);
    try {
      const next = await action();
      if (next && typeof next === 'object' && 'id' in next) setP(next);
      onChanged();
      return true;
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : fallback ?? translate('That did not work'));
      return false;
    } finally {
      setBusy(false);
    }
  };

  const closed = isClosed(p);
  const nothingLeft = p.unappliedAmountPaise <= 0;
  const allocations = p.allocations ?? [];
  const refunds = p.refunds ?? [];
  const receipts = p.receipts ?? [];

  const accept = (s: MatchSuggestion) => act(async () => {
    const amount = suggestionAmount(p, s);
    const body = [{ invoiceId: s.invoiceId, amountPaise: amount }];
    await allocatePayment(p.id, body, keys.current.keyFor({ accept: s.id, body }));
    setAccepting(null);
    return readAgain();
  }, translate('Could not allocate'));

  const makeReceipt = async () => {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      onReceipt((await makePaymentReceipt(p.id, {})) as PaymentReceipt);
    } catch (e) {
      setError(failureText(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="inbox-panel" style={{ padding: '8px 4px', display: 'grid', gap: 10 }}>
      {error && <div className="field-error" role="alert">{error}</div>}
      {allocations.length > 0 && (
        <div>
          <div style={{ fontWeight: 600 }}>{translate('Settles')}</div>
          {allocations.map((a, i) => (
            <div key={a.id ?? i} className="row" style={{ justifyContent: 'space-between', maxWidth: 420 }}>
              <span>{a.invoice?.invoiceNumber || translate('Invoice')}</span><span className="num">{formatMoney(a.amountPaise)}</span>
            </div>
          ))}
        </div>
      )}
      {refunds.length > 0 && (
        <div>
          <div style={{ fontWeight: 600 }}>{translate('Refunds')}</div>
          {refunds.map((r, i) => (
            <div key={r.id ?? i} className="row" style={{ justifyContent: 'space-between', maxWidth: 420 }}>
              <span>{[r.recordedAt ? dateText(r.recordedAt) : '', r.reason ?? ''].filter(Boolean).join(' · ')}{r.status === 'VOIDED' ? translate(' (voided)') : ''}</span>
              <span className="num">{formatMoney(r.amountPaise)}</span>
            </div>
          ))}
        </div>
      )}
      <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
        <button type="button" className="btn" disabled={busy || closed || nothingLeft}
          onClick={() => void act(async () => (await reconcilePayment(p.id, {})) as InboxPayment)}>{translate('Suggest matches')}</button>
        <button type="button" className="btn" disabled={busy || closed || nothingLeft}
          onClick={() => setForm(form === 'allocate' ? null : 'allocate')}>{translate('Allocate to invoices')}</button>
        <button type="button" className="btn" disabled={busy || p.status === 'CANCELLED'}
          onClick={() => setForm(form === 'refund' ? null : 'refund')}>{translate('Record refund')}</button>
        <button type="button" className="btn" disabled={busy || allocations.length === 0}
          title={allocations.length === 0 ? translate('A receipt needs the payment allocated to at least one invoice') : undefined}
          onClick={() => void makeReceipt()}>{translate('Receipt')}</button>
        {receipts.length > 0 && <button type="button" className="btn" onClick={() => onReceipt(receipts[0])}>{translate('View last receipt')}</button>}
        {isCancellableReceipt(p) && <button type="button" className="btn danger" disabled={busy} onClick={() => setCancelling(true)}>{translate('Cancel this receipt')}</button>}
      </div>
      {cancelling && (
        <div className="notice" role="alert">
          <div style={{ fontWeight: 600 }}>{translateWith('Cancel this receipt of {0}?', formatMoney(p.amountPaise))}</div>
          <div className="muted" style={{ fontSize: 13 }}>{translate('It stays in the list as cancelled and the money is no longer counted. Use this for a receipt typed twice or by mistake. A receipt that is against a bill cannot be cancelled here.')}</div>
          <div className="row" style={{ gap: 8, marginTop: 8 }}>
            <button type="button" className="btn danger" disabled={busy}
              onClick={() => void act(async () => (await cancelPayment(p.id)) as InboxPayment).then(() => setCancelling(false))}>{translate('Yes, cancel receipt')}</button>
            <button type="button" className="btn" onClick={() => setCancelling(false)}>{translate('Not yet')}</button>
          </div>
        </div>
      )}
      {pendingSuggestions(p).length > 0 && (
        <div>
          <div style={{ fontWeight: 600 }}>{translate('Suggested invoices')}</div>
          {pendingSuggestions(p).map((s) => {
            const amount = suggestionAmount(p, s);
            return (
              <div key={s.id} className="card" style={{ padding: '8px 12px', marginTop: 6 }}>
                <div className="row" style={{ gap: 10, alignItems: 'center', flexWrap: 'wrap' }}>
                  <div style={{ flex: 1, minWidth: 220 }}>
                    <div>{suggestionTitle(s)}</div>
                    <div className="muted" style={{ fontSize: 12 }}>
                      {translateWith('{0}% confident', confidencePercent(s.confidenceBps))} · {reasonsText(s.reasons)}
                    </div>
                  </div>
                  <button type="button" className="btn primary" disabled={busy || amount <= 0} onClick={() => setAccepting(s.id)}>{translate('Accept')}</button>
                </div>
                {accepting === s.id && (
                  <div className="notice" role="alert" style={{ marginTop: 8 }}>
                    <div>{translateWith('Allocate {0} of this payment to', formatMoney(amount))} {s.invoice?.invoiceNumber || translate('Invoice')}?</div>
                    <div className="row" style={{ gap: 8, marginTop: 6 }}>
                      <button type="button" className="btn primary" disabled={busy} onClick={() => void accept(s)}>{translate('Yes, allocate')}</button>
                      <button type="button" className="btn" onClick={() => setAccepting(null)}>{translate('Not this one')}</button>
                    </div>
                  </div>
                )}
              </div>
            );
          })}
        </div>
      )}
      {form === 'allocate' && (
        <AllocateForm payment={p} busy={busy} onDone={async (submit) => {
          const ok = await act(async () => { await submit(); return readAgain(); }, translate('Could not allocate'));
          if (ok) setForm(null);
          return ok;
        }} />
      )}
      {form === 'refund' && (
        <RefundForm payment={p} busy={busy} onDone={async (submit) => {
          const ok = await act(submit, translate('Could not record the refund'));
          if (ok) setForm(null);
          return ok;
        }} />
      )}
    </div>
  );
}
