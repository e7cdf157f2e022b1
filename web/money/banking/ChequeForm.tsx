// Recording a cheque received from a customer or issued to a supplier.
import { useState, type FormEvent } from 'react';
import { translate } from '../../i18n/translate';
import { istDay } from '../../shell/format';
import { useEscape } from '../../shell/kit/escape';
import { useAction } from '../../shell/kit/useAction';
import { createCheque } from './api';
import { ErrorLine, Field } from './parts';
import { activeAccounts, chequeBody, chequeReady, type ChequeDraft } from './rules';
import type { BankAccount, ChequeDirection } from './types';

export function ChequeForm({ accounts, onSaved, onClose }: { accounts: readonly BankAccount[]; onSaved: () => void; onClose: () => void }) {
  const today = istDay();
  const [draft, setDraft] = useState<ChequeDraft>({ direction: 'INBOUND', chequeNumber: '', partyName: '', amount: '', chequeDate: today, bankAccountId: '' });
  const act = useAction();
  useEscape(onClose, !act.busy);
  const set = <K extends keyof ChequeDraft>(k: K, v: ChequeDraft[K]) => setDraft((d) => ({ ...d, [k]: v }));
  const banks = activeAccounts(accounts).filter((a) => a.type === 'BANK');
  const ready = chequeReady(draft) && !act.busy;
  const inbound = draft.direction === 'INBOUND';

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!ready) return;
    if (await act.run(() => createCheque(chequeBody(draft)))) onSaved();
  };

  return (
    <form className="bank-form bank-cheque-form" onSubmit={(e) => void submit(e)} aria-label={translate('Record cheque')}>
      <div className="x-form-grid">
        <Field label={translate('Cheque')}>
          <select value={draft.direction} onChange={(e) => set('direction', e.target.value as ChequeDirection)}>
            <option value="INBOUND">{translate('Received from a customer')}</option>
            <option value="OUTBOUND">{translate('Issued to a supplier')}</option>
          </select>
        </Field>
        <Field label={translate('Cheque number')}>
          <input value={draft.chequeNumber} maxLength={20} autoComplete="off" autoFocus onChange={(e) => set('chequeNumber', e.target.value.trim())} />
        </Field>
        <Field label={translate('Party')}>
          <input value={draft.partyName} maxLength={120} onChange={(e) => set('partyName', e.target.value)} />
        </Field>
        <Field label={translate('Amount (₹)')}>
          <input value={draft.amount} inputMode="decimal" placeholder="0.00" onChange={(e) => set('amount', e.target.value)} />
        </Field>
        <Field label={translate('Date on the cheque')}>
          <input type="date" value={draft.chequeDate} onChange={(e) => set('chequeDate', e.target.value)} />
        </Field>
        <Field label={inbound ? translate('Deposited into') : translate('Drawn on')}>
          <select value={draft.bankAccountId} onChange={(e) => set('bankAccountId', e.target.value)}>
            <option value="">{translate('Not yet decided')}</option>
            {banks.map((a) => <option key={a.id} value={a.id}>{a.name}</option>)}
          </select>
        </Field>
      </div>
      {draft.chequeDate > today && <div className="notice" role="status">{translate('Post-dated — it stays pending until you clear it.')}</div>}
      <ErrorLine error={act.error} />
      <div className="row" style={{ marginTop: 4 }}>
        <button type="submit" className="btn primary" disabled={!ready}>{act.busy ? translate('Saving…') : translate('Record cheque')}</button>
        <button type="button" className="btn" disabled={act.busy} onClick={onClose}>{translate('Cancel')}</button>
      </div>
    </form>
  );
}
