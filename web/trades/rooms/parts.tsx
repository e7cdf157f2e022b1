// What the rooms screens share: the day picker, the status pill, dates shown at noon India time,
// the rooms and services loads, and the small types of the cloud's replies.
import { markText, translate } from '../../i18n/translate';
import { dateText, istDay } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';
import type { StayStatus } from '../rules/stays';
import { STATUS_PILLS, shiftDay, type Room } from './roomRules';

export interface DeskProps { go: (r: Route) => void; onSignedOut?: () => void }
export interface ServiceItem { id: string; name: string; sellingPricePaise?: number | null; sacCode?: string | null }
export interface RoomsBusiness { tradeName?: string | null; legalName?: string | null; roomsCount?: number | null }

export const FAILED = markText('That did not work');
export const failText = (e: unknown) => (e instanceof Error && e.message ? e.message : translate(FAILED));
export const today = () => istDay();
/** A YYYY-MM-DD day as the date formatter shows it, read at noon India time. */
export const dayText = (day: string | null | undefined) => (day ? dateText(Date.parse(`${day.slice(0, 10)}T12:00:00+05:30`)) : '—');

export async function loadRooms(): Promise<Room[]> {
  return itemsOf<Room>(await tradeCalls.listRooms());
}
export async function loadServices(): Promise<ServiceItem[]> {
  return itemsOf<ServiceItem>(await tradeCalls.listRoomServices({ page: 1, limit: 100, isActive: true }));
}

export function StayPill({ status }: { status: string }) {
  const p = STATUS_PILLS[status as StayStatus] ?? { word: status, tone: 'neutral' };
  return <span className={`pill ${p.tone}`}>{translate(p.word)}</span>;
}

export function DayPicker({ day, onDay }: { day: string; onDay: (d: string) => void }) {
  const now = today();
  return (
    <div className="row rooms-daypicker" style={{ gap: 6, alignItems: 'center', flexWrap: 'wrap' }}>
      <button type="button" className="btn" aria-label={translate('Previous day')} onClick={() => onDay(shiftDay(day, -1))}>‹</button>
      <input type="date" aria-label={translate('Day')} value={day} style={{ width: 'auto', maxWidth: 180 }} onChange={(e) => { if (e.target.value) onDay(e.target.value); }} />
      <button type="button" className="btn" aria-label={translate('Next day')} onClick={() => onDay(shiftDay(day, 1))}>›</button>
      <button type="button" className="btn" disabled={day === now} onClick={() => onDay(now)}>{translate('Today')}</button>
    </div>
  );
}
