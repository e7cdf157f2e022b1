// The chosen loan: its head, the actions an active loan offers (one box open at a time), its
// repayments and its schedule. Every change reloads the panel's lists and the desk's.
import { useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney, percentText } from '../../shell/format';
import { useAction } from '../../shell/kit/useAction';
import { useLoad } from '../../shell/state/useLoad';
import { Ask, ErrorLine } from '../banking/parts';
import type { BankAccount } from '../banking/types';
import { closeLoan, getLoanSchedule, listLoanPayments } from './api';
import { LoanEditForm, LoanPaymentForm } from './LoanBoxes';
import { LoanSchedule, RepaymentHistory } from './LoanRecords';
import { isActiveLoan } from './rules';
import type { Loan } from './types';

type Box = 'emi' | 'prepayment' | 'edit' | 'close' | null;

export function LoanPanel({ loan, accounts, onChanged, onSignedOut }: {
  loan: Loan; accounts: readonly BankAccount[]; onChanged: () => void; onSignedOut?: () => void;
}) {
  const [box, setBox] = useState<Box>(null);
  const [version, setVersion] = useState(0);
  const payments = useLoad(() => listLoanPayments(loan.id), [loan.id, version], onSignedOut);
  const schedule = useLoad(() => getLoanSchedule(loan.id), [loan.id, version], onSignedOut);
  const act = useAction();
  const active = isActiveLoan(loan);

  const done = () => { setBox(null); setVersion((v) => v + 1); onChanged(); };
  const toggle = (b: Exclude<Box, null>) => { act.setError(null); setBox((open) => (open === b ? null : b)); };
  const close = async () => { if (await act.run(() => closeLoan(loan.id))) done(); };

  const buttons: Array<[Exclude<Box, null>, string]> = [
    ['emi', translate('Record EMI')], ['prepayment', translate('Prepayment')], ['edit', translate('Edit')], ['close', translate('Close loan')],
  ];
  return (
    <section className="bank-panel loan-panel" aria-label={loan.lenderName}>
      <div className="card bank-card">
        <div className="between" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-start' }}>
          <div style={{ minWidth: 0 }}>
            <div className="loan-panel-lender">{loan.lenderName}</div>
            <div className="muted loan-line">
              {translateWith('{0} at {1} for {2} months{3}', formatMoney(loan.principalPaise), percentText(loan.annualRateBps), loan.tenureMonths,
                loan.notes ? ` · ${loan.notes}` : '')}
            </div>
          </div>
          {active && (
            <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
              {buttons.map(([b, label]) => (
                <button key={b} type="button" className={`btn${b === 'close' ? ' danger' : ''}`} aria-pressed={box === b} disabled={act.busy}
                  onClick={() => toggle(b)}>{label}</button>
              ))}
            </div>
          )}
        </div>
        {active && (box === 'emi' || box === 'prepayment') && (
          <LoanPaymentForm key={box} loan={loan} kind={box} accounts={accounts} onSaved={done} onClose={() => setBox(null)} />
        )}
        {active && box === 'edit' && <LoanEditForm loan={loan} accounts={accounts} onSaved={done} onClose={() => setBox(null)} />}
        {active && box === 'close' && (
          <Ask question={translate('Close this loan as settled outside the app? It stops taking repayments; its history stays.')}
            yes={translate('Yes, close it')} busy={act.busy} onYes={() => void close()} onNo={() => setBox(null)} />
        )}
        <ErrorLine error={act.error} />
      </div>
      <RepaymentHistory load={payments} />
      <LoanSchedule load={schedule} />
    </section>
  );
}
