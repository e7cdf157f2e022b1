// The period picker of report and list screens.
import { useMemo, useState, type ReactNode } from 'react';
import { markText, translate } from '../../i18n/translate';
import { indiaToday, periodRange, rangeKey, type DateRange, type PeriodKind } from './period';

export type PeriodPicker = { range: DateRange; key: string; picker: ReactNode };

const KINDS: ReadonlyArray<[PeriodKind, string]> = [
  ['month', markText('This month')], ['lastMonth', markText('Last month')], ['last30', markText('Last 30 days')], ['custom', markText('Pick dates')],
];

/** The picker over these kinds of period (each with its words), opening on `first`. */
export function usePeriod(kinds: ReadonlyArray<[PeriodKind, string]> = KINDS, first: PeriodKind = 'month'): PeriodPicker {
  const [kind, setKind] = useState<PeriodKind>(first);
  const [from, setFrom] = useState('');
  const [to, setTo] = useState('');
  const range = useMemo(() => periodRange(kind, from, to, indiaToday()), [kind, from, to]);
  const picker = (
    <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
      <label style={{ fontSize: 12.5 }}>
        {translate('Period')}{' '}
        <select value={kind} onChange={(e) => setKind(e.target.value as PeriodKind)}>
          {kinds.map(([k, label]) => <option key={k} value={k}>{translate(label)}</option>)}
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
