// Which of the shop's accounts money goes through: for UPI and bank a choice of the active bank and
// wallet accounts (the oldest bank account first), nothing for cash; and the cash in hand, so a
// hand-back larger than the cash box can be flagged.
import { useEffect, useState } from 'react';
import { documentCalls } from '../../cloud/endpoints/catalogue';
import { markText, translate } from '../../i18n/translate';
import { bankAccountsOf, defaultAccountFor, type BankAccount } from '../../parties/dues';

export function useDepositAccount(mode: string, label: string = markText('Deposit into')) {
  const [accounts, setAccounts] = useState<BankAccount[] | null>(null);
  const [chosen, setChosen] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    Promise.resolve().then(() => documentCalls.listBankAccounts())
      .then((r) => { if (live) setAccounts(bankAccountsOf(r)); }, () => { if (live) setAccounts([]); });
    return () => { live = false; };
  }, []);
  const list = accounts ?? [];
  const choosable = list.filter((a) => a.isActive && (a.type === 'BANK' || a.type === 'WALLET'));
  const needs = ['UPI', 'BANK', 'CARD', 'CHEQUE'].includes(mode);
  const bankAccountId = needs ? (chosen && choosable.some((a) => a.id === chosen) ? chosen : defaultAccountFor(mode === 'CHEQUE' ? 'BANK' : mode, list) || choosable[0]?.id || null) : null;
  const cash = list.find((a) => a.isActive && a.type === 'CASH');
  const cashBalancePaise = cash && typeof cash.balancePaise === 'number' ? cash.balancePaise : null;
  const field = !needs || accounts === null ? null : choosable.length ? (
    <label className="row" style={{ gap: 6 }}>{translate(label)}
      <select value={bankAccountId ?? ''} onChange={(e) => setChosen(e.target.value)}>
        {choosable.map((a) => <option key={a.id} value={a.id}>{a.name}</option>)}
      </select>
    </label>
  ) : <p className="hint">{translate('Add a bank account in Cash & Bank to keep UPI, card and bank money apart from cash. Until then it is counted in cash.')}</p>;
  return { bankAccountId, field, cashBalancePaise };
}
