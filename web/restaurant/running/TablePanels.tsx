// Moving the whole order to a free table, and merging it into another open order.
import { translate } from '../../i18n/translate';
import { Modal } from '../../shell/kit/Modal';
import type { RestaurantArea, RestaurantOrder, RestaurantTable } from '../orders';
import { sortTables, tableLabel } from '../floor/floorRules';
import { isOpenOrder } from './changes';

export function MoveTablePanel({ tables, areas, orders, busy, error, onMove, onClose }: {
  tables: readonly RestaurantTable[];
  areas: readonly RestaurantArea[];
  orders: readonly RestaurantOrder[];
  busy: boolean;
  error: string | null;
  onMove: (tableId: string) => void;
  onClose: () => void;
}) {
  const taken = new Set(orders.filter((o) => isOpenOrder(o) && o.orderType === 'DINE_IN' && o.tableId).map((o) => o.tableId));
  const free = sortTables(tables.filter((t) => !taken.has(t.id)), areas);
  return (
    <Modal title={translate('Move to table')} onClose={onClose}>
      <div className="ro-choices">
        {free.map((t) => (
          <button key={t.id} type="button" className="btn" disabled={busy} onClick={() => onMove(t.id)}>{tableLabel(t, areas)}</button>
        ))}
      </div>
      {error && <div className="error" role="alert">{error}</div>}
    </Modal>
  );
}

export function MergePanel({ order, orders, whereOf, busy, error, onMerge, onClose }: {
  order: RestaurantOrder;
  orders: readonly RestaurantOrder[];
  whereOf: (o: RestaurantOrder) => string;
  busy: boolean;
  error: string | null;
  onMerge: (target: RestaurantOrder) => void;
  onClose: () => void;
}) {
  const others = orders.filter((o) => o.id !== order.id && isOpenOrder(o));
  return (
    <Modal title={translate('Merge this order into…')} onClose={onClose}>
      <p className="muted">{translate('Every dish moves to the order you pick; this one closes.')}</p>
      <div className="ro-choices">
        {others.map((o) => (
          <button key={o.id} type="button" className="btn" disabled={busy} onClick={() => onMerge(o)}>{whereOf(o)}</button>
        ))}
      </div>
      {error && <div className="error" role="alert">{error}</div>}
    </Modal>
  );
}
