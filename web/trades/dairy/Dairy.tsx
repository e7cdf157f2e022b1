// The dairy collection desk: milk with fat and SNF, feed and dues, ten-day payment cycles and the
// milk prices, one tab each, chosen by the route's tab.
import { markText, translate } from '../../i18n/translate';
import type { Route } from '../../shell/frame/route';
import { OfflineNotice } from '../desk/OfflineNotice';
import { Collect } from './Collect';
import { Dues } from './Dues';
import { Cycles } from './Cycles';
import { Prices } from './Prices';
import type { DeskProps } from './parts';

const TABS: readonly { key: string; word: string }[] = [
  { key: 'collect', word: markText('Milk collection') }, { key: 'dues', word: markText('Feed & dues') },
  { key: 'cycles', word: markText('Payment cycles') }, { key: 'prices', word: markText('Milk prices') },
];

export function Dairy({ route, go, onSignedOut }: DeskProps & { route: Route }) {
  const tab = TABS.some((t) => t.key === route.tab) ? String(route.tab) : 'collect';
  const current = TABS.find((t) => t.key === tab)!;
  const p = { go, onSignedOut };
  return (
    <div className="dairy-desk">
      <div style={{ marginBottom: 12, minWidth: 0 }}>
        <h1 style={{ fontSize: 22, margin: 0 }}>{translate(current.word)}</h1>
        <div className="muted" style={{ fontSize: 12.5, marginTop: 4, maxWidth: 680 }}>{translate('Milk from your farmers, with fat and SNF, paid every ten days.')}</div>
      </div>
      <div className="row" style={{ gap: 6, flexWrap: 'wrap', marginBottom: 12 }} role="tablist">
        {TABS.map((t) => (
          <button key={t.key} type="button" role="tab" aria-selected={tab === t.key} className={`btn${tab === t.key ? ' primary' : ''}`}
            onClick={() => go(t.key === 'collect' ? { name: 'dairy' } : { name: 'dairy', tab: t.key })}>{translate(t.word)}</button>
        ))}
      </div>
      <OfflineNotice what={translate(TABS[0].word)} />
      {tab === 'dues' ? <Dues {...p} /> : tab === 'cycles' ? <Cycles {...p} /> : tab === 'prices' ? <Prices {...p} /> : <Collect {...p} />}
    </div>
  );
}
