// A plain frame for the supplier-return end-to-end test: a rail that opens the supplier debit notes
// and the suppliers, and the open desk below it.
import type { ReactNode } from 'react';
import type { Go } from '../web/shell/frame/route';

export default function SupplierReturnsFrame({ go, desk, onSignOut }: { go: Go; desk: ReactNode | null; onSignOut: () => void }) {
  return (
    <div className="counter">
      <nav className="counter-rail" aria-label="Counter">
        <button type="button" className="btn" onClick={() => go({ name: 'supplierDebitNote' })}>Supplier returns</button>
        <button type="button" className="btn" onClick={() => go({ name: 'suppliers' })}>Suppliers</button>
        <button type="button" className="btn" onClick={onSignOut}>Sign out</button>
      </nav>
      <main className="counter-stage">{desk ?? <div className="empty">Counter</div>}</main>
    </div>
  );
}
