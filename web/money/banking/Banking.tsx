// The Cash & Bank desk: every money account with the balance the cloud works out for it, the
// chosen account's panel, moving money between accounts and the cheque register. Online only:
// nothing here is kept or queued, and what the screen holds is forgotten when the desk closes.
import { useRef, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import type { DeskBusiness, Go } from '../../shell/frame/route';
import { Switch } from '../../shell/frame/Switch';
import { formatMoney } from '../../shell/format';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { BankHowToCard } from '../statement';
import { AccountPanel } from './AccountPanel';
import { listBankAccounts, listCheques } from './api';
import { BankAccountForm } from './BankAccountForm';
import { ChequeRegister } from './ChequeRegister';
import { ACCENT, DANGER, Figure } from './parts';
import { activeAccounts, bankNote, cardOwedText, kindChip, placeOf } from './rules';
import { TransferForm } from './TransferForm';
import type { BankAccount, BankAccountList, ChequeRegisterView } from './types';
import './banking.css';

type OpenForm = { kind: 'account' } | { kind: 'transfer'; cardId: string | null } | { kind: 'cheque' } | null;

const isOwner = (business: DeskBusiness | null | undefined) => String(business?.role ?? '').toLowerCase() === 'owner';
const byType = (list: BankAccountList, type: string) => list.totals.byType[type];

export function Banking({ go, business, onSignedOut }: { go: Go; business?: DeskBusiness | null; onSignedOut?: () => void }) {
  const [showInactive, setShowInactive] = useState(false);
  const [chosen, setChosen] = useState<string | null>(null);
  const [open, setOpen] = useState<OpenForm>(null);
  // Each opening of a form is a new form: a fresh key for a transfer, fresh fields for the others.
  const [opening, setOpening] = useState(0);
  const [version, setVersion] = useState(0);
  const top = useRef<HTMLDivElement>(null);
  const accounts = useLoad(() => listBankAccounts(showInactive), [showInactive], onSignedOut);
  const cheques = useLoad<ChequeRegisterView>(listCheques, [], onSignedOut);

  const reload = () => { accounts.reload(); cheques.reload(); setVersion((v) => v + 1); };
  const show = (form: OpenForm) => { setOpen(form); setOpening((n) => n + 1); };
  const toggle = (kind: 'account' | 'transfer' | 'cheque') => (open?.kind === kind ? setOpen(null) : show(kind === 'transfer' ? { kind, cardId: null } : { kind }));
  const saved = () => { setOpen(null); reload(); };
  const payBill = (cardId: string) => {
    show({ kind: 'transfer', cardId });
    top.current?.scrollIntoView?.({ behavior: 'smooth', block: 'start' });
  };

  const list = accounts.data;
  const all = list?.accounts ?? [];
  const canTransfer = activeAccounts(all).length >= 2;
  const chosenAccount = all.find((a) => a.id === chosen) ?? null;

  return (
    <div className="desk banking" ref={top}>
      <div className="between bank-head">
        <div style={{ minWidth: 0 }}>
          <h1 className="bank-title">{translate('Cash & Bank')}</h1>
          <div className="muted" style={{ fontSize: 13 }}>{translate('Every account and cash box, with balances worked out from your own receipts and payments.')}</div>
        </div>
        <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
          <button type="button" className="btn" onClick={() => go({ name: 'recordPayment' })}>{translate('Record Payment')}</button>
          <button type="button" className="btn" disabled={!canTransfer} title={canTransfer ? undefined : translate('Needs two accounts')}
            aria-pressed={open?.kind === 'transfer'} onClick={() => toggle('transfer')}>{translate('Transfer')}</button>
          <button type="button" className="btn primary" onClick={() => toggle('account')}>{open?.kind === 'account' ? translate('Close') : translate('+ Add Account')}</button>
        </div>
      </div>
      {!canTransfer && list && <div className="muted bank-hint">{translate('Needs two accounts')}</div>}
      <BankHowToCard />
      {open?.kind === 'account' && <BankAccountForm key={opening} onSaved={saved} onClose={() => setOpen(null)} />}
      {open?.kind === 'transfer' && canTransfer && (
        <TransferForm key={opening} accounts={all} cardId={open.cardId} onSaved={saved} onClose={() => setOpen(null)} />
      )}
      {accounts.slow && <SlowBanner />}
      {list && accounts.error && <div className="error" role="alert">{accounts.error}</div>}
      {!list && accounts.error && <ErrorCard error={accounts.cause} onRetry={accounts.reload} />}
      {!list && !accounts.error && <div className="card"><SkeletonRows count={4} /></div>}
      {list && (
        <>
          <Figures list={list} cheques={cheques.data} />
          <div className="between" style={{ marginBottom: 10 }}>
            <span />
            <label className="row bank-switch">
              <Switch checked={showInactive} onChange={setShowInactive} aria-label={translate('Show deactivated accounts too')} />
              <span>{translate('Show deactivated accounts too')}</span>
            </label>
          </div>
          {all.length === 0
            ? (
              <div className="card empty">
                <div style={{ fontWeight: 600, fontSize: 15, color: 'var(--text-primary)' }}>{translate('No accounts yet')}</div>
                <div>{translate('Add a bank account or a cash box and every payment you record will start building its balance.')}</div>
              </div>
            )
            : (
              <div className="bank-accounts">
                {all.map((a) => <AccountCard key={a.id} account={a} chosen={a.id === chosen} onPress={() => setChosen(a.id === chosen ? null : a.id)} />)}
              </div>
            )}
          {chosenAccount && (
            <AccountPanel key={chosenAccount.id} account={chosenAccount} owner={isOwner(business)} version={version}
              onChanged={reload} onPayBill={payBill} onSignedOut={onSignedOut} />
          )}
        </>
      )}
      <ChequeRegister load={cheques} accounts={all} formOpen={open?.kind === 'cheque'} onToggleForm={() => toggle('cheque')} onSaved={saved} onChanged={reload} />
    </div>
  );
}

function Figures({ list, cheques }: { list: BankAccountList; cheques: ChequeRegisterView | null }) {
  const money = (v: number | undefined) => (v === undefined ? '—' : formatMoney(v));
  const count = list.totals.accountCount;
  const cards = list.accounts.some((a) => a.type === 'CREDIT_CARD');
  const owed = byType(list, 'CREDIT_CARD');
  const pending = cheques?.summary.PENDING;
  return (
    <div className="kpis bank-figures">
      <Figure label={translate('Total Balance')} value={formatMoney(list.totals.balancePaise)} color={ACCENT}
        note={translateWith('across {0} account{1}', count, count === 1 ? '' : 's')} />
      <Figure label={translate('Bank Balance')} value={money(byType(list, 'BANK'))} note={bankNote(list.accounts)} />
      <Figure label={translate('Cash in Hand')} value={money(byType(list, 'CASH'))} note={translate('counter and petty cash')} />
      {cards && (
        <Figure label={translate('Credit cards')} value={owed === undefined ? '—' : cardOwedText(owed)} note={translate('owed on your cards')}
          color={owed !== undefined && owed < 0 ? DANGER : undefined} />
      )}
      <Figure label={translate('Cheques Pending')} value={cheques ? formatMoney(pending?.amountPaise ?? 0) : '—'}
        color={(pending?.count ?? 0) > 0 ? DANGER : undefined}
        note={cheques ? translateWith('{0} to clear', pending?.count ?? 0) : translate('from the cheque register')} />
    </div>
  );
}

function AccountCard({ account: a, chosen, onPress }: { account: BankAccount; chosen: boolean; onPress: () => void }) {
  const card = a.type === 'CREDIT_CARD';
  const unmatched = a.reconciliation?.unmatchedLines ?? 0;
  return (
    <button type="button" className={`card bank-account${chosen ? ' chosen' : ''}${a.isActive ? '' : ' inactive'}`} aria-pressed={chosen} onClick={onPress}>
      <span className="bank-account-top">
        <span className="bank-chip">{a.isActive ? kindChip(a.type) : translateWith('{0} · INACTIVE', kindChip(a.type))}</span>
        <span className="bank-masked">{a.accountNumberMasked || '—'}</span>
      </span>
      <span className="bank-account-name">{a.name}</span>
      <span className="muted bank-account-place">{placeOf(a)}</span>
      <span className="bank-account-balance">
        <span className="muted">{translate('Balance')}</span>
        <b style={{ color: a.balancePaise < 0 ? DANGER : undefined }}>{card ? cardOwedText(a.balancePaise) : formatMoney(a.balancePaise)}</b>
      </span>
      {unmatched > 0 && <span className="bank-account-note">{translateWith('{0} bank lines not matched', unmatched)}</span>}
      {a.unclearedInPaise > 0 && <span className="bank-account-note">{translateWith('{0} waiting on cheques to clear', formatMoney(a.unclearedInPaise))}</span>}
    </button>
  );
}
