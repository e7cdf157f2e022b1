// A plain frame for the collections end-to-end test: a rail that opens the collection desk, and
// the TDS / TCS tab shown on its own as the financial statements desk hosts it.
import { useState, type ReactNode } from 'react';
import type { Go } from '../web/shell/frame/route';
import { TaxAtSourcePanel } from '../web/money/tds/TaxAtSourcePanel';

export default function CollectionFrame({ go, desk, onSignOut }: { go: Go; desk: ReactNode | null; onSignOut: () => void }) {
  const [tax, setTax] = useState(false);
  return (
    <div className="counter">
      <nav className="counter-rail" aria-label="Counter">
        <button type="button" className="btn" onClick={() => { setTax(false); go({ name: 'collection' }); }}>Collection</button>
        <button type="button" className="btn" onClick={() => { go({ name: 'counter' }); setTax(true); }}>Tax at source</button>
        <button type="button" className="btn" onClick={onSignOut}>Sign out</button>
      </nav>
      <main className="counter-stage">
        {tax ? <div className="page" style={{ padding: '20px 24px', minWidth: 0 }}><TaxAtSourcePanel onSignedOut={onSignOut} /></div>
          : desk ?? <div className="empty">Counter</div>}
      </main>
    </div>
  );
}
