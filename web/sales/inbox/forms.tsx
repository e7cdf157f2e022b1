// The inbox's two forms: allocating a payment by hand over what the party owes, and recording a
// refund behind a question. Each submission keeps one key across its retries.
import { useRef, useState } from 'react';
import { allocatePayment, openingBalancePayment, refundPayment } from '../../cloud/endpoints/payments';
import { listInvoices } from '../../cloud/endpoints/invoices';
import { itemsOf } from '../../cloud/endpoints/request';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney, toPaise } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { allocationsFromInputs, partyDues, type DueBill, type OpeningBalanceStatus, type TypedAllocations } from '../../parties/dues';
import { SubmissionKeys, type InboxPayment } from './words';

/** Runs the form's submission in the panel's one busy flag; answers whether it went through. */
type Submit = (submit: () => Promise<InboxPayment>) => Promise<boolean>;

export const ALLOCATE_INVOICE_LIMIT = 100;

export function AllocateForm({ payment, busy, onDone }: { payment: InboxPayment; busy: boolean; onDone: Submit }) {
  const [typed, setTyped] = useState<TypedAllocations>(new Map());
  const keys = useRef(new SubmissionKeys());
  const contactId = payment.contactId ?? null;
  const dues = useLoad(async () => {
    const [bills, opening] = await Promise.all([
      listInvoices({ status: 'ISSUED', contactId: contactId ?? undefined, limit: ALLOCATE_INVOICE_LIMIT }),
      contactId ? (openingBalancePayment(contactId) as Promise<OpeningBalanceStatus>) : Promise.resolve(null),
    ]);
    return partyDues(opening, itemsOf<DueBill>(bills));
  }, [payment.id, contactId]);
  const parsed = allocationsFromInputs(typed);
  const sum = parsed.allocations.reduce((s, a) => s + a.amountPaise, 0) + parsed.openingBalancePaise;
  const over = sum > payment.unappliedAmountPaise;
  const can = !busy && !parsed.invalid && !over && sum !== 0;
  const save = () => onDone(async () => {
    const body = { allocations: parsed.allocations, openingBalancePaise: parsed.openingBalancePaise };
    await allocatePayment(payment.id, parsed.allocations, keys.current.keyFor(body), parsed.openingBalancePaise);
    return payment;
  });
  return (
    <div className="card inbox-form" style={{ padding: 12 }}>
      <div style={{ fontWeight: 600, marginBottom: 6 }}>{translateWith('Allocate {0} unapplied', formatMoney(payment.unappliedAmountPaise))}</div>
      {!dues.data && dues.error && <div className="field-error" role="alert">{dues.error}</div>}
      {!dues.data && !dues.error && <div className="muted">{translate('Loading…')}</div>}
      {dues.data && dues.data.length === 0 && <div className="muted">{translate('No open invoices for this party.')}</div>}
      {dues.data && dues.data.map((d) => (
        <label key={d.key} className="row" style={{ gap: 10, alignItems: 'center', padding: '4px 0' }}>
          <span style={{ flex: 1 }}>{d.sub ? `${d.label} · ${d.sub}` : d.label}</span>
          <span className="muted">{translateWith('owes {0}', formatMoney(d.duePaise))}</span>
          <input className="input" inputMode="decimal" placeholder="0.00" style={{ width: 110 }} aria-label={d.label}
            value={typed.get(d.key) ?? ''} onChange={(e) => { const next = new Map(typed); next.set(d.key, e.target.value); setTyped(next); }} />
        </label>
      ))}
      {over && <div className="field-error" role="alert">{translate('More than this payment has unapplied — this cannot be saved.')}</div>}
      <div className="row" style={{ marginTop: 8 }}>
        <button type="button" className="btn primary" disabled={!can} onClick={() => void save()}>
          {busy ? translate('Allocating…') : translateWith('Allocate {0}', formatMoney(sum))}
        </button>
      </div>
    </div>
  );
}

export function RefundForm({ payment, busy, onDone }: { payment: InboxPayment; busy: boolean; onDone: Submit }) {
  const [amount, setAmount] = useState('');
  const [reference, setReference] = useState('');
  const [reason, setReason] = useState('');
  const [asking, setAsking] = useState(false);
  const keys = useRef(new SubmissionKeys());
  const paise = toPaise(amount);
  const can = !busy && paise !== null && paise > 0 && reason.trim() !== '';
  const send = async () => {
    if (paise === null) return;
    const body: Record<string, unknown> = { amountPaise: paise, reason: reason.trim() };
    if (reference.trim()) body.reference = reference.trim();
    await onDone(async () => (await refundPayment(payment.id, body, keys.current.keyFor(body))) as InboxPayment);
    setAsking(false);
  };
  return (
    <div className="card inbox-form" style={{ padding: 12, display: 'grid', gap: 8, maxWidth: 520 }}>
      <div style={{ fontWeight: 600 }}>{translateWith('Refund against a payment of {0}', formatMoney(payment.amountPaise))}</div>
      <label className="field">{translate('Amount refunded (₹)')}
        <input className="input" inputMode="decimal" value={amount} onChange={(e) => { setAmount(e.target.value); setAsking(false); }} />
      </label>
      <label className="field">{translate('Reference (optional)')}
        <input className="input" maxLength={120} value={reference} onChange={(e) => setReference(e.target.value)} />
      </label>
      <label className="field">{translate('Reason')}
        <input className="input" maxLength={500} placeholder={translate('Goods returned, paid twice…')} value={reason} onChange={(e) => setReason(e.target.value)} />
      </label>
      {!asking && (
        <div><button type="button" className="btn primary" disabled={!can} onClick={() => setAsking(true)}>{translate('Record refund…')}</button></div>
      )}
      {asking && paise !== null && (
        <div className="notice" role="alert">
          <div style={{ fontWeight: 600 }}>{translateWith('Record a refund of {0}?', formatMoney(paise))}</div>
          <div className="muted" style={{ fontSize: 13 }}>{translate('It goes on the books as money handed back and can only be voided, not deleted. You cannot refund more than is still refundable.')}</div>
          <div className="row" style={{ gap: 8, marginTop: 8 }}>
            <button type="button" className="btn danger" disabled={busy} onClick={() => void send()}>{translate('Yes, record refund')}</button>
            <button type="button" className="btn" onClick={() => setAsking(false)}>{translate('Not yet')}</button>
          </div>
        </div>
      )}
    </div>
  );
}
