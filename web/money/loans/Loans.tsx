// The loan desk: what the business has borrowed, each loan's outstanding amount and EMI, and the
// chosen loan's panel with its repayments and schedule. Online only: nothing is kept or queued.
import { useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney, percentText } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { listBankAccounts } from '../banking/api';
import type { BankAccount } from '../banking/types';
import { listLoans } from './api';
import { LoanForm } from './LoanForm';
import { LoanPanel } from './LoanPanel';
import { LoadBlock } from './parts';
import { isActiveLoan, loanChip } from './rules';
import type { Loan } from './types';
import '../banking/banking.css';
import './loans.css';

const NONE: readonly BankAccount[] = [];

export function Loans({ onSignedOut }: { onSignedOut?: () => void }) {
  const [formOpen, setFormOpen] = useState(false);
  const [opening, setOpening] = useState(0);
  const [chosen, setChosen] = useState<string | null>(null);
  const loans = useLoad(listLoans, [], onSignedOut);
  const accounts = useLoad(async () => (await listBankAccounts()).accounts.filter((a) => a.isActive), [], onSignedOut);
  const active = accounts.data ?? NONE;

  const toggleForm = () => { setFormOpen((o) => !o); setOpening((n) => n + 1); };
  const saved = () => { setFormOpen(false); loans.reload(); };
  const chosenLoan = loans.data?.find((l) => l.id === chosen) ?? null;

  return (
    <div className="desk banking loans">
      <div className="between bank-head">
        <div style={{ minWidth: 0 }}>
          <h1 className="bank-title">{translate('Loan Accounts')}</h1>
          <div className="muted" style={{ fontSize: 13 }}>{translate('What the business has borrowed, and what each instalment is made of.')}</div>
        </div>
        <button type="button" className="btn primary" aria-expanded={formOpen} onClick={toggleForm}>
          {formOpen ? translate('Close') : translate('+ Add loan account')}
        </button>
      </div>
      {formOpen && <LoanForm key={opening} accounts={active} onSaved={saved} onClose={() => setFormOpen(false)} />}
      <LoadBlock load={loans} rows={4}>
        {(list) => (
          <>
            {list.length === 0 && !formOpen && (
              <div className="card empty">
                <div style={{ fontWeight: 600, fontSize: 15, color: 'var(--text-primary)' }}>{translate('No loans recorded')}</div>
                <div>{translate('Record a term loan, business loan, cash credit or vehicle loan and Quorvel works out the instalment schedule — what part of each EMI is interest, and what comes off the principal.')}</div>
              </div>
            )}
            {list.length > 0 && (
              <div className="bank-accounts loan-cards">
                {list.map((l) => <LoanCard key={l.id} loan={l} chosen={l.id === chosen} onPress={() => setChosen(l.id === chosen ? null : l.id)} />)}
              </div>
            )}
            {chosenLoan && (
              <LoanPanel key={chosenLoan.id} loan={chosenLoan} accounts={active} onChanged={loans.reload} onSignedOut={onSignedOut} />
            )}
          </>
        )}
      </LoadBlock>
    </div>
  );
}

function LoanCard({ loan: l, chosen, onPress }: { loan: Loan; chosen: boolean; onPress: () => void }) {
  const b = l.balance;
  return (
    <button type="button" className={`card bank-account loan-card${chosen ? ' chosen' : ''}${isActiveLoan(l) ? '' : ' inactive'}`}
      aria-pressed={chosen} onClick={onPress}>
      <span className="bank-account-top">
        <span className="bank-chip">{loanChip(l)}</span>
        <span className="bank-masked">{l.accountNumberLast4 ? `···· ${l.accountNumberLast4}` : '—'}</span>
      </span>
      <span className="bank-account-name">{l.lenderName}</span>
      <span className="muted bank-account-place">
        {translateWith('from {0} · {1} p.a. · {2} months', dateText(l.startDate), percentText(l.annualRateBps), l.tenureMonths)}
      </span>
      <span className="bank-account-balance">
        <span className="muted">{translate('Outstanding')}</span>
        <b>{b ? formatMoney(b.outstandingPaise) : '—'}</b>
      </span>
      <span className="bank-account-balance loan-emi">
        <span className="muted">{translate('EMI')}</span>
        <span>{formatMoney(l.emiPaise)}</span>
      </span>
      {b && (
        <span className="bank-account-note">
          {translateWith('{0} repayment{1} · interest paid {2}', b.repaymentCount, b.repaymentCount === 1 ? '' : 's', formatMoney(b.interestPaidPaise))}
        </span>
      )}
    </button>
  );
}
