// Moving money between two of the shop's own accounts. One idempotency key is made when the form
// opens and sent with every attempt, so pressing again after a lost reply books one transfer.
import { useState, type FormEvent } from 'react';
import { newIdempotencyKey } from '../../cloud/ids';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney, istDay, toPaise } from '../../shell/format';
import { useEscape } from '../../shell/kit/escape';
import { useAction } from '../../shell/kit/useAction';
import { createBankTransfer } from './api';
import { ErrorLine, Field } from './parts';
import { activeAccounts, noonOf, takesBelowZero, transferStart } from './rules';
import type { BankAccount, TransferBody } from './types';

export function TransferForm({ accounts, cardId, onSaved, onClose }: {
  accounts: readonly BankAccount[]; cardId?: string | null; onSaved: () => void; onClose: () => void;
}) {
  const active = activeAccounts(accounts);
  const [start] = useState(() => transferStart(accounts, cardId));
  const [key] = useState(newIdempotencyKey);
  const [from, setFrom] = useState(start.from);
  const [to, setTo] = useState(start.to);
  const [amount, setAmount] = useState('');
  const [day, setDay] = useState(() => istDay());
  const [reference, setReference] = useState('');
  const act = useAction();
  useEscape(onClose, !act.busy);

  const paise = toPaise(amount);
  const same = from !== '' && from === to;
  const ready = from !== '' && to !== '' && !same && paise !== null && paise > 0 && day !== '' && !act.busy;
  const source = active.find((a) => a.id === from);
  const warn = takesBelowZero(source, paise);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!ready || paise === null) return;
    const body: TransferBody = { fromBankAccountId: from, toBankAccountId: to, amountPaise: paise, transferredAt: noonOf(day), idempotencyKey: key };
    if (reference.trim()) body.reference = reference.trim();
    if (await act.run(() => createBankTransfer(body))) onSaved();
  };

  const options = active.map((a) => <option key={a.id} value={a.id}>{a.name}</option>);
  return (
    <form className="card bank-form" onSubmit={(e) => void submit(e)} aria-label={translate('Move money between your accounts')}>
      <div className="bank-form-title">{translate('Move money between your accounts')}</div>
      <div className="x-form-grid">
        <Field label={translate('From')}>
          <select value={from} onChange={(e) => setFrom(e.target.value)}>
            {from === '' && <option value="">—</option>}
            {options}
          </select>
        </Field>
        <Field label={translate('To')} fault={same ? translate('Pick two different accounts.') : null}>
          <select value={to} onChange={(e) => setTo(e.target.value)}>
            {to === '' && <option value="">—</option>}
            {options}
          </select>
        </Field>
        <Field label={translate('Amount (₹)')}>
          <input value={amount} inputMode="decimal" placeholder="0.00" autoFocus onChange={(e) => setAmount(e.target.value)} />
        </Field>
        <Field label={translate('Date')}>
          <input type="date" value={day} onChange={(e) => setDay(e.target.value)} />
        </Field>
        <Field label={translate('Reference (UTR, slip no.)')} wide>
          <input value={reference} maxLength={100} onChange={(e) => setReference(e.target.value)} />
        </Field>
      </div>
      {warn && source && (
        <div className="notice bank-warn" role="status">
          {translateWith('{0} holds {1} in the books, so this takes it below zero. Check the amount, or record the receipts that put the money there first.',
            source.name, formatMoney(source.balancePaise))}
        </div>
      )}
      <ErrorLine error={act.error} />
      <div className="row" style={{ marginTop: 4 }}>
        <button type="submit" className="btn primary" disabled={!ready}>{act.busy ? translate('Moving…') : warn ? translate('Transfer anyway') : translate('Transfer')}</button>
        <button type="button" className="btn" disabled={act.busy} onClick={onClose}>{translate('Cancel')}</button>
      </div>
    </form>
  );
}
