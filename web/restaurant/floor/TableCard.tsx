// One table of the floor as a button: its order's minutes and alerts, or free with its seats and
// a booking held for it.
import { formatTime } from '../../shell/format';
import { translate, translateWith } from '../../i18n/translate';
import type { TableCard } from './floorView';

export function TableCardButton({ card, disabled, onOpen }: { card: TableCard; disabled: boolean; onOpen: () => void }) {
  if (card.kind === 'free') {
    const b = card.booking;
    return (
      <button type="button" className="floor-card free" disabled={disabled} onClick={onOpen}>
        <span className="floor-card-name">{card.table.name}</span>
        <span className="muted">{translateWith('Free · {0} seats', card.table.seats ?? 0)}</span>
        {b && <span className="floor-card-booked">{translateWith('Reserved {0} · {1}', formatTime(b.reservedFor), b.guestName ?? '')}</span>}
      </button>
    );
  }
  const lateOpen = card.late && card.order.status === 'OPEN';
  return (
    <button type="button" disabled={disabled} onClick={onOpen}
      className={`floor-card busy${card.late ? ' late' : ''}${card.billPrinted ? ' printed' : ''}`}>
      <span className="floor-card-name">{card.table.name}</span>
      <span>{card.billPrinted ? translate('Bill printed') : translateWith('{0} min', card.minutes)}</span>
      {lateOpen && <span className="floor-card-late">{translateWith('Open {0} min', card.minutes)}</span>}
      {card.askedForBill && <span className="floor-card-ask">{translate('Asked for the bill')}</span>}
      {card.pending > 0 && <span className="floor-card-qr">{translateWith('{0} QR waiting', card.pending)}</span>}
      {card.ready > 0 && <span className="floor-card-ready">{translateWith('{0} ready', card.ready)}</span>}
      {card.orders > 1 && <span className="muted">{translateWith('{0} orders', card.orders)}</span>}
    </button>
  );
}
