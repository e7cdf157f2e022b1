// Charging the order to a checked-in guest's room: the dishes go on the stay's checkout bill at
// the prices ordered and the order closes without a bill of its own.
import { useEffect, useRef, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { newIdempotencyKey } from '../../cloud/api';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { pullAgain } from '../../cloud/sync/pull';
import { Modal } from '../../shell/kit/Modal';
import type { RestaurantOrder } from '../orders';
import { failureText } from './useRun';

export interface RoomStay {
  id: string;
  roomNumber: string | null;
  customerName: string | null;
  number: string | null;
}

const text = (v: unknown) => (typeof v === 'string' && v.trim() ? v.trim() : null);

export function readStays(raw: unknown): RoomStay[] {
  const items = (raw as { items?: unknown } | null)?.items;
  if (!Array.isArray(items)) return [];
  return items.filter((s) => s && typeof s === 'object' && text((s as { id?: unknown }).id)).map((s) => {
    const r = s as Record<string, unknown>;
    return { id: String(r.id), roomNumber: text(r.roomNumber) ?? (typeof r.roomNumber === 'number' ? String(r.roomNumber) : null), customerName: text(r.customerName), number: text(r.number) };
  });
}

export const stayLabel = (s: RoomStay) =>
  [translateWith('Room {0}', s.roomNumber ?? '—'), s.customerName, s.number].filter(Boolean).join(' · ');

export function ChargeToRoomPanel({ order, onCharged, onClose }: {
  order: RestaurantOrder;
  /** The message to show once the order is on the stay. */
  onCharged: (message: string) => void;
  onClose: () => void;
}) {
  const [stays, setStays] = useState<RoomStay[] | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // One key per stay picked, so a retry after a lost answer charges once.
  const keys = useRef(new Map<string, string>());
  const extras = order.discountBps > 0 || order.discountPaise > 0 || order.serviceChargeBps > 0;

  useEffect(() => {
    let alive = true;
    tradeCalls.listRoomStays({ page: 1, limit: 50, status: 'CHECKED_IN' }).then(
      (raw) => { if (alive) setStays(readStays(raw)); },
      (e) => { if (alive) { setStays([]); setError(failureText(e)); } },
    );
    return () => { alive = false; };
  }, []);

  async function charge(stay: RoomStay) {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      const key = keys.current.get(stay.id) ?? newIdempotencyKey();
      keys.current.set(stay.id, key);
      const reply = (await tradeCalls.chargeRestaurantOrderToRoom(order.serverId || order.id, { stayId: stay.id }, { key })) as { stayNumber?: unknown } | null;
      try { await pullAgain(); } catch { /* the next sync pulls */ }
      onCharged(translateWith('Charged to stay {0}. The dishes are on its checkout bill.', text(reply?.stayNumber) ?? stay.number ?? ''));
    } catch (e) {
      setError(failureText(e));
    } finally {
      setBusy(false);
    }
  }

  return (
    <Modal title={translate('Charge to a room')} onClose={onClose}>
      <p className="muted">{translate('The dishes go on the guest\'s checkout bill at the prices ordered. This order closes; no bill is made now.')}</p>
      {extras && (
        <div className="notice">{translate('This order has a discount or a service charge. A room charge carries the dishes only: take the discount and service charge off, or settle this order as its own bill.')}</div>
      )}
      {stays !== null && stays.length === 0 && !error && <p>{translate('No guest is checked in right now.')}</p>}
      <div className="ro-choices">
        {(stays ?? []).map((s) => (
          <button key={s.id} type="button" className="btn" disabled={busy || extras} onClick={() => void charge(s)}>{stayLabel(s)}</button>
        ))}
      </div>
      {error && <div className="error" role="alert">{error}</div>}
      <div className="row ro-panel-buttons">
        <button type="button" className="btn" onClick={onClose}>{translate('Back')}</button>
      </div>
    </Modal>
  );
}
