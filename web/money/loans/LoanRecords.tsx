// What a loan's panel lists under its head: the repayments as the cloud orders them, and the
// schedule (what is left of it once anything is repaid).
import { translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney } from '../../shell/format';
import type { LoadState } from '../../shell/state/useLoad';
import { LoadBlock } from './parts';
import { SCHEDULE_ROWS_SHOWN } from './rules';
import type { LoanRepayment, LoanScheduleView } from './types';

export function RepaymentHistory({ load }: { load: LoadState<LoanRepayment[]> }) {
  const title = translate('Repayment history');
  return (
    <section className="card bank-card" aria-label={title}>
      <div className="bank-card-title">{title}</div>
      <LoadBlock load={load} rows={3}>
        {(rows) => (rows.length === 0
          ? <div className="muted">{translate('Nothing repaid yet.')}</div>
          : (
            <ul className="bank-rows">
              {rows.map((r) => (
                <li key={r.id} className="bank-row">
                  <span className="bank-date">{dateText(r.paymentDate)}</span>
                  <span className="bank-row-main">
                    {r.kind === 'EMI' ? translate('EMI') : translate('Prepayment')}
                    {r.reference ? ` · ${r.reference}` : ''}
                  </span>
                  <span className="bank-amount">{formatMoney(r.totalPaise)}</span>
                  <span className="loan-split">{translateWith('{0} principal', formatMoney(r.principalPaise))}</span>
                  <span className="loan-split loan-interest">{translateWith('{0} interest', formatMoney(r.interestPaise))}</span>
                </li>
              ))}
            </ul>
          ))}
      </LoadBlock>
    </section>
  );
}

export function LoanSchedule({ load }: { load: LoadState<LoanScheduleView> }) {
  const title = load.data?.remaining ? translate('Remaining schedule') : translate('Repayment schedule');
  return (
    <section className="card bank-card" aria-label={title}>
      <div className="bank-card-title">{title}</div>
      <div className="muted loan-line">{translate('Worked out on a reducing balance.')}</div>
      <LoadBlock load={load} rows={6}>
        {({ schedule }) => (schedule.length === 0
          ? <div className="muted">{translate('No schedule for this loan.')}</div>
          : (
            <>
              <div className="loan-table-wrap">
                <table className="table loan-table">
                  <thead>
                    <tr>
                      <th>{translate('#')}</th>
                      <th>{translate('Date')}</th>
                      <th className="num">{translate('EMI')}</th>
                      <th className="num">{translate('Principal')}</th>
                      <th className="num">{translate('Interest')}</th>
                      <th className="num">{translate('Balance')}</th>
                    </tr>
                  </thead>
                  <tbody>
                    {schedule.slice(0, SCHEDULE_ROWS_SHOWN).map((r) => (
                      <tr key={r.installmentNumber}>
                        <td>{`#${r.installmentNumber}`}</td>
                        <td>{dateText(r.dueDate)}</td>
                        <td className="num">{formatMoney(r.totalPaise)}</td>
                        <td className="num">{formatMoney(r.principalPaise)}</td>
                        <td className="num">{formatMoney(r.interestPaise)}</td>
                        <td className="num">{formatMoney(r.closingBalancePaise)}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
              {schedule.length > SCHEDULE_ROWS_SHOWN && (
                <div className="muted loan-more">{translateWith('Showing the first 24 of {0} instalments.', schedule.length)}</div>
              )}
            </>
          ))}
      </LoadBlock>
    </section>
  );
}
