// A plain frame for desks no counter screen of the demo shop links: a rail with a button per desk
// and sign out, and the open desk under a "Back to counter" bar.
import type { ReactNode } from 'react';
import type { Go, Route } from '../web/shell/frame/route';

/** Each button opens its desk's route; a route that needs more than its name gets it from routeOf. */
export function deskFrame(desks: ReadonlyArray<readonly [label: string, route: string]>, routeOf: (name: string) => Route = (name) => ({ name })) {
  return function DeskFrame({ go, desk, onSignOut }: { go: Go; desk: ReactNode | null; onSignOut: () => void }) {
    return (
      <div className="counter">
        <nav className="counter-rail" aria-label="Counter">
          {desks.map(([label, name]) => <button key={name} type="button" className="btn" data-desk={name} onClick={() => go(routeOf(name))}>{label}</button>)}
          <button type="button" className="btn" onClick={onSignOut}>Sign out</button>
        </nav>
        <main className="counter-stage">
          {desk ? <><div className="desk-bar"><button type="button" className="btn" onClick={() => go({ name: 'counter' })}>Back to counter</button></div>{desk}</> : <div className="empty">Counter</div>}
        </main>
      </div>
    );
  };
}
