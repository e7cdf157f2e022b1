// A plain frame for an end-to-end test of one desk that no counter screen links: a rail button
// that opens the desk, and the open desk under a "Back to counter" bar.
import type { ReactNode } from 'react';
import type { Go, Route } from '../web/shell/routes/route';

export function deskFrame(route: Route, label: string) {
  return function DeskFrame({ go, desk, onSignOut }: { go: Go; desk: ReactNode | null; onSignOut: () => void }) {
    return (
      <div className="counter">
        <nav className="counter-rail" aria-label="Counter">
          <button type="button" className="btn" onClick={() => go(route)}>{label}</button>
          <button type="button" className="btn" onClick={onSignOut}>Sign out</button>
        </nav>
        <main className="counter-stage">
          {desk ? <><div className="desk-bar"><button type="button" className="btn" onClick={() => go({ name: 'counter' })}>Back to counter</button></div>{desk}</> : <div className="empty">Counter</div>}
        </main>
      </div>
    );
  };
}
