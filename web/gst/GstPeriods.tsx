// The return periods of this financial year, newest first, with when GSTR-1 and GSTR-3B fall due.
// The shop's filing frequency is the default; the other can be looked at too.
import { useState } from 'react';
import { translate } from '../i18n/translate';
import { dateText } from '../shell/format';
import { GST_RETURN_LABELS, gstDueDate, gstPeriodLabel, gstPeriodOf, gstPeriodRange, gstPeriodsOfYear, type GstFilingFrequency } from '../shell/kit/period';
import type { DeskBusiness } from '../shell/frame/route';

/** A due date written as its calendar day (due dates are days, kept at 00:00 UTC). */
const dueText = (d: Date | null) => (d ? dateText(d.getTime() + 6 * 3_600_000) : '—');

export function GstPeriods({ business, now = Date.now }: { business?: DeskBusiness | null; now?: () => number }) {
  const own: GstFilingFrequency = business?.gstFilingFrequency === 'QUARTERLY' ? 'QUARTERLY' : 'MONTHLY';
  const [frequency, setFrequency] = useState<GstFilingFrequency>(own);
  const state = typeof business?.stateCode === 'string' ? business.stateCode : null;
  const at = now();
  const current = gstPeriodOf(at, frequency);
  const periods = gstPeriodsOfYear(at, frequency);
  return (
    <div className="desk gst-periods" style={{ padding: '20px 24px', maxWidth: 1000 }}>
      <div className="between" style={{ gap: 12, marginBottom: 14, flexWrap: 'wrap' }}>
        <div>
          <h2 style={{ margin: 0 }}>{translate('GST periods')}</h2>
          <div className="muted" style={{ fontSize: 12.5 }}>{translate('The return periods of this financial year and when each return falls due. Dates are India dates.')}</div>
        </div>
        <div role="radiogroup" aria-label={translate('Filing')} className="row" style={{ gap: 6 }}>
          {(['MONTHLY', 'QUARTERLY'] as const).map((f) => (
            <button key={f} type="button" role="radio" aria-checked={frequency === f} className={`btn${frequency === f ? ' primary' : ''}`} onClick={() => setFrequency(f)}>
              {f === 'MONTHLY' ? translate('Monthly') : translate('Quarterly')}</button>
          ))}
        </div>
      </div>
      <div className="card" style={{ borderRadius: 14, overflowX: 'auto' }}>
        <table className="table" style={{ width: '100%' }}>
          <thead><tr>
            <th style={{ textAlign: 'left' }}>{translate('Period')}</th><th style={{ textAlign: 'left' }}>{translate('From')}</th>
            <th style={{ textAlign: 'left' }}>{translate('To')}</th>
            <th style={{ textAlign: 'left' }}>{translate(GST_RETURN_LABELS.GSTR1)}</th><th style={{ textAlign: 'left' }}>{translate(GST_RETURN_LABELS.GSTR3B)}</th>
          </tr></thead>
          <tbody>
            {periods.map((code) => {
              const range = gstPeriodRange(code);
              return (
                <tr key={code} data-testid="gst-period-row">
                  <td><b>{gstPeriodLabel(code)}</b>{code === current && <> <span className="pill partial">{translate('Now')}</span></>}</td>
                  <td>{range ? dateText(range.from) : '—'}</td>
                  <td>{range ? dateText(range.to) : '—'}</td>
                  <td>{dueText(gstDueDate('GSTR1', code, state))}</td>
                  <td>{dueText(gstDueDate('GSTR3B', code, state))}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
    </div>
  );
}
