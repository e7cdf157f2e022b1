// The bill's payments: the pay form (amount, mode, account, reference, TDS for a payment out) and
// the list of what was paid, each with its undo.
import { useState } from 'react';
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import { markText, translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney, rupeesText } from '../../shell/format';
import { payModeLabel } from '../../messaging/shareTexts';
import { cashWarningOf, cashWarningText } from '../../billing/warnings';
import { purchaseBillTdsBase } from '../../parties/tds';
import { TdsPanel } from '../../parties/TdsPanel';
import { PURCHASE_PAYMENT_MODES } from '../model/lineForm';
import { CASH_40A3_WARNING, cashOverLimit, type PurchaseBill } from '../model/bill';
import type { BankAccount } from '../editor/Rail';
import { firstPayPaise, payAmount, payBlock, paymentBody, type PayForm } from './rules';

export type RunAction = (kind: 'pay' | 'undo', fallback: string, action: () => Promise<unknown>) => Promise<boolean>;

// Sent as the payment's void reason; the cloud keeps it in English.
const UNDO_REASON = 'Entered by mistake';

const emptyForm = (): PayForm => ({ amountText: '', mode: 'CASH', bankAccountId: '', reference: '', tds: null });

export function PaymentsCard({ bill, accounts, running, run, pay, askedPaise }: {
  bill: PurchaseBill; accounts: readonly BankAccount[]; running: string | null; run: RunAction;
  pay: (billId: string, body: Record<string, unknown>) => Promise<unknown>;
  /** An amount the route asked to pay; the form opens with it. */
  askedPaise?: unknown;
}) {
  const [open, setOpen] = useState(() => askedPaise != null && bill.payablePaise > 0);
  const [form, setForm] = useState<PayForm>(() => ({ ...emptyForm(), amountText: askedPaise != null ? rupeesText(firstPayPaise(bill.payablePaise, askedPaise)) : '' }));
  const [cashNote, setCashNote] = useState<string | null>(null);
  const set = <K extends keyof PayForm>(k: K, v: PayForm[K]) => setForm((f) => ({ ...f, [k]: v }));
  const payable = bill.payablePaise;
  const amount = payAmount(form);
  const block = payBlock(form, payable);
  // An undone payment stays on the cloud's record of the bill, marked; it is no longer a payment.
  const payments = (Array.isArray(bill.payments) ? bill.payments : []).filter((p) => (p as { status?: unknown }).status !== 'VOIDED');

  const record = async () => {
    const body = paymentBody(form);
    if (!body || block || running) return;
    let reply: unknown = null;
    const ok = await run('pay', markText('Could not record that payment'), async () => { reply = await pay(bill.id, body); });
    if (!ok) return;
    setCashNote(cashWarningText(cashWarningOf(reply), formatMoney));
    setOpen(false);
    setForm((f) => ({ ...f, amountText: '', reference: '', tds: null }));
  };

  return (
    <section className="card pbv-card" aria-label={translate('Payments')}>
      <div className="between">
        <h2 className="pbv-h">{translate('Payments')}</h2>
        {payable > 0 && !open && (
          <button type="button" className="btn primary" disabled={running !== null}
            onClick={() => { setForm({ ...emptyForm(), amountText: rupeesText(payable) }); setCashNote(null); setOpen(true); }}>
            {translate('Pay supplier')}</button>
        )}
      </div>
      {cashNote && <div className="notice" role="status">{cashNote}</div>}
      {open && (
        <form className="pbv-form" onSubmit={(e) => { e.preventDefault(); void record(); }}>
          <label>{translate('Amount (₹)')}
            <input className="input" inputMode="decimal" value={form.amountText} autoFocus onChange={(e) => set('amountText', e.target.value)} />
          </label>
          {block === 'over' && <div className="error-text" role="alert">{translateWith('Only {0} is still owed on this bill.', formatMoney(payable))}</div>}
          <label>{translate('Paid by')}
            <select className="input" value={form.mode} onChange={(e) => set('mode', e.target.value)}>
              {PURCHASE_PAYMENT_MODES.map((m) => <option key={m} value={m}>{payModeLabel(m)}</option>)}
            </select>
          </label>
          <label>{translate('From account')}
            <select className="input" value={form.bankAccountId} onChange={(e) => set('bankAccountId', e.target.value)}>
              <option value="">{translate('Not attributed')}</option>
              {accounts.map((a) => <option key={a.id} value={a.id}>{a.name}</option>)}
            </select>
          </label>
          <label>{translate('Reference')}
            <input className="input" value={form.reference} placeholder={translate('UTR, cheque no.')} onChange={(e) => set('reference', e.target.value)} />
          </label>
          <TdsPanel grossPaise={amount} direction="out" onChange={(t) => set('tds', t)} bills={[purchaseBillTdsBase(bill)]} />
          {form.mode === 'CASH' && amount !== null && cashOverLimit(0, amount) && (
            <div className="notice" role="status">{translate(CASH_40A3_WARNING)}</div>
          )}
          <div className="row" style={{ gap: 8 }}>
            <button type="submit" className="btn primary" disabled={block !== null || running !== null}>
              {running === 'pay' ? translate('Recording…') : translate('Record payment')}</button>
            <button type="button" className="btn" disabled={running === 'pay'} onClick={() => setOpen(false)}>{translate('Cancel')}</button>
          </div>
        </form>
      )}
      {payments.length === 0
        ? <p className="muted">{translate('Nothing paid on this bill yet.')}</p>
        : (
          <ul className="pbv-payments">
            {payments.map((p) => (
              <li key={p.id} className="between">
                <span>
                  <b>{formatMoney(p.amountPaise)}</b>
                  <span className="muted" style={{ display: 'block', fontSize: 12 }}>
                    {[dateText(p.paidAt), payModeLabel(p.mode), p.reference || null, p.bankAccount?.name || null].filter(Boolean).join(' · ')}
                  </span>
                </span>
                <button type="button" className="btn" disabled={running !== null}
                  onClick={() => void run('undo', markText('Could not undo that payment'), () => documentCalls.voidPurchasesPayment(p.id, { reason: UNDO_REASON }))}>{translate('Undo')}</button>
              </li>
            ))}
          </ul>
        )}
    </section>
  );
}
