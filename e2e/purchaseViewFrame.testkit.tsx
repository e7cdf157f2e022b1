// A plain frame for the purchase bill view and list end-to-end test: a rail that opens the list
// of purchase bills, and the open desk below it.
import type { ReactNode } from 'react';
import type { Go } from '../web/shell/frame/route';

export default function PurchaseViewFrame({ go, desk, onSignOut }: { go: Go; desk: ReactNode | null; onSignOut: () => void }) {
  return (
    <div className="counter">
      <nav className="counter-rail" aria-label="Counter">
        <button type="button" className="btn" onClick={() => go({ name: 'purchases' })}>Purchases</button>
        <button type="button" className="btn" onClick={onSignOut}>Sign out</button>
      </nav>
      <main className="counter-stage">{desk ?? <div className="empty">Counter</div>}</main>
    </div>
  );
}
