// The period picker of report and list screens.
import { useMemo, useState, type ReactNode } from 'react';
import { translate } from '../../i18n/translate';
import { periodRange, rangeKey, type DateRange, type PeriodKind } from './period';

export type PeriodPicker = { range: DateRange; key: string; picker: ReactNode };

export function usePeriod(): PeriodPicker {
  const [kind, setKind] = useState<PeriodKind>('month');
  const [from, setFrom] = useState('');
  const [to, setTo] = useState('');
  const range = useMemo(() => periodRange(kind, from, to, new Date()), [kind, from, to]);
  const picker = (
    <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
      <label style={{ fontSize: 12.5 }}>
        {translate('Period')}{' '}
        <select value={kind} onChange={(e) => setKind(e.target.value as PeriodKind)}>
          <option value="month">{translate('This month')}</option>
          <option value="lastMonth">{translate('Last month')}</option>
          <option value="last30">{translate('Last 30 days')}</option>
          <option value="custom">{translate('Pick dates')}</option>
        </select>
      </label>
      {kind === 'custom' && (
        <>
          <label>{translate('From')} <input type="date" value={from} onChange={(e) => setFrom(e.target.value)} style={{ width: 150 }} /></label>
          <label>{translate('To')} <input type="date" value={to} onChange={(e) => setTo(e.target.value)} style={{ width: 150 }} /></label>
        </>
      )}
    </div>
  );
  return { range, key: rangeKey(range), picker };
}
