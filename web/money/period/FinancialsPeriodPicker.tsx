// The period picker of the financial statements and their tabs: this financial year first.
import { useMemo, useState, type ReactNode } from 'react';
import { translate } from '../../i18n/translate';
import { rangeKey, type DateRange } from '../../shell/kit/period';
import { FINANCIALS_PERIODS, financialsPeriodRange, type FinancialsPeriodKind } from './period';

export type FinancialsPeriod = { kind: FinancialsPeriodKind; range: DateRange; key: string; picker: ReactNode };

export function FinancialsPeriodPicker({ kind, from, to, onKind, onFrom, onTo }: {
  kind: FinancialsPeriodKind; from: string; to: string;
  onKind: (k: FinancialsPeriodKind) => void; onFrom: (d: string) => void; onTo: (d: string) => void;
}) {
  return (
    <div className="row" style={{ gap: 6, flexWrap: 'wrap', alignItems: 'center' }}>
      <label style={{ fontSize: 12.5 }}>
        {translate('Period')}{' '}
        <select value={kind} onChange={(e) => onKind(e.target.value as FinancialsPeriodKind)}>
          {FINANCIALS_PERIODS.map(([k, label]) => <option key={k} value={k}>{translate(label)}</option>)}
        </select>
      </label>
      {kind === 'custom' && (
        <>
          <label>{translate('From')} <input type="date" value={from} onChange={(e) => onFrom(e.target.value)} style={{ width: 150 }} /></label>
          <label>{translate('To')} <input type="date" value={to} onChange={(e) => onTo(e.target.value)} style={{ width: 150 }} /></label>
        </>
      )}
    </div>
  );
}

export function useFinancialsPeriod(): FinancialsPeriod {
  const [kind, setKind] = useState<FinancialsPeriodKind>('fy');
  const [from, setFrom] = useState('');
  const [to, setTo] = useState('');
  const range = useMemo(() => financialsPeriodRange(kind, from, to, new Date()), [kind, from, to]);
  const picker = <FinancialsPeriodPicker kind={kind} from={from} to={to} onKind={setKind} onFrom={setFrom} onTo={setTo} />;
  return { kind, range, key: rangeKey(range), picker };
}
