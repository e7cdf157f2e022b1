// The arrivals: each lot a farmer brings, by day and state, with the totals of what is listed,
// the lot-tag box a scanner types into, and the vehicle list.
import { useEffect, useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney, istDay } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { EmptyState } from '../../shell/kit/EmptyState';
import { OfflineNotice } from '../desk/OfflineNotice';
import { indianQtyText, lotTotals } from '../rules/mandi';
import { parseLotTag } from './lotRules';
import { ARRIVALS, Head, LotPill, joinDot, qty, type DeskProps } from './parts';
import { VehiclesPanel } from './VehiclesPanel';
import type { MandiLot } from './types';

const TABS: readonly { key: string; word: string }[] = [
  { key: '', word: markText('All') }, { key: 'open', word: markText('To sell') }, { key: 'unsettled', word: markText('Sold, no patti yet') },
  { key: 'SETTLED', word: markText('Settled') }, { key: 'CANCELLED', word: markText('Cancelled') },
];

const COLUMNS = [markText('Lot'), markText('Farmer'), markText('Produce'), markText('Net weight'), markText('Left to sell'), markText('Sale value'), markText('Status')];

export function ArrivalsList({ go, onSignedOut }: DeskProps) {
  const [status, setStatus] = useState('');
  const [day, setDay] = useState(() => istDay());
  const [typed, setTyped] = useState('');
  const [search, setSearch] = useState('');
  const [tag, setTag] = useState('');
  const [badTag, setBadTag] = useState(false);
  const [vehicles, setVehicles] = useState(false);
  useEffect(() => { const t = setTimeout(() => setSearch(typed.trim()), 300); return () => clearTimeout(t); }, [typed]);
  const load = useLoad(async () => itemsOf<MandiLot>(await tradeCalls.listMandiLots({ day, status, search })), [day, status, search], onSignedOut);

  const onTag = () => {
    const id = parseLotTag(tag);
    if (id) go({ name: 'mandi', id });
    else setBadTag(true);
  };
  const newArrival = () => go({ name: 'mandi', mode: 'new' });
  return (
    <div className="mandi-desk">
      <Head title={translate(ARRIVALS)}
        sub={translate('Each lot a farmer brings, numbered by the day. Sell it at the auction, bill the buyers, then settle the farmer with a patti.')}
        right={<>
          <button type="button" className="btn" onClick={() => go({ name: 'mandi', tab: 'pattis' })}>{translate('Pattis')}</button>
          <button type="button" className="btn" aria-pressed={vehicles} onClick={() => setVehicles((v) => !v)}>{translate('Vehicles & drivers')}</button>
          <button type="button" className="btn primary" onClick={newArrival}>{translate('+ New arrival')}</button>
        </>} />
      <OfflineNotice what={translate(ARRIVALS)} />
      {vehicles && <VehiclesPanel />}
      <div className="row" style={{ gap: 6, flexWrap: 'wrap', marginBottom: 10 }} role="tablist">
        {TABS.map((t) => (
          <button key={t.key} type="button" role="tab" aria-selected={status === t.key} className={`btn${status === t.key ? ' primary' : ''}`}
            onClick={() => setStatus(t.key)}>{translate(t.word)}</button>
        ))}
      </div>
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end', marginBottom: 12 }}>
        <label className="field">{translate('Arrival day')}
          <input type="date" value={day} onChange={(e) => setDay(e.target.value)} /></label>
        <label className="field" style={{ flex: '1 1 220px' }}>{translate('Search')}
          <input type="search" value={typed} placeholder={translate('Farmer, produce or vehicle')} onChange={(e) => setTyped(e.target.value)} /></label>
        <label className="field" style={{ flex: '1 1 220px' }}>{translate('Scan a lot tag (QR)')}
          <input value={tag} name="lot-tag" onChange={(e) => { setTag(e.target.value); setBadTag(false); }}
            onKeyDown={(e) => { if (e.key === 'Enter') { e.preventDefault(); onTag(); } }} />
          {badTag && <span className="error" style={{ fontSize: 11.5 }}>{translate('That is not a lot tag.')}</span>}
        </label>
      </div>
      <Loaded load={load}>{(lots) => {
        if (lots.length === 0) {
          return <EmptyState glyph="🌾" title={day ? translateWith('No arrivals on {0}', day) : translate('No arrivals yet')}
            body={translate('Enter each lot as it comes in: the farmer, the produce, the bags and the net weight.')}
            example={translate('Ramesh · Wheat · 12 bags · 21.44 quintal')} cta={translate('+ New arrival')} onCta={newArrival} />;
        }
        const t = lotTotals(lots, status === 'CANCELLED');
        const units = t.byUnit.map((u) => `${indianQtyText(u.netQty)} ${u.unit}`.trim());
        return (
          <div className="card" style={{ padding: '12px 14px', borderRadius: 14, overflowX: 'auto' }}>
            <div className="muted mandi-totals" style={{ fontSize: 12.5, marginBottom: 8 }}>
              {[translateWith('{0} lots · {1} bags', t.lots, t.bags), ...units].join(' · ')}</div>
            <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
              <thead><tr>{COLUMNS.map((h) => <th key={h} style={{ textAlign: 'left' }}>{translate(h)}</th>)}</tr></thead>
              <tbody>
                {lots.map((l) => (
                  <tr key={l.id} className="clickable" tabIndex={0} onClick={() => go({ name: 'mandi', id: l.id })}
                    onKeyDown={(e) => { if (e.key === 'Enter') go({ name: 'mandi', id: l.id }); }}>
                    <td>{translateWith('Lot {0}', l.lotNo)}<div className="muted" style={{ fontSize: 11.5 }}>{joinDot([l.arrivalDate, l.vehicleNo])}</div></td>
                    <td>{l.farmerName}<div className="muted" style={{ fontSize: 11.5 }}>{l.farmerVillage}</div></td>
                    <td>{l.produce}<div className="muted" style={{ fontSize: 11.5 }}>{translateWith('{0} bags', l.bags)}</div></td>
                    <td className="mandi-net">{qty(l.netQty, l.unit)}</td>
                    <td>{qty(l.leftQty ?? l.netQty, l.unit)}</td>
                    <td>{l.sales ? formatMoney(l.saleValuePaise ?? 0) : '—'}</td>
                    <td><LotPill status={l.status} /></td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        );
      }}</Loaded>
    </div>
  );
}
