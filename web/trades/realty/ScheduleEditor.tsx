// The payment schedule by stage: the template buttons, one row per stage (name, percent, due day,
// remove), "+ Add a stage", the running total and the first problem, which blocks the save.
import { translate, translateWith } from '../../i18n/translate';
import { percentTrimmed } from '../desk/amounts';
import { blankStage, checkStages, stagesTotal, templateRows, type StageDraft } from './realtyRules';

export function ScheduleEditor({ rows, onChange }: { rows: StageDraft[]; onChange: (rows: StageDraft[]) => void }) {
  const total = stagesTotal(rows);
  const problem = checkStages(rows);
  const put = (i: number, v: Partial<StageDraft>) => onChange(rows.map((r, j) => (j === i ? { ...r, ...v } : r)));
  return (
    <div data-schedule-editor>
      <div className="row" style={{ gap: 8, flexWrap: 'wrap', marginBottom: 10 }}>
        <button type="button" className="btn" onClick={() => onChange(templateRows('construction'))}>{translate('Construction-linked plan')}</button>
        <button type="button" className="btn" onClick={() => onChange(templateRows('possession'))}>{translate('Pay mostly on possession')}</button>
        <button type="button" className="btn" onClick={() => onChange(templateRows('single'))}>{translate('One payment')}</button>
      </div>
      <div className="tk-scroll">
        <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
          <thead>
            <tr>
              <th style={{ textAlign: 'left' }}>{translate('Stage')}</th>
              <th style={{ textAlign: 'left', width: 96 }}>{translate('Percent')}</th>
              <th style={{ textAlign: 'left', width: 150 }}>{translate('Due on')}</th>
              <th aria-hidden="true" style={{ width: 1 }} />
            </tr>
          </thead>
          <tbody>
            {rows.map((r, i) => (
              <tr key={i} data-stage-row={i}>
                <td><input aria-label={translate('Stage')} maxLength={60} value={r.label} style={{ width: '100%', minWidth: 120 }}
                  onChange={(e) => put(i, { label: e.target.value })} /></td>
                <td><input aria-label={translate('Percent')} inputMode="decimal" maxLength={6} value={r.percent} style={{ width: '100%' }}
                  onChange={(e) => put(i, { percent: e.target.value })} /></td>
                <td><input aria-label={translate('Due on')} type="date" value={r.dueOn} style={{ width: '100%' }}
                  onChange={(e) => put(i, { dueOn: e.target.value })} /></td>
                <td><button type="button" className="btn link" onClick={() => onChange(rows.filter((_, j) => j !== i))}>{translate('Remove')}</button></td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <div className="between" style={{ gap: 10, flexWrap: 'wrap', marginTop: 8 }}>
        <button type="button" className="btn link" onClick={() => onChange([...rows, blankStage()])}>{translate('+ Add a stage')}</button>
        <span className={total === 10_000 ? 'muted' : undefined} data-schedule-total>
          {total === null ? translate('Check the percents') : translateWith('Adds up to {0}%', percentTrimmed(total))}
        </span>
      </div>
      {problem && <div className="error" role="alert" data-schedule-problem>{problem}</div>}
    </div>
  );
}
