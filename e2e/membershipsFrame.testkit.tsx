// A plain frame for the membership desk's end-to-end test: a rail with the counter's own desk jobs
// of a gym ("Members", "Renewals due", "Fees due") and the open desk beside it.
import type { ReactNode } from 'react';
import { DESK_JOBS } from '../web/counter/config';
import type { Go } from '../web/shell/frame/route';

const JOBS = ['members', 'renewalsDue', 'feesDue'] as const;

export default function MembershipsFrame({ go, desk, onSignOut }: { go: Go; desk: ReactNode | null; onSignOut: () => void }) {
  return (
    <div className="counter">
      <nav className="counter-rail" aria-label="Counter">
        {JOBS.map((k) => <button key={k} type="button" className="btn" data-desk={k} onClick={() => go(DESK_JOBS[k]!.route(['gym']))}>{DESK_JOBS[k]!.label}</button>)}
        <button type="button" className="btn" onClick={onSignOut}>Sign out</button>
      </nav>
      <main className="counter-stage">
        {desk ? <><div className="desk-bar"><button type="button" className="btn" onClick={() => go({ name: 'counter' })}>Back to counter</button></div>{desk}</> : <div className="empty">Counter</div>}
      </main>
    </div>
  );
}
