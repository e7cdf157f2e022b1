// The rooms desk: its router, and the room board with the calendar and the night audit.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { Card, Loaded } from '../../shell/kit/Card';
import { EmptyState } from '../../shell/kit/EmptyState';
import { SlowBanner } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { ListTabs } from '../../billing/editor/layout';
import { OnlineDocsNotice } from '../../sales/kit/desk';
import { DayPicker, failText, today, dayText, type DeskProps, type RoomsBusiness } from './parts';
import { bedsText, mealWord, type Room } from './roomRules';
import { StayForm } from './StayForm';
import { StayDetail } from './StayDetail';
import { StayList } from './StayList';
import { RoomsSetup } from './RoomsSetup';

type BoardState = 'FREE' | 'OCCUPIED' | 'DUE_OUT' | 'ARRIVING' | 'NOT_IN_USE';
type CellState = 'FREE' | 'BOOKED' | 'OCCUPIED' | 'NOT_IN_USE';
const BOARD_STATES: Readonly<Record<BoardState, { word: string; tone: string }>> = {
  FREE: { word: markText('Free'), tone: 'success' }, OCCUPIED: { word: markText('Occupied'), tone: 'warning' },
  DUE_OUT: { word: markText('Due out today'), tone: 'danger' }, ARRIVING: { word: markText('Arriving today'), tone: 'warning' },
  NOT_IN_USE: { word: markText('Not in use'), tone: 'neutral' },
};
const CELL_STATES: Readonly<Record<CellState, { word: string; tone: string; letter: string }>> = {
  FREE: { word: markText('Free'), tone: 'success', letter: 'F' }, BOOKED: { word: markText('Booked'), tone: 'warning', letter: 'B' },
  OCCUPIED: { word: markText('In the room'), tone: 'danger', letter: 'I' }, NOT_IN_USE: { word: markText('Not in use'), tone: 'neutral', letter: 'N' },
};

interface BoardItem {
  room: Room; state: BoardState; stay?: { id: string; customerName?: string | null; checkInOn: string; checkOutOn: string } | null;
  bedsFree?: number | null; dormStays?: { id: string; customerName?: string | null; beds: number }[] | null;
}
interface BoardReply { day: string; counts?: Partial<Record<BoardState | 'DIRTY', number>>; items: BoardItem[] }
interface Availability { days: string[]; items: { roomId: string; number: string; beds: number; cells: { day: string; state: CellState; bedsFree?: number | null }[] }[] }
interface AuditRow { id: string; roomNumber: string; beds: number; customerName?: string | null; mealPlan?: string | null; customerPhone?: string | null;
  checkInOn: string; checkOutOn: string; guests: number; nightPaise?: number | null }
interface Audit { inHouse: AuditRow[]; dueOut: AuditRow[]; notArrived: AuditRow[]; departed: AuditRow[]; roomsTotal: number; guestsIn: number;
  nightTotalPaise: number; dirtyRooms: string[] }

export function Rooms({ route, go, onSignedOut, business }: DeskProps & { route: Route; business?: RoomsBusiness | null }) {
  if (route.mode === 'new') return <StayForm go={go} onSignedOut={onSignedOut} roomId={route.roomId} start={route.start} />;
  if (route.id && route.mode === 'edit') return <StayForm go={go} onSignedOut={onSignedOut} id={String(route.id)} />;
  if (route.id) return <StayDetail go={go} onSignedOut={onSignedOut} id={String(route.id)} business={business} />;
  if (route.tab === 'stays') return <StayList go={go} onSignedOut={onSignedOut} />;
  if (route.tab === 'setup') return <RoomsSetup go={go} onSignedOut={onSignedOut} business={business} />;
  return <RoomBoard go={go} onSignedOut={onSignedOut} />;
}

type Tab = 'board' | 'calendar' | 'audit';

function RoomBoard({ go, onSignedOut }: DeskProps) {
  const [tab, setTab] = useState<Tab>('board');
  const [day, setDay] = useState(today());
  const load = useLoad(() => tradeCalls.getRoomsBoard<BoardReply>({ day }), [day], onSignedOut);
  const shown = load.data?.day;
  const lead = !shown ? translate('Who is in, who leaves and who arrives today.')
    : shown === today() ? translateWith('Today, {0}: who is in, who leaves and who arrives.', dayText(shown))
      : translateWith('{0}: who is in, who leaves and who arrives.', dayText(shown));
  return (
    <div className="rooms-desk">
      <div className="between" style={{ gap: 12, flexWrap: 'wrap', marginBottom: 12 }}>
        <div style={{ minWidth: 0 }}>
          <h1 style={{ fontSize: 22, margin: 0 }}>{translate('Room board')}</h1>
          <div className="muted" style={{ fontSize: 12.5, marginTop: 4 }}>{lead}</div>
        </div>
        <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
          <button type="button" className="btn" onClick={() => go({ name: 'rooms', tab: 'stays' })}>{translate('Stays')}</button>
          <button type="button" className="btn" onClick={() => go({ name: 'rooms', tab: 'setup' })}>{translate('Rooms & tariffs')}</button>
          <button type="button" className="btn primary" onClick={() => go({ name: 'rooms', mode: 'new' })}>{translate('+ Book a room')}</button>
        </div>
      </div>
      <OnlineDocsNotice noun={translate('Room stays')} />
      <ListTabs<Tab> label={translate('Room board')} value={tab} onChange={setTab} options={[
        { value: 'board', label: translate('Board') }, { value: 'calendar', label: translate('Calendar') },
        { value: 'audit', label: translate('Who is in & night audit') },
      ]} />
      {tab === 'board' && (
        <>
          <DayPicker day={day} onDay={setDay} />
          {load.slow && <SlowBanner />}
          <Loaded load={load}>{(b) => <BoardCards board={b} go={go} reload={load.reload} />}</Loaded>
        </>
      )}
      {tab === 'calendar' && <RoomCalendar go={go} onSignedOut={onSignedOut} />}
      {tab === 'audit' && <NightAuditView go={go} onSignedOut={onSignedOut} />}
    </div>
  );
}

function BoardCards({ board, go, reload }: { board: BoardReply; go: DeskProps['go']; reload: () => void }) {
  const [busy, setBusy] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  if (board.items.length === 0) {
    return <EmptyState glyph="🛏️" title={translate('No rooms yet')} body={translate('Add your rooms with their tariff a night. Then book guests, check them in and out, and make one bill a stay.')}
      example={translate('e.g. Room 101, Deluxe AC, ₹2,000 a night')} cta={translate('Add rooms')} onCta={() => go({ name: 'rooms', tab: 'setup' })} />;
  }
  const counts = board.counts ?? {};
  const housekeeping = async (room: Room) => {
    setBusy(room.id);
    setNotice(null);
    try {
      await tradeCalls.addRoomHousekeeping(room.id, { status: room.housekeeping === 'DIRTY' ? 'CLEAN' : 'DIRTY' });
      reload();
    } catch (e) { setNotice(failText(e)); } finally { setBusy(null); }
  };
  const open = (it: BoardItem) => {
    if (it.dormStays?.length && !it.stay) go({ name: 'rooms', id: it.dormStays[0].id });
    else if (it.stay) go({ name: 'rooms', id: it.stay.id });
    else if (it.room.isActive !== false) go({ name: 'rooms', mode: 'new', roomId: it.room.id });
    else go({ name: 'rooms', tab: 'setup' });
  };
  return (
    <div>
      <div className="row" style={{ gap: 6, flexWrap: 'wrap', margin: '12px 0' }}>
        {(['FREE', 'OCCUPIED', 'DUE_OUT', 'ARRIVING'] as const).map((s) => (
          <span key={s} className={`pill ${BOARD_STATES[s].tone}`}>{translate(BOARD_STATES[s].word)} · {counts[s] ?? 0}</span>
        ))}
        {(counts.DIRTY ?? 0) > 0 && <span className="pill danger">{translate('Dirty')} · {counts.DIRTY}</span>}
      </div>
      {notice && <div className="notice" role="alert">{notice}</div>}
      <div className="rooms-grid" style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(200px, 1fr))', gap: 12 }}>
        {board.items.map((it) => {
          const st = BOARD_STATES[it.state] ?? BOARD_STATES.FREE;
          const beds = it.room.beds ?? 1;
          return (
            <div key={it.room.id} className="card rooms-card" role="button" tabIndex={0} data-room={it.room.number}
              style={{ padding: 14, borderRadius: 12, cursor: 'pointer', minWidth: 0 }}
              onClick={() => open(it)} onKeyDown={(e) => { if (e.key === 'Enter') open(it); }}>
              <div className="between" style={{ gap: 8 }}>
                <strong style={{ fontSize: 16 }}>{it.room.number}</strong>
                <span className={`pill ${st.tone}`}>{translate(st.word)}</span>
              </div>
              <div className="muted" style={{ fontSize: 12 }}>{[it.room.roomType, it.room.floor].filter(Boolean).join(' · ') || '\u00a0'}</div>
              {beds > 1 && typeof it.bedsFree === 'number' && <div style={{ fontSize: 12.5 }}>{translateWith('{0} of {1} beds free', it.bedsFree, beds)}</div>}
              <div style={{ fontSize: 12.5, marginTop: 4, overflowWrap: 'anywhere' }}>
                {it.dormStays ? it.dormStays.map((d) => `${d.customerName || translate('Guest')} (${d.beds})`).join(', ')
                  : it.stay ? <>{it.stay.customerName || translate('Guest')}<div className="muted">{translateWith('{0} to {1}', dayText(it.stay.checkInOn), dayText(it.stay.checkOutOn))}</div></>
                    : it.room.tariffPaise ? translateWith('{0} a night', formatMoney(it.room.tariffPaise)) : translate('No tariff set')}
              </div>
              {it.room.isActive !== false && (
                <div className="row" style={{ gap: 8, marginTop: 8, alignItems: 'center' }}>
                  <span className={`pill ${it.room.housekeeping === 'DIRTY' ? 'danger' : 'neutral'}`}>{translate(it.room.housekeeping === 'DIRTY' ? 'Dirty' : 'Clean')}</span>
                  <button type="button" className="btn link" disabled={busy === it.room.id}
                    onClick={(e) => { e.stopPropagation(); void housekeeping(it.room); }} onKeyDown={(e) => e.stopPropagation()}>
                    {translate(it.room.housekeeping === 'DIRTY' ? 'Mark clean' : 'Mark dirty')}
                  </button>
                </div>
              )}
            </div>
          );
        })}
      </div>
    </div>
  );
}

function RoomCalendar({ go, onSignedOut }: DeskProps) {
  const [day, setDay] = useState(today());
  const load = useLoad(() => tradeCalls.getRoomsAvailability<Availability>({ days: 14, from: day }), [day], onSignedOut);
  return (
    <div>
      <DayPicker day={day} onDay={setDay} />
      {load.slow && <SlowBanner />}
      <Loaded load={load}>{(a) => (
        <div style={{ overflowX: 'auto', marginTop: 12 }}>
          <table className="table rooms-calendar" style={{ fontSize: 12 }}>
            <thead><tr><th style={{ textAlign: 'left' }}>{translate('Room')}</th>{a.days.map((d) => <th key={d}>{dayText(d).replace(/ \d{4}$/, '')}</th>)}</tr></thead>
            <tbody>
              {a.items.map((r) => (
                <tr key={r.roomId}>
                  <td><strong>{r.number}</strong>{r.beds > 1 && <div className="muted">{bedsText(r.beds)}</div>}</td>
                  {r.cells.map((c) => {
                    const s = CELL_STATES[c.state] ?? CELL_STATES.FREE;
                    const dorm = r.beds > 1 && c.state !== 'NOT_IN_USE' && c.state !== 'FREE' && typeof c.bedsFree === 'number';
                    return (
                      <td key={c.day}>
                        <button type="button" className={`pill ${s.tone}`} style={{ minWidth: 44, border: 0, cursor: c.state === 'FREE' ? 'pointer' : 'default' }}
                          title={[r.number, dayText(c.day), translate(s.word)].join(' · ')}
                          onClick={() => { if (c.state === 'FREE') go({ name: 'rooms', mode: 'new', roomId: r.roomId }); }}>
                          {dorm ? c.bedsFree : s.letter}
                        </button>
                      </td>
                    );
                  })}
                </tr>
              ))}
            </tbody>
          </table>
          <div className="muted" style={{ fontSize: 12, marginTop: 8 }}>{translate('F = free, B = booked, I = guest in the room, N = not in use. A dormitory shows the beds still free. Press a free cell to book that room.')}</div>
        </div>
      )}</Loaded>
    </div>
  );
}

function NightAuditView({ go, onSignedOut }: DeskProps) {
  const [day, setDay] = useState(today());
  const load = useLoad(() => tradeCalls.getRoomsNightAudit<Audit>({ day }), [day], onSignedOut);
  return (
    <div>
      <DayPicker day={day} onDay={setDay} />
      {load.slow && <SlowBanner />}
      <Loaded load={load}>{(a) => (
        <div style={{ marginTop: 12 }}>
          <div className="row" style={{ gap: 6, flexWrap: 'wrap', marginBottom: 12 }}>
            <span className="pill">{translateWith('In the house · {0}', a.inHouse.length)}</span>
            <span className="pill">{translateWith('Rooms · {0}', a.roomsTotal)}</span>
            <span className="pill">{translateWith('Guests in · {0}', a.guestsIn)}</span>
            <span className="pill">{translateWith('Room tariff tonight · {0}', formatMoney(a.nightTotalPaise))}</span>
            {a.dirtyRooms.length > 0 && <span className="pill danger">{translateWith('Dirty rooms · {0}', a.dirtyRooms.join(', '))}</span>}
          </div>
          <StayTable title={translate('Who is in')} empty={translate('Nobody is in the house.')} rows={a.inHouse} go={go} />
          <StayTable title={translate('Due out and not checked out')} empty={translate('Nobody is overdue to leave.')} rows={a.dueOut} go={go} />
          <StayTable title={translate('Booked and not arrived')} empty={translate('Everyone booked has arrived.')} rows={a.notArrived} go={go} />
          <StayTable title={translate('Left today')} empty={translate('Nobody left today.')} rows={a.departed} go={go} />
          <div className="muted" style={{ fontSize: 12 }}>{translate('The tariff is the quoted figure for the night before GST (rate plan, meals and extra guests); the bill is made at check-out.')}</div>
        </div>
      )}</Loaded>
    </div>
  );
}

function StayTable({ title, empty, rows, go }: { title: string; empty: string; rows: AuditRow[]; go: DeskProps['go'] }) {
  const dash = (v: unknown) => (v === null || v === undefined || v === '' ? '—' : String(v));
  return (
    <Card title={`${title} · ${rows.length}`}>
      {rows.length === 0 ? <div className="muted">{empty}</div> : (
        <div style={{ overflowX: 'auto' }}>
          <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
            <thead><tr>{[translate('Room'), translate('Guest'), translate('Phone'), translate('Check-in'), translate('Check-out'), translate('Guests'), translate('A night')]
              .map((h) => <th key={h} style={{ textAlign: 'left' }}>{h}</th>)}</tr></thead>
            <tbody>
              {rows.map((r) => (
                <tr key={r.id} style={{ cursor: 'pointer' }} tabIndex={0} onClick={() => go({ name: 'rooms', id: r.id })}
                  onKeyDown={(e) => { if (e.key === 'Enter') go({ name: 'rooms', id: r.id }); }}>
                  <td>{r.roomNumber}{r.beds > 1 ? ` (${bedsText(r.beds)})` : ''}</td>
                  <td>{[r.customerName || '—', mealWord(r.mealPlan)].filter(Boolean).join(' · ')}</td>
                  <td>{dash(r.customerPhone)}</td><td>{dayText(r.checkInOn)}</td><td>{dayText(r.checkOutOn)}</td><td>{dash(r.guests)}</td>
                  <td>{typeof r.nightPaise === 'number' ? formatMoney(r.nightPaise) : '—'}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </Card>
  );
}
