// A plain frame for the challans' end-to-end test: a rail that opens the challan desk, and the
// open desk under a "Back to counter" bar.
import type { ReactNode } from 'react';
import type { Go } from '../web/shell/routes/route';

export default function ChallansFrame({ go, desk, onSignOut }: { go: Go; desk: ReactNode | null; onSignOut: () => void }) {
  return (
    <div className="counter">
      <nav className="counter-rail" aria-label="Counter">
        <button type="button" className="btn" onClick={() => go({ name: 'challans' })}>Challans</button>
        <button type="button" className="btn" onClick={onSignOut}>Sign out</button>
      </nav>
      <main className="counter-stage">
        {desk ? <><div className="desk-bar"><button type="button" className="btn" onClick={() => go({ name: 'counter' })}>Back to counter</button></div>{desk}</> : <div className="empty">Counter</div>}
      </main>
    </div>
  );
}
