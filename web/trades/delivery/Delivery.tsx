// The delivery desk: the round's tabs, the add form and a customer's page, by the route's fields.
import { translate } from '../../i18n/translate';
import { markText } from '../../i18n/translate';
import { useTrade } from '../useTrade';
import { effectiveSections } from '../../shell/trade/menus';
import type { DeskBusiness, Route } from '../../shell/frame/route';
import { AddCustomer, CustomerPage, CustomersTab, type DeskProps } from './Customers';
import { DaySheet } from './DaySheet';
import { BillsTab } from './MonthBills';
import { CansTab, CollectionTab, PricesTab, RoundTab, WalletTab } from './RoundTabs';

const TABS: readonly { key: string; word: string }[] = [
  { key: 'sheet', word: markText("Today's delivery") }, { key: 'customers', word: markText('Delivery customers') },
  { key: 'bills', word: markText('Month-end bills') }, { key: 'collection', word: markText('Collection by route') },
  { key: 'cans', word: markText('Cans with customers') }, { key: 'prices', word: markText('Price changes') },
  { key: 'wallet', word: markText('Advance wallet') }, { key: 'round', word: markText('Delivery boys') },
];

const trimmedText = (v: unknown) => (typeof v === 'string' ? v.trim() : '');
const shopNameOf = (b: DeskBusiness | null | undefined) => trimmedText(b?.tradeName) || trimmedText(b?.legalName) || translate('our shop');

export function Delivery({ route, go, onSignedOut, business }: DeskProps & { route: Route; business?: DeskBusiness | null }) {
  const trade = useTrade();
  if (!trade.ready) return <div>{[0, 1, 2, 3].map((i) => <div key={i} className="skeleton" style={{ height: 36, marginBottom: 8 }} />)}</div>;
  if (!effectiveSections('kirana', trade.sections).includes('delivery')) {
    return <div className="notice">{translate('Daily delivery is for a milk, water-can or newspaper round. Turn on the Daily delivery section in Business profile.')}</div>;
  }
  const p = { go, onSignedOut };
  if (route.mode === 'new') return <AddCustomer {...p} />;
  if (route.id) return <CustomerPage id={String(route.id)} {...p} />;
  const tab = TABS.some((t) => t.key === route.tab) ? String(route.tab) : 'sheet';
  const current = TABS.find((t) => t.key === tab)!;
  return (
    <div className="delivery-desk">
      <div className="between" style={{ gap: 12, flexWrap: 'wrap', marginBottom: 12 }}>
        <div style={{ minWidth: 0 }}>
          <h1 style={{ fontSize: 22, margin: 0 }}>{translate(current.word)}</h1>
          <div className="muted" style={{ fontSize: 12.5, marginTop: 4, maxWidth: 680 }}>{translate('Mark each morning\'s round; once a month the bill for each customer is made for you to check and issue.')}</div>
        </div>
        <button type="button" className="btn primary" onClick={() => go({ name: 'delivery', mode: 'new' })}>{translate('+ Add delivery customer')}</button>
      </div>
      <div className="row" style={{ gap: 6, flexWrap: 'wrap', marginBottom: 12 }} role="tablist">
        {TABS.map((t) => (
          <button key={t.key} type="button" role="tab" aria-selected={tab === t.key} className={`btn${tab === t.key ? ' primary' : ''}`}
            onClick={() => go(t.key === 'sheet' ? { name: 'delivery' } : { name: 'delivery', tab: t.key })}>{translate(t.word)}</button>
        ))}
      </div>
      {tab === 'sheet' && <DaySheet onSignedOut={onSignedOut} shopName={shopNameOf(business)} />}
      {tab === 'customers' && <CustomersTab {...p} />}
      {tab === 'bills' && <BillsTab {...p} shopName={shopNameOf(business)} />}
      {tab === 'collection' && <CollectionTab onSignedOut={onSignedOut} shopName={shopNameOf(business)} />}
      {tab === 'cans' && <CansTab {...p} />}
      {tab === 'prices' && <PricesTab onSignedOut={onSignedOut} />}
      {tab === 'wallet' && <WalletTab onSignedOut={onSignedOut} />}
      {tab === 'round' && <RoundTab onSignedOut={onSignedOut} />}
    </div>
  );
}
