// A plain frame for the Tally and commission end-to-end test: a rail that shows the Tally card on
// its own (as the financial statements desk would as a tab) or opens the commission desk's route.
import { useState, type ReactNode } from 'react';
import type { Go } from '../web/shell/frame/route';
import { TallyExport } from '../web/money/tally/TallyExport';

export default function TallyFrame({ go, desk, onSignOut }: { go: Go; desk: ReactNode | null; onSignOut: () => void }) {
  const [tally, setTally] = useState(false);
  const shown = tally && !desk ? <div className="desk"><TallyExport /></div> : desk;
  return (
    <div className="counter">
      <nav className="counter-rail" aria-label="Counter">
        <button type="button" className="btn" onClick={() => { go({ name: 'counter' }); setTally(true); }}>Tally</button>
        <button type="button" className="btn" onClick={() => { setTally(false); go({ name: 'commission' }); }}>Commission</button>
        <button type="button" className="btn" onClick={onSignOut}>Sign out</button>
      </nav>
      <main className="counter-stage">{shown ?? <div className="empty">Counter</div>}</main>
    </div>
  );
}
