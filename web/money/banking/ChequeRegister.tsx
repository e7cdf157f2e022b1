// The cheque register: received and issued cheques, filtered by status on the loaded page, with
// clearing and bouncing of the open ones.
import { useState, type FormEvent } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney, istDay } from '../../shell/format';
import { useEscape } from '../../shell/kit/escape';
import { useAction } from '../../shell/kit/useAction';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import type { LoadState } from '../../shell/state/useLoad';
import { bounceCheque, clearCheque } from './api';
import { ChequeForm } from './ChequeForm';
import { ACCENT, ErrorLine } from './parts';
import { CHEQUE_FILTERS, bounceReasonReady, chequePill, chequeShown, isOpenCheque, statusWord, type ChequeFilter } from './rules';
import type { BankAccount, Cheque, ChequeRegisterView } from './types';

function filterLabel(f: ChequeFilter, view: ChequeRegisterView | null): string {
  if (f === 'ALL') return translate('All');
  const count = view?.summary[f]?.count;
  return count === undefined ? statusWord(f) : `${statusWord(f)} (${count})`;
}

export function ChequeRegister({ load, accounts, formOpen, onToggleForm, onSaved, onChanged }: {
  load: LoadState<ChequeRegisterView>; accounts: readonly BankAccount[]; formOpen: boolean; onToggleForm: () => void;
  /** A cheque was recorded: the form closes and the desk reloads. */
  onSaved: () => void;
  /** A cheque was cleared or bounced. */
  onChanged: () => void;
}) {
  const [filter, setFilter] = useState<ChequeFilter>('PENDING');
  const view = load.data;
  const today = istDay();
  const shown = view ? view.cheques.filter((c) => chequeShown(c, filter)) : [];
  return (
    <section className="card bank-cheques" aria-label={translate('Cheque Register')}>
      <div className="between" style={{ gap: 10, flexWrap: 'wrap', marginBottom: 10, alignItems: 'center' }}>
        <div style={{ fontSize: 14.5, fontWeight: 600 }}>{translate('Cheque Register')}</div>
        <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
          {CHEQUE_FILTERS.map((f) => (
            <button key={f} type="button" className="btn link bank-filter" aria-pressed={filter === f}
              style={filter === f ? { fontWeight: 700, color: ACCENT } : { fontWeight: 500 }} onClick={() => setFilter(f)}>
              {filterLabel(f, view)}
            </button>
          ))}
          <button type="button" className="btn" onClick={onToggleForm}>{formOpen ? translate('Close') : translate('+ Record cheque')}</button>
        </div>
      </div>
      {formOpen && <ChequeForm accounts={accounts} onSaved={onSaved} onClose={onToggleForm} />}
      {load.slow && <SlowBanner />}
      {view && load.error && <div className="error" role="alert">{load.error}</div>}
      {!view && load.error && <ErrorCard error={load.cause} onRetry={load.reload} />}
      {!view && !load.error && <SkeletonRows count={3} />}
      {view && shown.length === 0 && (
        <div className="empty" style={{ padding: '24px 12px' }}>{translateWith('No {0} cheques.', filter === 'ALL' ? '' : statusWord(filter, true))}</div>
      )}
      {view && shown.length > 0 && (
        <ul className="bank-rows">
          {shown.map((c) => <ChequeRow key={c.id} cheque={c} today={today} onChanged={onChanged} />)}
        </ul>
      )}
    </section>
  );
}

function chequeLine(c: Cheque): string {
  return translateWith('CHQ {0} · dated {1}{2}{3}', c.chequeNumber || '—', dateText(c.chequeDate),
    c.bankAccountName ? ` · ${c.bankAccountName}` : '', c.bounceReason ? ` · ${c.bounceReason}` : '');
}

function ChequeRow({ cheque: c, today, onChanged }: { cheque: Cheque; today: string; onChanged: () => void }) {
  const [bouncing, setBouncing] = useState(false);
  const act = useAction();
  const pill = chequePill(c, today);
  const open = isOpenCheque(c);
  const clear = async () => { if (await act.run(() => clearCheque(c.id))) onChanged(); };
  return (
    <li className="bank-row">
      <div className="bank-row-main">
        <div style={{ fontWeight: 600 }}>{c.direction === 'OUTBOUND' ? '↑ ' : '↓ '}{c.partyName || translate('Unnamed party')}</div>
        <div className="muted" style={{ fontSize: 12 }}>{chequeLine(c)}</div>
      </div>
      <span className={`pill ${pill.tone}`}>{pill.text}</span>
      <span className="num bank-amount">{formatMoney(c.amountPaise)}</span>
      {open && !bouncing && (
        <span className="row" style={{ gap: 6 }}>
          <button type="button" className="btn" disabled={act.busy} onClick={() => void clear()}>{translate('Cleared')}</button>
          <button type="button" className="btn danger" disabled={act.busy} onClick={() => setBouncing(true)}>{translate('Bounced')}</button>
        </span>
      )}
      {open && bouncing && <BounceBox cheque={c} onDone={() => { setBouncing(false); onChanged(); }} onCancel={() => setBouncing(false)} />}
      <ErrorLine error={act.error} />
    </li>
  );
}

function BounceBox({ cheque, onDone, onCancel }: { cheque: Cheque; onDone: () => void; onCancel: () => void }) {
  const [reason, setReason] = useState('');
  const act = useAction();
  useEscape(onCancel, !act.busy);
  const ready = bounceReasonReady(reason) && !act.busy;
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!ready) return;
    if (await act.run(() => bounceCheque(cheque.id, reason.trim()))) onDone();
  };
  return (
    <form className="notice bank-bounce" role="alert" onSubmit={(e) => void submit(e)}>
      <div>{cheque.direction === 'OUTBOUND'
        ? translate('The cheque is marked bounced and stays on the register.')
        : translate('A bounce reverses the payment this cheque recorded and puts the amount back on the customer’s invoices.')}</div>
      <div className="row" style={{ marginTop: 8, flexWrap: 'wrap' }}>
        <input value={reason} autoFocus maxLength={240} aria-label={translate('Reason from the bank (e.g. insufficient funds)')}
          placeholder={translate('Reason from the bank (e.g. insufficient funds)')} style={{ flex: '1 1 220px' }} onChange={(e) => setReason(e.target.value)} />
        <button type="submit" className="btn danger primary" disabled={!ready}>{translate('Mark bounced')}</button>
        <button type="button" className="btn" disabled={act.busy} onClick={onCancel}>{translate('Cancel')}</button>
      </div>
      <ErrorLine error={act.error} />
    </form>
  );
}
