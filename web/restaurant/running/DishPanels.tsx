// The panels of one dish: cancel it (with the PIN when the shop asks for one), reduce a dish the
// kitchen already has, or move it to another table.
import { useState } from 'react';
import { markText, translate, translateWith } from '../../i18n/translate';
import { Modal } from '../../shell/kit/Modal';
import { qtyToMillis, type OrderDish, type RestaurantTable, type RestaurantArea } from '../orders';
import { sortTables, tableLabel } from '../floor/floorRules';
import { reducedMillis } from './changes';

export const CANCEL_REASONS: readonly string[] = [
  markText('Guest changed mind'), markText('Wrong order'), markText('Spilled'), markText('Not available'), markText('Took too long'),
];
export const REMOVED_BEFORE_SENDING = markText('Removed before sending');
export const PIN_MIN = 4;

export function CancelDishPanel({ dish, pinRule, busy, error, onCancel, onClose }: {
  dish: OrderDish;
  pinRule: boolean;
  busy: boolean;
  error: string | null;
  onCancel: (reason: string, pin: string | null) => void;
  onClose: () => void;
}) {
  const fresh = dish.status === 'NEW';
  const [reason, setReason] = useState(fresh ? translate(REMOVED_BEFORE_SENDING) : '');
  const [pin, setPin] = useState('');
  const askPin = pinRule && !fresh;
  const ready = !busy && reason.trim() !== '' && (!askPin || pin.length >= PIN_MIN);
  return (
    <Modal title={translateWith('Cancel {0}', dish.name)} onClose={onClose}>
      <div className="field">
        <label htmlFor="ro-cancel-why">{translate('Why is it cancelled?')}</label>
        <input id="ro-cancel-why" className="input" value={reason} maxLength={240} onChange={(e) => setReason(e.target.value)} />
      </div>
      <div className="ro-chips">
        {CANCEL_REASONS.map((r) => (
          <button key={r} type="button" className="ro-chip" onClick={() => setReason(translate(r))}>{translate(r)}</button>
        ))}
      </div>
      {askPin && (
        <div className="field">
          <label htmlFor="ro-cancel-pin">{translate('Your app-lock PIN')}</label>
          <input id="ro-cancel-pin" className="input" type="password" inputMode="numeric" autoComplete="off" value={pin}
            maxLength={12} onChange={(e) => setPin(e.target.value)} />
        </div>
      )}
      {error && <div className="error" role="alert">{error}</div>}
      <div className="row ro-panel-buttons">
        <button type="button" className="btn primary danger" disabled={!ready} onClick={() => onCancel(reason.trim(), askPin ? pin : null)}>
          {translate('Cancel dish')}
        </button>
        <button type="button" className="btn" onClick={onClose}>{translate('Back')}</button>
      </div>
    </Modal>
  );
}

export function ReduceDishPanel({ dish, busy, error, onReduce, onClose }: {
  dish: OrderDish;
  busy: boolean;
  error: string | null;
  onReduce: (quantity: string, reason: string) => void;
  onClose: () => void;
}) {
  const [qty, setQty] = useState('');
  const [reason, setReason] = useState('');
  let current = 0;
  try { current = qtyToMillis(dish.quantity); } catch { /* an unreadable quantity cannot be reduced */ }
  const ok = !busy && reason.trim() !== '' && reducedMillis(qty, current) !== null;
  return (
    <Modal title={translateWith('Reduce {0}', dish.name)} onClose={onClose}>
      <p className="muted">{translateWith('The kitchen already has {0}. Type the new, smaller quantity and say why.', dish.quantity)}</p>
      <div className="field">
        <label htmlFor="ro-reduce-qty">{translate('New quantity')}</label>
        <input id="ro-reduce-qty" className="input" inputMode="decimal" value={qty} onChange={(e) => setQty(e.target.value)} />
      </div>
      <div className="field">
        <label htmlFor="ro-reduce-why">{translate('Why is it reduced?')}</label>
        <input id="ro-reduce-why" className="input" value={reason} maxLength={240} onChange={(e) => setReason(e.target.value)} />
      </div>
      {error && <div className="error" role="alert">{error}</div>}
      <div className="row ro-panel-buttons">
        <button type="button" className="btn primary" disabled={!ok} onClick={() => onReduce(qty.trim(), reason.trim())}>{translate('Reduce the dish')}</button>
        <button type="button" className="btn" onClick={onClose}>{translate('Back')}</button>
      </div>
    </Modal>
  );
}

export function MoveDishPanel({ dish, tables, areas, ownTableId, busy, error, onMove, onClose }: {
  dish: OrderDish;
  tables: readonly RestaurantTable[];
  areas: readonly RestaurantArea[];
  ownTableId: string | null;
  busy: boolean;
  error: string | null;
  onMove: (tableId: string) => void;
  onClose: () => void;
}) {
  const choices = sortTables(tables.filter((t) => t.id !== ownTableId), areas);
  return (
    <Modal title={translateWith('Move {0} to table', dish.name)} onClose={onClose}>
      <div className="ro-choices">
        {choices.map((t) => (
          <button key={t.id} type="button" className="btn" disabled={busy} onClick={() => onMove(t.id)}>{tableLabel(t, areas)}</button>
        ))}
      </div>
      {error && <div className="error" role="alert">{error}</div>}
    </Modal>
  );
}
