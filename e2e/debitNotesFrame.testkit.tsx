// A plain frame for the debit-note end-to-end test: a rail that opens the bill the test names (its
// id left in the page's storage by the test) and the open desk below it.
import type { ReactNode } from 'react';
import type { Go } from '../web/shell/frame/route';

export default function DebitNotesFrame({ go, desk, onSignOut }: { go: Go; desk: ReactNode | null; onSignOut: () => void }) {
  return (
    <div className="counter">
      <nav className="counter-rail" aria-label="Counter">
        <button type="button" className="btn" onClick={() => go({ name: 'invoice', id: window.localStorage.getItem('e2e-bill') ?? '' })}>Open the bill</button>
        <button type="button" className="btn" onClick={onSignOut}>Sign out</button>
      </nav>
      <main className="counter-stage">{desk ?? <div className="empty">Counter</div>}</main>
    </div>
  );
}
