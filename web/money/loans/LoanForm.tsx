// Recording a loan the business has: the terms, from which the cloud works out the EMI and the
// schedule, are fixed once saved.
import { useState, type FormEvent } from 'react';
import { translate } from '../../i18n/translate';
import { istDay } from '../../shell/format';
import { useEscape } from '../../shell/kit/escape';
import { useAction } from '../../shell/kit/useAction';
import { ErrorLine, Field } from '../banking/parts';
import type { BankAccount } from '../banking/types';
import { createLoan } from './api';
import { CashNote, PayingAccountSelect } from './parts';
import { cashLoanWarned, loanAmountOf, loanBody, loanDraft, loanKindText, rateFault, type LoanDraft } from './rules';
import { LOAN_TYPES } from './types';

export function LoanForm({ accounts, onSaved, onClose }: { accounts: readonly BankAccount[]; onSaved: () => void; onClose: () => void }) {
  const [draft, setDraft] = useState<LoanDraft>(() => loanDraft(istDay()));
  const act = useAction();
  useEscape(onClose, !act.busy);
  const set = <K extends keyof LoanDraft>(k: K, v: LoanDraft[K]) => setDraft((d) => ({ ...d, [k]: v }));
  const body = loanBody(draft);
  const ready = body !== null && !act.busy;

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!ready || !body) return;
    if (await act.run(() => createLoan(body))) onSaved();
  };

  const title = translate('Record a loan the business has');
  return (
    <form className="card bank-form loan-form" onSubmit={(e) => void submit(e)} aria-label={title}>
      <div className="bank-form-title">{title}</div>
      <div className="muted loan-line">{translate('The EMI and the schedule are worked out from these terms. They cannot be edited later.')}</div>
      {cashLoanWarned(accounts, draft.accountId, loanAmountOf(draft.amount)) && <CashNote />}
      <div className="x-form-grid">
        <Field label={translate('Lender')}>
          <input value={draft.lender} placeholder={translate('HDFC Bank')} maxLength={120} autoFocus onChange={(e) => set('lender', e.target.value)} />
        </Field>
        <Field label={translate('Kind')}>
          <select value={draft.kind} onChange={(e) => set('kind', e.target.value)}>
            {LOAN_TYPES.map((k) => <option key={k} value={k}>{translate(loanKindText(k))}</option>)}
          </select>
        </Field>
        <Field label={translate('Amount borrowed (₹)')}>
          <input value={draft.amount} inputMode="decimal" placeholder="0.00" onChange={(e) => set('amount', e.target.value)} />
        </Field>
        <Field label={translate('Interest rate (% a year)')} fault={rateFault(draft.rate)}>
          <input value={draft.rate} inputMode="decimal" placeholder="10.5" onChange={(e) => set('rate', e.target.value)} />
        </Field>
        <Field label={translate('Tenure (months)')}>
          <input value={draft.tenure} inputMode="numeric" onChange={(e) => set('tenure', e.target.value)} />
        </Field>
        <Field label={translate('First disbursed')}>
          <input type="date" value={draft.start} onChange={(e) => set('start', e.target.value)} />
        </Field>
        <Field label={translate('Loan account — last 4 digits')}>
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
        <button type="submit" className="btn primary" disabled={!ready}>{act.busy ? translate('Saving…') : translate('Save loan')}</button>
      </div>
    </form>
  );
}
