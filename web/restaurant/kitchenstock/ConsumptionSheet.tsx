// The day's consumption sheet: per item that moved, the figures as the cloud gives them.
import { useEffect, useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { translate } from '../../i18n/translate';
import { istDay } from '../../shell/format';
import { SkeletonRows } from '../../shell/state/Skeleton';
import type { ConsumptionRow } from './kitchenStock';

const failed = (e: unknown) => (e instanceof Error && e.message ? e.message : translate('Could not do that. Try again.'));

export function ConsumptionSheet({ online }: { online: boolean }) {
  const today = istDay();
  const [day, setDay] = useState(today);
  const [rows, setRows] = useState<ConsumptionRow[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    if (!online) return;
    let live = true;
    setRows(null);
    setError(null);
    tradeCalls.getRestaurantReportsConsumption({ day })
      .then((r) => { if (live) setRows(((r as { items?: ConsumptionRow[] } | null)?.items ?? [])); })
      .catch((e: unknown) => { if (live) { setRows([]); setError(failed(e)); } });
    return () => { live = false; };
  }, [day, online]);
  return (
    <div className="kstock-section">
      <label className="field kstock-day">
        <span className="field-label">{translate('Day')}</span>
        <input type="date" value={day} max={today} disabled={!online}
          onChange={(e) => { if (e.target.value) setDay(e.target.value > today ? today : e.target.value); }} />
      </label>
      {error && <div className="error" role="alert">{error}</div>}
      {rows === null ? (online ? <SkeletonRows count={3} /> : null) : rows.length === 0 ? (
        <div className="muted">{translate('No stock moved on this day.')}</div>
      ) : (
        <div className="kstock-table-wrap">
          <table className="kstock-table">
            <thead>
              <tr>
                <th>{translate('Item')}</th><th className="num">{translate('Opening stock')}</th><th className="num">{translate('Received')}</th>
                <th className="num">{translate('Used in kitchen')}</th><th className="num">{translate('Wasted')}</th>
                <th className="num">{translate('Other out')}</th><th className="num">{translate('Closing stock')}</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => (
                <tr key={r.productId}>
                  <td>{r.unit ? `${r.name} (${r.unit})` : r.name}</td>
                  <td className="num">{r.opening}</td><td className="num">{r.received}</td><td className="num">{r.used}</td>
                  <td className="num">{r.wasted}</td><td className="num">{r.otherOut}</td><td className="num">{r.closing}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      <div>
        <button type="button" className="btn" disabled={!online} onClick={() => window.print()}>{translate('Print')}</button>
      </div>
    </div>
  );
}
