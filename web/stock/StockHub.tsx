// The stock tools in one screen: stock in / out (which also works offline), the stock count and
// reorder planning, each a tab that the trade's menus offer.
import { useState } from 'react';
import type { Route, DeskBusiness } from '../shell/frame/route';
import { menuTabsOf, tradeHasScreen } from '../shell/trade/menus';
import { docFeatureOn } from '../shell/trade/docFeature';
import { useOnline } from '../shell/state/hooks';
import { countApprovalWithheld } from './countApproval';
import { translate, markText } from '../i18n/translate';
import { StockInOut } from './StockInOut';
import { StockLedger } from './StockLedger';
import { StockCountList } from './StockCount';
import { ReorderPlan } from './ReorderPlan';
import { StockTransfer } from './StockTransfer';
import { StockReports } from './StockReports';
import { ExpiryReturns } from './ExpiryReturns';
import { SerialRegister } from './SerialRegister';

export const STOCK_TABS = ['inout', 'count', 'reorder', 'reports', 'expiry', 'serials'] as const;
type Tab = (typeof STOCK_TABS)[number];
const TAB_LABELS: Record<Tab, string> = {
  inout: markText('Stock in / out'), count: markText('Stock count'), reorder: markText('Reorder'), reports: markText('Reports'),
  expiry: markText('Expiry & Returns'), serials: markText('Serial / IMEI'),
};
export const STOCK_TAB_TITLES: Record<Tab, string> = {
  inout: markText('Stock In / Out'), count: markText('Stock Count'), reorder: markText('Reorder'), reports: markText('Stock Reports'),
  expiry: markText('Expiry & Returns'), serials: markText('Serial / IMEI'),
};
const isAuto = (trade: string | null | undefined) => trade === 'automobile';
const tabLabel = (t: Tab, trade: string | null | undefined, map: Record<Tab, string>) =>
  translate(t === 'serials' && isAuto(trade) ? markText('Serial numbers') : map[t]);

/** The tabs shown: those the trade's menus offer, or every tab built here when the menus name none. */
export function hubTabs(trade: string | null | undefined, sections?: readonly string[] | null): Tab[] {
  const offered = menuTabsOf(trade, 'stockPro', sections);
  const named = STOCK_TABS.filter((t) => offered.includes(t));
  return named.length > 0 ? named : [...STOCK_TABS];
}

/** Draft purchase orders are offered when the trade keeps purchase orders and their screen. */
export const ordersOffered = (trade: string | null, sections: readonly string[] | null) => docFeatureOn(trade, sections, 'purchaseOrders');

export function StockHub({ go, onSignedOut, business, initialTab }: {
  go: (r: Route) => void; onSignedOut: () => void; business?: DeskBusiness | null; initialTab?: string;
}) {
  const online = useOnline();
  const trade = business?.industryType ?? null;
  const sections = (business?.sections as string[] | undefined) ?? null;
  const tabs = hubTabs(trade, sections);
  const first = (STOCK_TABS as readonly string[]).includes(initialTab ?? '') ? (initialTab as Tab) : 'inout';
  const [tab, setTab] = useState<Tab>(first);
  const fixed = Boolean(initialTab) && (STOCK_TABS as readonly string[]).includes(initialTab!);
  return (
    <div className="page stock-hub" style={{ maxWidth: 1100 }}>
      <div className="between" style={{ marginBottom: 12, gap: 10, flexWrap: 'wrap' }}>
        <h1 style={{ margin: 0, fontSize: 22 }}>{fixed ? tabLabel(tab, trade, STOCK_TAB_TITLES) : translate('Stock tools')}</h1>
        <div className="row" style={{ gap: 6 }}>
          {tradeHasScreen(trade, 'godowns', sections) && <button type="button" className="btn" onClick={() => go({ name: 'godowns' })}>{translate('Godowns')}</button>}
          <button type="button" className="btn" onClick={() => go({ name: 'items' })}>{translate('← Inventory')}</button>
        </div>
      </div>
      {!fixed && tabs.includes('serials') && <p className="muted" style={{ marginTop: -6 }}>{translate('Stock in and out of many items, a stock count, reorder, stock reports and serial numbers.')}</p>}
      {!online && (
        <div className="notice" role="status" style={{ marginBottom: 12 }}>
          {translate('Stock in / out is saved on this computer and sent when the connection returns. The count, reorder, reports and serial lookup need a connection — every figure is worked out from every sale on every device. Counts you type are kept in this browser until they are saved.')}
        </div>
      )}
      {!fixed && (
        <div className="tabs" role="tablist" style={{ display: 'flex', gap: 6, marginBottom: 12, flexWrap: 'wrap' }}>
          {tabs.map((t) => (
            <button key={t} type="button" role="tab" aria-selected={tab === t} className={`btn${tab === t ? ' primary' : ''}`} onClick={() => setTab(t)}>
              {tabLabel(t, trade, TAB_LABELS)}
            </button>
          ))}
        </div>
      )}
      {tab === 'inout' && <><StockInOut /><StockTransfer /><StockLedger /></>}
      {tab === 'count' && <StockCountList onSignedOut={onSignedOut} counterBlind={countApprovalWithheld()} />}
      {tab === 'reorder' && (online ? <ReorderPlan go={go as (r: { name: string }) => void} ordersOffered={ordersOffered(trade, sections)} /> : <div className="muted">{translate('Reorder needs the internet.')}</div>)}
      {tab === 'reports' && (online ? <StockReports /> : <div className="muted">{translate('Stock reports need the internet.')}</div>)}
      {tab === 'expiry' && <ExpiryReturns />}
      {tab === 'serials' && (online ? <SerialRegister trade={trade} sections={sections} /> : <div className="muted">{translate('The serial lookup needs the internet.')}</div>)}
    </div>
  );
}
