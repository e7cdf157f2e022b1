// The filing calendar: GSTR-1 and GSTR-3B of the filing period, then the other periods' records,
// each with its due date, late fee, status and the one action its state allows.
import { useCallback, useState } from 'react';
import { getLateFee, markGstReturnFiled, prepareGstReturn, type GstFiling, type GstReturnType } from '../../cloud/endpoints/gstReturns';
import { translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney } from '../../shell/format';
import { Card } from '../../shell/kit/Card';
import { gstPeriodLabel } from '../../shell/kit/period';
import { useAction } from '../../shell/kit/useAction';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { useLoad, type LoadState } from '../../shell/state/useLoad';
import { arnProblem, cleanArn, isOverdue, rowAction, rowDueDate, statusPill, type CalendarRow } from './rules';

/** A due date is a calendar day kept at 00:00 UTC: shown as that day. */
const dueText = (d: Date) => dateText(d.getTime() + 6 * 3_600_000);
const known = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/** The action's failure as the cloud said it, else a plain line. */
function failureLine(e: unknown): string {
  return e instanceof Error && e.message ? e.message : translate('That did not work');
}

export function FilingCalendar({ rows, filings, filingPeriod, stateCode, now }: {
  rows: CalendarRow[]; filings: LoadState<GstFiling[]>; filingPeriod: string; stateCode: string | null; now: number;
}) {
  const action = useAction({ after: filings.reload, describe: failureLine });
  const [arnFor, setArnFor] = useState<string | null>(null);
  const prepare = (row: CalendarRow) => action.run(() => prepareGstReturn(row.returnType as GstReturnType, row.period));
  const file = async (id: string, arn: string) => {
    if (await action.run(() => markGstReturnFiled(id, arn))) setArnFor(null);
  };
  return (
    <Card title={translate('Return Filing Calendar')} right={<span className="muted" style={{ fontSize: 12.5 }}>{translateWith('Filing period {0}', gstPeriodLabel(filingPeriod))}</span>}>
      {action.error && <div className="error" role="alert">{action.error}</div>}
      {filings.error && !filings.data && <ErrorCard error={filings.cause} onRetry={filings.reload} />}
      <div className="gst-table-wrap">
        <table className="table gst-calendar">
          <thead><tr>
            <th>{translate('Return')}</th><th>{translate('Period')}</th><th>{translate('Due Date')}</th>
            <th>{translate('Status')}</th><th>{translate('Action')}</th>
          </tr></thead>
          <tbody>
            {rows.map((row) => (
              <CalendarLine key={row.key} row={row} stateCode={stateCode} now={now} busy={action.busy}
                arnOpen={arnFor === row.key} onArnOpen={(open) => setArnFor(open ? row.key : null)}
                onPrepare={() => prepare(row)} onFile={(arn) => row.filing && file(row.filing.id, arn)} />
            ))}
          </tbody>
        </table>
      </div>
      {filings.loading && !filings.data && <div className="muted" style={{ fontSize: 12.5, marginTop: 8 }}>{translate('Loading returns…')}</div>}
    </Card>
  );
}

function CalendarLine({ row, stateCode, now, busy, arnOpen, onArnOpen, onPrepare, onFile }: {
  row: CalendarRow; stateCode: string | null; now: number; busy: boolean; arnOpen: boolean;
  onArnOpen: (open: boolean) => void; onPrepare: () => void; onFile: (arn: string) => void;
}) {
  const f = row.filing;
  const overdue = isOverdue(row, stateCode, now);
  const pill = statusPill(row, overdue);
  const due = rowDueDate(row, stateCode);
  const what = rowAction(row);
  return (
    <tr data-testid="gst-return-row" data-return={row.returnType} data-period={row.period}>
      <td>
        <b>{translate(row.returnType === 'GSTR1' ? 'GSTR-1' : 'GSTR-3B')}</b>
        <div className="muted gst-sub">
          {translate(row.returnType === 'GSTR1' ? 'Outward supplies' : 'Summary & tax payment')}
          {row.returnType === 'GSTR3B' && f && f.status !== 'DRAFT' && <ThreeBLine filing={f} />}
        </div>
      </td>
      <td>
        <span className="gst-nowrap">{gstPeriodLabel(row.period)}</span>
        {f?.status !== 'FILED' && <LateFeeLine returnType={row.returnType} period={row.period} />}
      </td>
      <td className={overdue ? 'down gst-nowrap' : 'gst-nowrap'}>
        {f?.filedAt ? translateWith('Filed {0}', dateText(f.filedAt)) : due ? translateWith('Due {0}', dueText(due)) : '—'}
      </td>
      <td><span className={`pill ${pill.tone}`} data-testid="gst-return-status">{translate(pill.label)}</span></td>
      <td>
        {what === 'prepare' && (
          <button type="button" className="btn" disabled={busy} onClick={onPrepare}>{translate('Prepare')}</button>
        )}
        {what === 'markFiled' && !arnOpen && (
          <button type="button" className="btn primary" disabled={busy} onClick={() => onArnOpen(true)}>{translate('Mark filed')}</button>
        )}
        {what === 'markFiled' && arnOpen && <ArnBox busy={busy} onSave={onFile} onCancel={() => onArnOpen(false)} />}
        {what === 'filed' && <span className="gst-arn" title={f?.arn ?? undefined}>{translateWith('ARN {0}', f?.arn || '—')}</span>}
      </td>
    </tr>
  );
}

function ThreeBLine({ filing: f }: { filing: GstFiling }) {
  const net = known(f.netPayablePaise) ? f.netPayablePaise : 0;
  return (
    <>
      {translateWith(' · net payable {0}', formatMoney(net))}
      {known(f.paidThroughItcPaise) && (
        <div>
          {translateWith('Paid through ITC {0} · in cash {1}', formatMoney(f.paidThroughItcPaise), formatMoney(known(f.paidInCashPaise) ? f.paidInCashPaise : net))}
          {known(f.itcCarryForwardPaise) && f.itcCarryForwardPaise > 0 && translateWith(' · credit carried forward {0}', formatMoney(f.itcCarryForwardPaise))}
        </div>
      )}
      {known(f.itcBroughtForwardPaise) && f.itcBroughtForwardPaise > 0 && (
        <div>{translateWith("Credit brought forward from earlier months {0} (as per your books — check against the portal's electronic credit ledger before filing)", formatMoney(f.itcBroughtForwardPaise))}</div>
      )}
    </>
  );
}

/** The late fee of filing today; nothing when there is none or it cannot be read. */
export function LateFeeLine({ returnType, period }: { returnType: string; period: string }) {
  const fee = useLoad(() => getLateFee({ returnType, period }), [returnType, period]);
  const d = fee.data;
  if (!d || !known(d.totalPaise) || d.totalPaise === 0) return null;
  const interest = known(d.interest?.interestPaise) && d.interest!.interestPaise! > 0
    ? translateWith(' + {0} interest', formatMoney(d.interest!.interestPaise!)) : '';
  return (
    <div className="down gst-sub">
      {translateWith('Late by {0} days — filing today costs {1} late fee{2}.', d.lateFee?.daysLate ?? 0, formatMoney(d.lateFee?.totalPaise ?? 0), interest)}
    </div>
  );
}

export function ArnBox({ busy, onSave, onCancel }: { busy: boolean; onSave: (arn: string) => void; onCancel: () => void }) {
  const [typed, setTyped] = useState('');
  const arn = cleanArn(typed);
  const problem = arnProblem(arn);
  const save = useCallback(() => { if (arn && !problem) onSave(arn); }, [arn, problem, onSave]);
  return (
    <form className="gst-arn-box" onSubmit={(e) => { e.preventDefault(); save(); }}>
      <input autoFocus value={typed} onChange={(e) => setTyped(e.target.value.toUpperCase())} placeholder={translate('ARN from the portal')}
        aria-label={translate('GSTN acknowledgement reference')} aria-invalid={problem ? true : undefined} maxLength={40}
        onKeyDown={(e) => { if (e.key === 'Escape') onCancel(); }} />
      <button type="submit" className="btn primary" disabled={busy || arn === '' || problem !== null}>{translate('Save')}</button>
      <button type="button" className="btn ghost" onClick={onCancel}>{translate('Cancel')}</button>
      {problem && <div className="down gst-sub" role="alert">{translate(problem)}</div>}
    </form>
  );
}
