// The money of a booking: the advance asked in instalments, rent advances (taxed on receipt) and the
// security deposit (no GST) taken, kept as damage recovery, given back or put against the bill.
import { useRef, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { cashLoanWarning, isCashLoanTooBig } from '../../billing/warnings';
import { newIdempotencyKey } from '../../cloud/ids';
import { payModeLabel } from '../../messaging/shareTexts';
import { currencySymbol, formatMoney } from '../../shell/format';
import { parseRupees, rupeesTrimmed } from '../desk/amounts';
import { applyDeposit, giveDepositBack, takeAdvance, takeDeposit } from './api';
import { momentText } from './parts';
import { ADVANCE_STATES, dayDashed, PAY_SOURCES, type Rental } from './rentalRules';

type Act = (fn: () => Promise<unknown>) => Promise<boolean>;

function TakeMoney({ what, start, busy, saveLabel, cashNote, onSave, onCancel }: {
  what: string; start: string; busy: boolean; saveLabel: string; cashNote: boolean;
  onSave: (paise: number, source: string) => void; onCancel: () => void;
}) {
  const [amount, setAmount] = useState(start);
  const [source, setSource] = useState<string>('CASH');
  const paise = parseRupees(amount);
  return (
    <div data-take={what} style={{ marginTop: 10 }}>
      <div className="tk-grid">
        <label className="tk-field"><span className="field-label">{translateWith('Amount ({0})', currencySymbol())}</span>
          <input name={`${what}Amount`} inputMode="decimal" value={amount} onChange={(e) => setAmount(e.target.value)} /></label>
        <label className="tk-field"><span className="field-label">{translate('Mode')}</span>
          <select name={`${what}Mode`} value={source} onChange={(e) => setSource(e.target.value)}>
            {PAY_SOURCES.map((m) => <option key={m} value={m}>{payModeLabel(m)}</option>)}
          </select></label>
      </div>
      {cashNote && source === 'CASH' && paise !== null && isCashLoanTooBig(paise) && <div className="notice" role="note" style={{ marginTop: 8 }}>{cashLoanWarning()}</div>}
      <div className="row" style={{ gap: 8, marginTop: 10 }}>
        <button type="button" className="btn primary" disabled={busy || !paise || paise <= 0} onClick={() => paise && onSave(paise, source)}>{saveLabel}</button>
        <button type="button" className="btn link" onClick={onCancel}>{translate('Cancel')}</button>
      </div>
    </div>
  );
}

export function MoneyCards({ r, busy, act }: { r: Rental; busy: boolean; act: Act }) {
  const [form, setForm] = useState<'advance' | 'deposit' | 'refund' | null>(null);
  const [depositStart, setDepositStart] = useState('');
  const [refund, setRefund] = useState('');
  const key = useRef(newIdempotencyKey());
  const done = (fn: () => Promise<unknown>) => void act(fn).then((ok) => { if (ok) { setForm(null); key.current = newIdempotencyKey(); } });
  const open = r.status === 'BOOKED' || r.status === 'OUT';
  const deposits = r.deposits ?? [];
  const held = r.depositHeldPaise ?? 0;
  const free = r.depositFreePaise ?? held;
  const kept = r.damageRecoveryPaise ?? 0;
  const suggested = r.suggestedDepositPaise ?? 0;
  const plan = r.advance;
  const refundPaise = parseRupees(refund);
  return (
    <>
      {plan && plan.rows.length > 0 && (
        <div className="card tk-card" data-advance-plan>
          <div style={{ fontWeight: 600, marginBottom: 6 }}>{translate('Advance in instalments')}</div>
          {plan.rows.map((p, i) => (
            <div key={i} className="between" style={{ gap: 8 }}>
              <span>{`${dayDashed(p.dueOn)} · ${translate(ADVANCE_STATES[p.state] ?? p.state)}`}</span>
              <span>{`${formatMoney(p.paidPaise)} / ${formatMoney(p.amountPaise)}`}</span>
            </div>
          ))}
          {plan.dueNowPaise > 0 && <div style={{ color: 'var(--vq-danger)', marginTop: 6 }}>{translateWith('To collect now: {0}', formatMoney(plan.dueNowPaise))}</div>}
          <div className="muted" style={{ fontSize: 12.5, marginTop: 6 }}>
            {translateWith('Asked in all {0}, still to take {1}. Take each part below as a rent advance.', formatMoney(plan.plannedPaise), formatMoney(plan.leftPaise))}
          </div>
        </div>
      )}

      <div className="card tk-card" data-advances>
        <div style={{ fontWeight: 600, marginBottom: 6 }}>{translate('Rent advance')}</div>
        <div className="muted" style={{ fontSize: 12.5, marginBottom: 8 }}>
          {translate('A rent advance is taxed when you receive it: saving it makes the receipt voucher with the GST inside. A security deposit carries no GST: take that below.')}
        </div>
        {(r.advances ?? []).length === 0 ? <div className="muted">{translate('No advance taken.')}</div> : (r.advances ?? []).map((a) => (
          <div key={a.id} className="between" style={{ gap: 8 }}>
            <span>{`${momentText(a.receivedAt)} · ${payModeLabel(a.source)}${a.voucher?.number ? ` · ${a.voucher.number}` : ''}`}</span>
            <b>{formatMoney(a.amountPaise)}</b>
          </div>
        ))}
        {open && !r.invoiceId && form !== 'advance' && (
          <button type="button" className="btn" style={{ marginTop: 10 }} disabled={busy} onClick={() => setForm('advance')}>{translate('Take rent advance')}</button>
        )}
        {form === 'advance' && (
          <TakeMoney what="advance" start="" busy={busy} saveLabel={translate('Save rent advance')} cashNote={false} onCancel={() => setForm(null)}
            onSave={(p, s) => done(() => takeAdvance(r.id, p, s, key.current))} />
        )}
      </div>

      <div className="card tk-card" data-deposits>
        <div style={{ fontWeight: 600, marginBottom: 6 }}>{translate('Security deposit')}</div>
        {deposits.length === 0 ? <div className="muted">{translate('No deposit taken.')}</div> : deposits.map((d) => (
          <div key={d.id} className="between" style={{ gap: 8 }}>
            <span>{`${momentText(d.receivedAt)} · ${payModeLabel(d.source)}`}{d.status === 'REFUNDED' && <> <span className="pill neutral">{translate('Refunded')}</span></>}</span>
            <b>{formatMoney(d.amountPaise)}</b>
          </div>
        ))}
        {deposits.length > 0 && (
          <dl className="tk-rows" data-deposit-figures>
            <dt>{translate('Deposit taken')}</dt><dd data-deposit-taken>{formatMoney(r.depositPaise ?? 0)}</dd>
            <dt>{translate('Still held (not against the bill, not given back)')}</dt><dd data-deposit-held>{formatMoney(held)}</dd>
            {kept > 0 && <><dt>{translate('Kept as damage recovery (compensation, no GST)')}</dt><dd data-deposit-kept>{formatMoney(kept)}</dd></>}
            {kept > 0 && <><dt>{translate('Free to give back or put against the bill')}</dt><dd data-deposit-free>{formatMoney(free)}</dd></>}
          </dl>
        )}
        {open && deposits.length === 0 && suggested > 0 && (
          <div className="row" style={{ gap: 8, alignItems: 'center', flexWrap: 'wrap', marginTop: 8 }}>
            <span>{translateWith('The items ask for a deposit of {0}.', formatMoney(suggested))}</span>
            <button type="button" className="btn link" onClick={() => { setDepositStart(rupeesTrimmed(suggested)); setForm('deposit'); }}>{translate('Use this amount')}</button>
          </div>
        )}
        <div className="muted" style={{ fontSize: 12.5, marginTop: 8 }}>{translate('A deposit is money kept safe for the customer — it is not part of the rent and carries no GST here.')}</div>
        <div className="row" style={{ gap: 8, flexWrap: 'wrap', marginTop: 10 }}>
          {open && form !== 'deposit' && <button type="button" className="btn" disabled={busy} onClick={() => { setDepositStart(''); setForm('deposit'); }}>{translate('Take deposit')}</button>}
          {free > 0 && form !== 'refund' && (
            <button type="button" className="btn" disabled={busy} onClick={() => { setRefund(rupeesTrimmed(free)); setForm('refund'); }}>{translate('Give the deposit back')}</button>
          )}
          {free > 0 && r.invoice && r.invoice.status !== 'DRAFT' && r.invoice.status !== 'CANCELLED' && (
            <button type="button" className="btn" disabled={busy} onClick={() => done(() => applyDeposit(r.id, key.current))}>{translate('Put the deposit against the bill')}</button>
          )}
        </div>
        {form === 'deposit' && (
          <TakeMoney key={depositStart} what="deposit" start={depositStart} busy={busy} saveLabel={translate('Save deposit')} cashNote onCancel={() => setForm(null)}
            onSave={(p, s) => done(() => takeDeposit(r.id, p, s, key.current))} />
        )}
        {form === 'refund' && (
          <div style={{ marginTop: 10 }} data-refund>
            <label className="tk-field" style={{ maxWidth: 240 }}><span className="field-label">{translateWith('Amount to give back ({0})', currencySymbol())}</span>
              <input name="refundAmount" inputMode="decimal" value={refund} onChange={(e) => setRefund(e.target.value)} /></label>
            <div className="row" style={{ gap: 8, marginTop: 10 }}>
              <button type="button" className="btn primary" disabled={busy || !refundPaise || refundPaise <= 0} onClick={() => refundPaise && done(() => giveDepositBack(r.id, refundPaise))}>
                {translate('Record the refund')}</button>
              <button type="button" className="btn link" onClick={() => setForm(null)}>{translate('Cancel')}</button>
            </div>
          </div>
        )}
      </div>
    </>
  );
}
