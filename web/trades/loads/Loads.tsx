// The truck-load desk of a tile or chemical maker: the route's kind picks the tabs, its id opens one load.
import type { Route } from '../../shell/frame/route';
import { markText, translate } from '../../i18n/translate';
import { LOAD_KINDS, type LoadKind } from './mfgSections';
import { LoadList } from './LoadList';
import { LoadPage } from './LoadPage';
import { TruckWise } from './TruckWise';
import { BrokerCommission } from './BrokerCommission';
import '../tickets/tickets.css';

type Tab = 'loads' | 'trucks' | 'brokers' | 'hazard';
const TABS: Readonly<Record<LoadKind, readonly { value: Tab; word: string }[]>> = {
  TILES: [{ value: 'loads', word: markText('Loads') }, { value: 'trucks', word: markText('Truck-wise loading') }, { value: 'brokers', word: markText('Broker commission') }],
  CHEMICALS: [{ value: 'loads', word: markText('Loads') }, { value: 'hazard', word: markText('Hazardous goods register') }],
};

export const kindOf = (route: Route): LoadKind => (route.kind === 'CHEMICALS' ? 'CHEMICALS' : 'TILES');

/** The route's tab when the kind has it, else the loads. */
export function tabOf(route: Route, kind: LoadKind): Tab {
  const t = String(route.tab ?? '');
  return TABS[kind].some((x) => x.value === t) ? (t as Tab) : 'loads';
}

export function MfgLoads({ route, go }: { route: Route; go: (r: Route) => void; onSignedOut?: () => void }) {
  const kind = kindOf(route);
  const tab = tabOf(route, kind);
  const open = (r: Partial<Route>) => go({ name: 'loads', kind, ...r });
  const id = route.id ? String(route.id) : null;
  if (id) return <LoadPage key={id} id={id} kind={kind} open={open} />;
  return (
    <div className="tk-desk" data-loads={kind}>
      <h2 style={{ margin: 0 }}>{translate(LOAD_KINDS[kind].title)}</h2>
      <div className="vq-tabs row" role="tablist" style={{ gap: 6, flexWrap: 'wrap' }}>
        {TABS[kind].map((t) => (
          <button key={t.value} type="button" role="tab" aria-selected={t.value === tab} className={`btn doc-tab${t.value === tab ? ' on' : ''}`}
            onClick={() => open(t.value === 'loads' ? {} : { tab: t.value })}>{translate(t.word)}</button>
        ))}
      </div>
      {tab === 'trucks' ? <TruckWise kind={kind} open={open} />
        : tab === 'brokers' ? <BrokerCommission />
          : <LoadList kind={kind} hazardous={tab === 'hazard'} open={open} />}
    </div>
  );
}
