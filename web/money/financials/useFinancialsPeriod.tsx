// The period picker of the financial statements; the financial year to date at first.
import { useMemo, useState, type ReactNode } from 'react';
import { markText, translate } from '../../i18n/translate';
import { rangeKey, type DateRange } from '../../shell/kit/period';
import { financialsPeriodRange, FINANCIALS_PERIODS, type FinancialsPeriod } from './period';

const LABELS: Readonly<Record<FinancialsPeriod, string>> = {
  fy: markText('This financial year'), month: markText('This month'), lastMonth: markText('Last month'),
  last7: markText('Last 7 days'), custom: markText('Pick dates'),
};

export type FinancialsPeriodPicker = { range: DateRange; key: string; picker: ReactNode };

export function useFinancialsPeriod(): FinancialsPeriodPicker {
  const [kind, setKind] = useState<FinancialsPeriod>('fy');
  const [from, setFrom] = useState('');
  const [to, setTo] = useState('');
  const range = useMemo(() => financialsPeriodRange(kind, from, to, new Date()), [kind, from, to]);
  const picker = (
    <div className="row fin-period">
      <select aria-label={translate('Period')} value={kind} onChange={(e) => setKind(e.target.value as FinancialsPeriod)}>
        {FINANCIALS_PERIODS.map((k) => <option key={k} value={k}>{translate(LABELS[k])}</option>)}
      </select>
      {kind === 'custom' && (
        <>
          <label>{translate('From')} <input type="date" value={from} onChange={(e) => setFrom(e.target.value)} /></label>
          <label>{translate('To')} <input type="date" value={to} onChange={(e) => setTo(e.target.value)} /></label>
        </>
      )}
    </div>
  );
  return { range, key: rangeKey(range), picker };
}
