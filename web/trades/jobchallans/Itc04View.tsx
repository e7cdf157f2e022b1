// The ITC-04 data of a half-year or a whole year: the cloud's four tables, to file from.
import { useState } from 'react';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { useOnline } from '../../shell/state/hooks';
import { OfflineNotice } from '../desk/OfflineNotice';
import { istToday } from '../factory/factoryBits';
import { getItc04, saveItc04Csv, type Itc04Data, type Itc04Row } from './api';
import { ITC04_PERIODS, itc04Periods, type Itc04Period } from './jobChallanRules';
import { dayText, failureText, Field, Warning } from './parts';

const SECTIONS: readonly { key: keyof Itc04Data; title: string; last: 'on' | 'value' }[] = [
  { key: 'table4Sent', title: markText('Table 4: goods sent to job workers'), last: 'value' },
  { key: 'table5aReceivedBack', title: markText('Table 5A: goods received back'), last: 'on' },
  { key: 'table5cSuppliedFromJobWorker', title: markText("Table 5C: supplied from the job worker's place"), last: 'on' },
  { key: 'notBackAtPeriodEnd', title: markText('Not back at the end of the period'), last: 'value' },
];

function Section({ title, rows, last }: { title: string; rows: Itc04Row[]; last: 'on' | 'value' }) {
  const heads = [markText('Challan'), markText('Date'), markText('Job worker'), markText('GSTIN'), markText('Goods'), markText('HSN'), markText('Unit'), markText('Quantity'), last === 'on' ? markText('On') : markText('Value')];
  return (
    <div className="card tk-card" data-itc04-section={title}>
      <div style={{ fontWeight: 600, marginBottom: 8 }}>{translate(title)}</div>
      {rows.length === 0 ? <div className="muted">{translate('Nothing in this period.')}</div> : (
        <div className="tk-scroll">
          <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
            <thead><tr>{heads.map((h) => <th key={h} style={{ textAlign: 'left' }}>{translate(h)}</th>)}</tr></thead>
            <tbody>
              {rows.map((r, i) => (
                <tr key={i}>
                  <td>{r.challanNumber}</td><td>{dayText(r.challanDate)}</td><td>{r.jobWorker}</td><td>{r.jobWorkerGstin || '—'}</td>
                  <td>{r.description}{r.lossOrWaste && <> ({translate('lost')})</>}</td><td>{r.hsn || '—'}</td><td>{r.unit || ''}</td><td>{r.quantity}</td>
                  <td>{last === 'on' ? dayText(r.entryDate) : r.valuePaise ? formatMoney(r.valuePaise) : '—'}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </div>
  );
}

export function Itc04View() {
  const online = useOnline();
  const [periods] = useState(() => itc04Periods(istToday()));
  const [fy, setFy] = useState(periods.fy);
  const [period, setPeriod] = useState<Itc04Period>(periods.half);
  const [saveError, setSaveError] = useState<string | null>(null);
  const load = useLoad(() => getItc04(fy, period), [fy, period]);
  const d = load.data;
  const download = async () => {
    setSaveError(null);
    try { await saveItc04Csv(fy, period); } catch (e) { setSaveError(failureText(e)); }
  };
  return (
    <>
      <h2 style={{ margin: 0 }}>{translate('ITC-04: goods with job workers')}</h2>
      <OfflineNotice what={translate('Job-work challans')} serverFigures />
      <div className="row" style={{ gap: 12, flexWrap: 'wrap', alignItems: 'flex-end' }}>
        <Field label={translate('Financial year')}>
          <select value={fy} onChange={(e) => setFy(e.target.value)}>{periods.fys.map((y) => <option key={y} value={y}>{y}</option>)}</select>
        </Field>
        <Field label={translate('Period')}>
          <select value={period} onChange={(e) => setPeriod(e.target.value as Itc04Period)}>
            {ITC04_PERIODS.map((p) => <option key={p.value} value={p.value}>{translate(p.label)}</option>)}
          </select>
        </Field>
        <button type="button" className="btn" disabled={!online} onClick={() => void download()}>{translate('Download CSV')}</button>
      </div>
      {saveError && <div className="error" role="alert">{saveError}</div>}
      {d ? (
        <div style={{ display: 'flex', flexDirection: 'column', gap: 12 }} data-itc04>
          <div className="card tk-card" style={{ display: 'flex', flexDirection: 'column', gap: 6, fontSize: 13.5 }}>
            <div>{d.rule}</div>
            <div>{translateWith('Period {0} to {1}, due by {2}.', dayText(d.from), dayText(d.to), dayText(d.dueBy))}</div>
            <div data-itc04-totals>{translateWith('Sent: {0}. Not back at the end: {1}.', formatMoney(d.totals?.sentValuePaise ?? 0), formatMoney(d.totals?.notBackValuePaise ?? 0))}</div>
            {d.reviewNote && <Warning>{d.reviewNote}</Warning>}
          </div>
          {SECTIONS.map((s) => <Section key={s.key} title={s.title} last={s.last} rows={(d[s.key] as Itc04Row[] | undefined) ?? []} />)}
          <div className="muted">{translate('This is data to file from. Nothing is sent to the GST portal.')}</div>
        </div>
      ) : load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <SkeletonRows count={4} />}
    </>
  );
}
