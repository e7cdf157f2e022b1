// A plain frame for the purchase-order end-to-end test: a rail that opens the orders and the open
// desk below it.
import type { ReactNode } from 'react';
import type { Go } from '../web/shell/frame/route';

export default function PurchaseOrdersFrame({ go, desk, onSignOut }: { go: Go; desk: ReactNode | null; onSignOut: () => void }) {
  return (
    <div className="counter">
      <nav className="counter-rail" aria-label="Counter">
        <button type="button" className="btn" onClick={() => go({ name: 'purchaseOrders' })}>Purchase orders</button>
        <button type="button" className="btn" onClick={onSignOut}>Sign out</button>
      </nav>
      <main className="counter-stage">{desk ?? <div className="empty">Counter</div>}</main>
    </div>
  );
}
