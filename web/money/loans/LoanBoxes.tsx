// The boxes a loan's panel opens: the edit of the fields that may change, and an EMI or a
// prepayment. A payment form makes one idempotency key when it opens and sends it with every try,
// so pressing again after a lost reply records one repayment.
import { useState, type FormEvent } from 'react';
import { newIdempotencyKey } from '../../cloud/ids';
import { translate } from '../../i18n/translate';
import { istDay } from '../../shell/format';
import { useEscape } from '../../shell/kit/escape';
import { useAction } from '../../shell/kit/useAction';
import { ErrorLine, Field } from '../banking/parts';
import type { BankAccount } from '../banking/types';
import { recordLoanPayment, updateLoan } from './api';
import { CashNote, PayingAccountSelect } from './parts';
import { cashLoanWarned, editBody, editDraft, loanAmountOf, paymentBody, paymentDraft, type EditDraft, type PaymentDraft } from './rules';
import type { Loan, LoanPaymentKind } from './types';

export function LoanEditForm({ loan, accounts, onSaved, onClose }: {
  loan: Loan; accounts: readonly BankAccount[]; onSaved: () => void; onClose: () => void;
}) {
  const [draft, setDraft] = useState<EditDraft>(() => editDraft(loan));
  const act = useAction();
  useEscape(onClose, !act.busy);
  const set = <K extends keyof EditDraft>(k: K, v: EditDraft[K]) => setDraft((d) => ({ ...d, [k]: v }));
  const body = editBody(draft);
  const ready = body !== null && !act.busy;

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!ready || !body) return;
    if (await act.run(() => updateLoan(loan.id, body))) onSaved();
  };

  return (
    <form className="bank-form" onSubmit={(e) => void submit(e)} aria-label={translate('Edit')}>
      <div className="x-form-grid">
        <Field label={translate('Lender')}>
          <input value={draft.lender} maxLength={120} autoFocus onChange={(e) => set('lender', e.target.value)} />
        </Field>
        <Field label={translate('Last 4 digits')}>
          <input value={draft.last4} inputMode="numeric" maxLength={4} autoComplete="off" onChange={(e) => set('last4', e.target.value)} />
        </Field>
        <Field label={translate('EMIs paid from')}>
          <PayingAccountSelect accounts={accounts} value={draft.accountId} onChange={(v) => set('accountId', v)} />
        </Field>
        <Field label={translate('Notes')} wide>
          <input value={draft.notes} maxLength={500} onChange={(e) => set('notes', e.target.value)} />
        </Field>
      </div>
      <ErrorLine error={act.error} />
      <div className="row" style={{ marginTop: 4 }}>
        <button type="submit" className="btn primary" disabled={!ready}>{act.busy ? translate('Saving…') : translate('Save')}</button>
        <button type="button" className="btn" disabled={act.busy} onClick={onClose}>{translate('Cancel')}</button>
      </div>
    </form>
  );
}

export function LoanPaymentForm({ loan, kind, accounts, onSaved, onClose }: {
  loan: Loan; kind: LoanPaymentKind; accounts: readonly BankAccount[]; onSaved: () => void; onClose: () => void;
}) {
  const [draft, setDraft] = useState<PaymentDraft>(() => paymentDraft(loan, kind, accounts, istDay()));
  const [key] = useState(newIdempotencyKey);
  const act = useAction();
  useEscape(onClose, !act.busy);
  const set = <K extends keyof PaymentDraft>(k: K, v: PaymentDraft[K]) => setDraft((d) => ({ ...d, [k]: v }));
  const body = paymentBody(draft, key);
  const ready = body !== null && !act.busy;
  const emi = kind === 'emi';

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!ready || !body) return;
    if (await act.run(() => recordLoanPayment(loan.id, kind, body))) onSaved();
  };

  const action = emi ? translate('Record EMI') : translate('Record prepayment');
  return (
    <form className="bank-form" onSubmit={(e) => void submit(e)} aria-label={action}>
      <div className="muted loan-line">
        {emi
          ? translate('Each payment clears the month’s interest first and the rest goes against the principal.')
          : translate('A prepayment goes straight against the principal — no interest is charged on it.')}
      </div>
      {cashLoanWarned(accounts, draft.accountId, loanAmountOf(draft.amount)) && <CashNote />}
      <div className="x-form-grid">
        <Field label={translate('Amount paid (₹)')}>
          <input value={draft.amount} inputMode="decimal" placeholder="0.00" autoFocus onChange={(e) => set('amount', e.target.value)} />
        </Field>
        <Field label={translate('Paid on')}>
          <input type="date" value={draft.day} onChange={(e) => set('day', e.target.value)} />
        </Field>
        <Field label={translate('Paid from')}>
          <PayingAccountSelect accounts={accounts} value={draft.accountId} onChange={(v) => set('accountId', v)} />
        </Field>
        <Field label={translate('Reference')}>
          <input value={draft.reference} maxLength={100} onChange={(e) => set('reference', e.target.value)} />
        </Field>
      </div>
      <ErrorLine error={act.error} />
      <div className="row" style={{ marginTop: 4 }}>
        <button type="submit" className="btn primary" disabled={!ready}>{act.busy ? translate('Saving…') : action}</button>
        <button type="button" className="btn" disabled={act.busy} onClick={onClose}>{translate('Cancel')}</button>
      </div>
    </form>
  );
}
