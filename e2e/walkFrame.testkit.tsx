// The desk walk's frame: a rail with one button per registered desk, read from the screen
// registrations, so a desk added there is walked too. Routes that open one record take their ids
// from the page's walk settings, which the test puts there before the page loads.
import type { ReactNode } from 'react';
import type { Go, Route } from '../web/shell/routes/route';
import { DESK_TABLE } from '../web/shell/routes/deskTable';
import { MAIN_SCREENS, SCREEN_MODULES } from '../web/shell/routes/screenSources';

declare global { interface Window { deskWalk?: Record<string, Partial<Route>> } }

export const WALKED_DESKS = Object.entries(DESK_TABLE)
  .filter(([, row]) => (row.module ? row.module in SCREEN_MODULES : row.screen in MAIN_SCREENS))
  .map(([name]) => name);

export default function WalkFrame({ go, desk, onSignOut }: { go: Go; desk: ReactNode | null; onSignOut: () => void }) {
  return (
    <div className="counter">
      <nav className="counter-rail" aria-label="Counter" data-desks={WALKED_DESKS.join(' ')}>
        {WALKED_DESKS.map((name) => (
          <button key={name} type="button" className="btn" data-desk={name} onClick={() => go({ name, ...(window.deskWalk?.[name] ?? {}) })}>{name}</button>
        ))}
        <button type="button" className="btn" onClick={onSignOut}>Sign out</button>
      </nav>
      <main className="counter-stage">
        {desk ? <><div className="desk-bar"><button type="button" className="btn" onClick={() => go({ name: 'counter' })}>Back to counter</button></div>{desk}</> : <div className="empty">Counter</div>}
      </main>
    </div>
  );
}
