// Every stay, by status, with a search by stay number or guest.
import { useEffect, useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';
import { markText, translate, translateWith } from '../../i18n/translate';
import { Loaded } from '../../shell/kit/Card';
import { useLoad } from '../../shell/state/useLoad';
import { ListTabs } from '../../billing/editor/layout';
import { OnlineDocsNotice } from '../../sales/kit/desk';
import { dayText, today, StayPill, type DeskProps } from './parts';
import { sourceWord } from './roomRules';

const TABS = [
  ['OPEN', markText('Open')], ['BOOKED', markText('Booked')], ['CHECKED_IN', markText('Checked in')], ['CHECKED_OUT', markText('Checked out')],
  ['CANCELLED', markText('Cancelled')], ['NO_SHOW', markText('No-show')], ['ALL', markText('All')],
] as const;
type Tab = (typeof TABS)[number][0];
interface Row { id: string; number: string; customerName?: string | null; source?: string | null; sourceName?: string | null; roomNumber?: string | null;
  checkInOn: string; checkOutOn: string; status: string; guests?: number }

export function StayList({ go, onSignedOut }: DeskProps) {
  const [tab, setTab] = useState<Tab>('OPEN');
  const [typed, setTyped] = useState('');
  const [search, setSearch] = useState('');
  useEffect(() => { const t = setTimeout(() => setSearch(typed.trim()), 300); return () => clearTimeout(t); }, [typed]);
  const load = useLoad(async () => itemsOf<Row>(await tradeCalls.listRoomStays({ page: 1, limit: 50, status: tab === 'ALL' ? undefined : tab, search: search || undefined, sort: 'number' })),
    [tab, search], onSignedOut);
  const now = today();
  return (
    <div className="rooms-stays">
      <div className="between" style={{ gap: 12, flexWrap: 'wrap', marginBottom: 12 }}>
        <div>
          <h1 style={{ fontSize: 22, margin: 0 }}>{translate('Stays')}</h1>
          <div className="muted" style={{ fontSize: 12.5, marginTop: 4 }}>{translate('Every booking: the guest, the room, the nights and the bill.')}</div>
        </div>
        <div className="row" style={{ gap: 8 }}>
          <button type="button" className="btn" onClick={() => go({ name: 'rooms' })}>{translate('← Room board')}</button>
          <button type="button" className="btn primary" onClick={() => go({ name: 'rooms', mode: 'new' })}>{translate('+ Book a room')}</button>
        </div>
      </div>
      <OnlineDocsNotice noun={translate('Room stays')} />
      <ListTabs<Tab> label={translate('Stays')} value={tab} onChange={setTab} options={TABS.map(([v, w]) => ({ value: v, label: translate(w) }))} />
      <input type="search" placeholder={translate('Stay no. or guest')} aria-label={translate('Stay no. or guest')} value={typed}
        onChange={(e) => setTyped(e.target.value)} style={{ margin: '10px 0', maxWidth: 320, width: '100%' }} />
      <Loaded load={load}>{(rows) => rows.length === 0
        ? <div className="muted">{search ? translateWith('No stay matches "{0}".', search) : translate('No stays here.')}</div>
        : (
          <div style={{ overflowX: 'auto' }}>
            <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
              <thead><tr>{[translate('Stay'), translate('Guest'), translate('Room'), translate('Check-in'), translate('Check-out'), translate('Status')]
                .map((h) => <th key={h} style={{ textAlign: 'left' }}>{h}</th>)}</tr></thead>
              <tbody>
                {rows.map((r) => (
                  <tr key={r.id} tabIndex={0} style={{ cursor: 'pointer' }} onClick={() => go({ name: 'rooms', id: r.id })}
                    onKeyDown={(e) => { if (e.key === 'Enter') go({ name: 'rooms', id: r.id }); }}>
                    <td>{r.number}</td>
                    <td>{r.customerName || '—'}{r.source && r.source !== 'WALK_IN' && <div className="muted">{[sourceWord(r.source), r.sourceName].filter(Boolean).join(' · ')}</div>}</td>
                    <td>{r.roomNumber ?? '—'}</td><td>{dayText(r.checkInOn)}</td><td>{dayText(r.checkOutOn)}</td>
                    <td><StayPill status={r.status} />{r.status === 'BOOKED' && r.checkInOn < now && <div className="muted">{translate('Arrival day passed')}</div>}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}</Loaded>
    </div>
  );
}
