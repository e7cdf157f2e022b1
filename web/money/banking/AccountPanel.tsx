// The chosen account: its head and actions, what moved through it, and for a bank account or card
// the statement panel. The full account number is shown only to the owner who asks for it; it
// lives in this panel's state alone and is gone on Hide or when the panel closes.
import { useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney } from '../../shell/format';
import { useAction } from '../../shell/kit/useAction';
import { StatementPanel } from '../statement';
import { deactivateBankAccount, revealAccountNumber } from './api';
import { BankAccountForm } from './BankAccountForm';
import { CardStatement, RecentTransactions } from './Movements';
import { Ask, ErrorLine } from './parts';
import { placeOf } from './rules';
import type { BankAccount } from './types';

type Asking = 'reveal' | 'deactivate' | null;

export function AccountPanel({ account, owner, version, onChanged, onPayBill, onSignedOut }: {
  account: BankAccount; owner: boolean; version: number; onChanged: () => void; onPayBill: (cardId: string) => void; onSignedOut?: () => void;
}) {
  const [editing, setEditing] = useState(false);
  const [asking, setAsking] = useState<Asking>(null);
  const [shown, setShown] = useState<{ accountNumber: string | null; ifsc: string | null } | null>(null);
  const act = useAction();
  const card = account.type === 'CREDIT_CARD';
  const mayReveal = owner && account.type !== 'CASH' && Boolean(account.accountNumberMasked);

  const reveal = async () => {
    await act.run(async () => { setShown(await revealAccountNumber(account.id)); });
    setAsking(null);
  };
  const deactivate = async () => {
    if (await act.run(() => deactivateBankAccount(account.id))) onChanged();
    setAsking(null);
  };

  return (
    <section className="bank-panel" aria-label={account.name}>
      <div className="card bank-card">
        <div className="between" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-start' }}>
          <div style={{ minWidth: 0 }}>
            <div style={{ fontSize: 17, fontWeight: 600 }}>{account.name}</div>
            <div className="muted" style={{ fontSize: 12.5 }}>
              {placeOf(account, true)}
              {account.openingBalanceDate ? translateWith(' · opened {0} at {1}', dateText(account.openingBalanceDate), formatMoney(account.openingBalancePaise)) : ''}
            </div>
          </div>
          {!editing && (
            <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
              {account.isActive && <button type="button" className="btn" disabled={act.busy} onClick={() => { setAsking(null); setEditing(true); }}>{translate('Edit')}</button>}
              {mayReveal && !shown && <button type="button" className="btn" disabled={act.busy} onClick={() => setAsking('reveal')}>{translate('Show full number')}</button>}
              {shown && <button type="button" className="btn" onClick={() => setShown(null)}>{translate('Hide number')}</button>}
              {account.isActive && <button type="button" className="btn danger" disabled={act.busy} onClick={() => setAsking('deactivate')}>{translate('Deactivate')}</button>}
            </div>
          )}
        </div>
        {shown && (
          <div className="notice bank-number" role="status">
            {translateWith('A/c {0} · IFSC {1}', shown.accountNumber || '—', shown.ifsc || '—')}
          </div>
        )}
        {asking === 'reveal' && (
          <Ask question={translate('Showing the full account number is recorded in the audit log under your name. Show it?')}
            yes={translate('Yes, show it')} busy={act.busy} onYes={() => void reveal()} onNo={() => setAsking(null)} />
        )}
        {asking === 'deactivate' && (
          <Ask question={translateWith('{0} stops being offered for new payments. Its history and balance stay on the books. Deactivate it?', account.name)}
            yes={translate('Yes, deactivate')} busy={act.busy} onYes={() => void deactivate()} onNo={() => setAsking(null)} />
        )}
        <ErrorLine error={act.error} />
        {editing && (
          <BankAccountForm account={account} onClose={() => setEditing(false)} onSaved={() => { setEditing(false); onChanged(); }} />
        )}
      </div>
      {card
        ? <CardStatement account={account} version={version} onPayBill={() => onPayBill(account.id)} onSignedOut={onSignedOut} />
        : <RecentTransactions account={account} version={version} onSignedOut={onSignedOut} />}
      {(account.type === 'BANK' || card) && <StatementPanel account={account} onChanged={onChanged} onSignedOut={onSignedOut} />}
    </section>
  );
}
