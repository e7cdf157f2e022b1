// The profit and loss account of the cloud's current period, with the glance card beside it.
import { useState } from 'react';
import { markText, translate, translateWith } from '../../i18n/translate';
import type { Go } from '../../shell/frame/route';
import { Switch } from '../../shell/frame/Switch';
import { dateText, formatMoney } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { getProfitLoss, type ProfitLoss } from './api';
import { Amount, DANGER, FigureRow, LedgerSection } from './parts';

/** netMarginBps as a percent to one decimal: 1234 → "12.3". */
export const marginText = (bps: number) => (bps / 100).toFixed(1);

const maybe = (paise: number | undefined, sign: string) => (paise === undefined ? '—' : `${sign}${formatMoney(paise)}`);

export function ProfitLossView({ go, keepsStock, onSignedOut }: { go: Go; keepsStock: boolean; onSignedOut?: () => void }) {
  const [compare, setCompare] = useState(false);
  const load = useLoad(() => getProfitLoss({ compare }), [compare], onSignedOut);
  const pl = load.data;
  if (!pl) return load.error ? <div className="error" role="alert">{load.error}</div> : <div className="card muted fin-wait">{translate('Running the statement…')}</div>;
  return (
    <div className="fin-two">
      <div className="card fin-card" data-testid="fin-pl">
        <div className="fin-card-head">
          <h2>{translate('Profit & Loss')}</h2>
          <span className="muted">{translateWith('{0} to {1} · accrual basis', dateText(pl.from), dateText(pl.to))}</span>
        </div>
        <LedgerSection title={markText('Income')} section={pl.income} testId="fin-income" />
        {pl.farmerProduce && (
          <div className="notice">{translateWith('Produce sold for farmers: {0}. It is owed to them, not your income.', formatMoney(pl.farmerProduce.soldPaise))}</div>
        )}
        <Costs pl={pl} keepsStock={keepsStock} />
        <div className="fin-band" data-testid="fin-gross">
          <span>{translate('Gross profit')}</span>
          <Amount paise={pl.grossProfitPaise} warnNegative />
        </div>
        <LedgerSection title={markText('Expenses')} section={pl.expenses} testId="fin-expenses" />
        <div className="fin-net" data-testid="fin-net">
          <div>
            <div className="fin-net-title">{translate('Net profit')}</div>
            <div className="muted">{translateWith('{0}% margin', marginText(pl.netMarginBps))}</div>
          </div>
          <span className="fin-net-amount" style={{ color: pl.netProfitPaise < 0 ? DANGER : 'var(--vq-accent-text)' }}>{formatMoney(pl.netProfitPaise)}</span>
        </div>
      </div>
      <Glance pl={pl} compare={compare} onCompare={setCompare} go={go} />
    </div>
  );
}

function Costs({ pl, keepsStock }: { pl: ProfitLoss; keepsStock: boolean }) {
  const c = pl.costOfGoodsSold;
  return (
    <section className="fin-section" data-testid="fin-cogs">
      {keepsStock && c.purchasesPaise !== undefined && (
        <>
          <FigureRow label={translate('Opening stock')}>{maybe(c.openingStockPaise, '')}</FigureRow>
          <FigureRow label={translate('Add: purchases')}>{maybe(c.purchasesPaise, '+ ')}</FigureRow>
          <FigureRow label={translate('Less: closing stock')}>{maybe(c.closingStockPaise, '− ')}</FigureRow>
        </>
      )}
      <FigureRow label={translate(keepsStock ? 'Cost of goods sold' : 'Purchases')} strong testId="fin-cogs-total">
        <Amount paise={c.totalPaise} />
      </FigureRow>
    </section>
  );
}

function Glance({ pl, compare, onCompare, go }: { pl: ProfitLoss; compare: boolean; onCompare: (on: boolean) => void; go: Go }) {
  return (
    <aside className="card fin-card fin-glance" data-testid="fin-glance">
      <h3 className="fin-section-title">{translate('At a glance')}</h3>
      <FigureRow label={translate('Income')}><Amount paise={pl.income.totalPaise} /></FigureRow>
      <FigureRow label={translate('Gross profit')}><Amount paise={pl.grossProfitPaise} warnNegative /></FigureRow>
      <FigureRow label={translate('Net profit')}><Amount paise={pl.netProfitPaise} warnNegative /></FigureRow>
      <FigureRow label={translate('Net margin')}>{`${marginText(pl.netMarginBps)}%`}</FigureRow>
      <label className="row fin-switch">
        <Switch checked={compare} onChange={onCompare} aria-label={translate('Compare with the previous period')} />
        <span>{translate('Compare with the previous period')}</span>
      </label>
      {compare && pl.compare && (
        <div className="fin-compare">
          <div className="muted">{`${dateText(pl.compare.from)} – ${dateText(pl.compare.to)}`}</div>
          <FigureRow label={translate('Net profit then')}><Amount paise={pl.compare.netProfitPaise} warnNegative /></FigureRow>
        </div>
      )}
      {compare && !pl.compare && <div className="muted fin-compare">{translate('There is no earlier period with figures to compare against yet.')}</div>}
      <button type="button" className="btn" onClick={() => go({ name: 'accounting' })}>{translate('Open ledgers')}</button>
    </aside>
  );
}
