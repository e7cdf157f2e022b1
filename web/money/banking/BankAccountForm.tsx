// The form that adds a money account or edits one. The saved account number is never shown or
// filled in here: a blank number field leaves it as it is.
import { useState, type FormEvent } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { istDay } from '../../shell/format';
import { useEscape } from '../../shell/kit/escape';
import { useAction } from '../../shell/kit/useAction';
import { createBankAccount, updateBankAccount } from './api';
import { ErrorLine, Field } from './parts';
import {
  ACCOUNT_KINDS, accountBody, accountDraft, accountFaults, accountNumberTyped, accountReady, hasBank, hasNumber, type AccountDraft,
} from './rules';
import type { BankAccount, BankAccountKind } from './types';

export function BankAccountForm({ account, onSaved, onClose }: { account?: BankAccount | null; onSaved: () => void; onClose: () => void }) {
  const editing = account ?? null;
  const [draft, setDraft] = useState<AccountDraft>(() => accountDraft(editing, istDay()));
  const act = useAction();
  useEscape(onClose, !act.busy);
  const set = <K extends keyof AccountDraft>(k: K, v: AccountDraft[K]) => setDraft((d) => ({ ...d, [k]: v }));
  const faults = accountFaults(draft);
  const ready = accountReady(faults) && !act.busy;
  const card = draft.type === 'CREDIT_CARD';

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!ready) return;
    const body = accountBody(draft);
    const done = await act.run(() => (editing ? updateBankAccount(editing.id, body) : createBankAccount(body)));
    if (done) onSaved();
  };

  const title = editing ? translateWith('Edit {0}', editing.name) : translate('Add a bank account or cash box');
  return (
    <form className="card bank-form" onSubmit={(e) => void submit(e)} aria-label={title}>
      <div className="bank-form-title">{title}</div>
      <div className="x-form-grid">
        <Field label={translate('Name')}>
          <input value={draft.name} placeholder={translate('HDFC Current')} maxLength={100} autoFocus onChange={(e) => set('name', e.target.value)} />
        </Field>
        <Field label={translate('Kind')}>
          <select value={draft.type} onChange={(e) => set('type', e.target.value as BankAccountKind)}>
            {ACCOUNT_KINDS.map(([k, label]) => <option key={k} value={k}>{translate(label)}</option>)}
          </select>
        </Field>
        {hasBank(draft.type) && (
          <>
            <Field label={translate('Bank')}>
              <input value={draft.bankName} placeholder={translate('HDFC Bank')} maxLength={100} onChange={(e) => set('bankName', e.target.value)} />
            </Field>
            <Field label={translate('Branch')}>
              <input value={draft.branch} maxLength={100} onChange={(e) => set('branch', e.target.value)} />
            </Field>
          </>
        )}
        {hasNumber(draft.type) && (
          <>
            <Field label={editing ? translate('Account number (blank keeps the saved one)') : translate('Account number')} fault={faults.accountNumber && translate(faults.accountNumber)}>
              <input value={draft.accountNumber} inputMode="numeric" autoComplete="off" maxLength={40}
                onChange={(e) => set('accountNumber', accountNumberTyped(e.target.value))} />
            </Field>
            <Field label={translate('IFSC')} fault={faults.ifsc && translate(faults.ifsc)}>
              <input value={draft.ifsc} placeholder="HDFC0001234" autoComplete="off" maxLength={20} onChange={(e) => set('ifsc', e.target.value)} />
            </Field>
          </>
        )}
        <Field label={card ? translate('Owed on the card when you start (₹)') : translate('Opening balance (₹)')} fault={faults.opening && translate(faults.opening)}>
          <input value={draft.opening} placeholder="0.00" inputMode="decimal" onChange={(e) => set('opening', e.target.value)} />
        </Field>
        <Field label={translate('As on')}>
          <input type="date" value={draft.openingDate} onChange={(e) => set('openingDate', e.target.value)} />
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
