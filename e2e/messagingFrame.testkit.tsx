// A plain frame for the messaging end-to-end test: a rail that opens the customers and the payment
// reminders screens; the party page and the bill open from there as the app opens them.
import type { ReactNode } from 'react';
import type { Go } from '../web/shell/frame/route';

export default function MessagingFrame({ go, desk, onSignOut }: { go: Go; desk: ReactNode | null; onSignOut: () => void }) {
  return (
    <div className="counter">
      <nav className="counter-rail" aria-label="Counter">
        <button type="button" className="btn" onClick={() => go({ name: 'customers' })}>Customers</button>
        <button type="button" className="btn" onClick={() => go({ name: 'reminders' })}>Reminders</button>
        <button type="button" className="btn" onClick={onSignOut}>Sign out</button>
      </nav>
      <main className="counter-stage">{desk ?? <div className="empty">Counter</div>}</main>
    </div>
  );
}
