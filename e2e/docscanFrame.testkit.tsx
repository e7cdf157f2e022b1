// A plain frame for the scanning end-to-end test: the scan screen itself, with the route it hands
// to the purchase and expense forms kept on the window, the supplier match the purchase form uses,
// and the purchase form opened on a handed-over bill.
import { useState } from 'react';
import type { Go } from '../web/shell/frame/route';
import { DocScan } from '../web/assistant/docscan/DocScan';
import { NewPurchaseBill } from '../web/purchases/editor/NewPurchaseBill';
import { findSupplier, scanHeader, type ScanDraft, type SupplierContact } from '../web/assistant/scan/draft';
import { scanDraftOf } from '../web/assistant/scan/handover';

declare global {
  interface Window {
    handedOver?: unknown;
    supplierOf?: (contacts: SupplierContact[], route: { scanV2?: unknown; draft?: unknown }) => { id: string; by: string } | null;
  }
}
window.supplierOf = (contacts, route) => {
  const d = scanDraftOf(route) as ScanDraft | null;
  const head = d ? scanHeader(d) : null;
  const m = head ? findSupplier(contacts, { name: head.supplierName, gstin: head.supplierGstin }) : null;
  return m ? { id: m.contact.id, by: m.by } : null;
};

export default function DocScanFrame({ onSignOut }: { go: Go; onSignOut: () => void }) {
  const [open, setOpen] = useState(false);
  const [bill, setBill] = useState<{ scanV2?: unknown; draft?: unknown } | null>(null);
  return (
    <div className="counter">
      <nav className="counter-rail" aria-label="Counter">
        <button type="button" className="btn" onClick={() => setOpen(true)}>Scan</button>
        <button type="button" className="btn" onClick={onSignOut}>Sign out</button>
      </nav>
      <main className="counter-stage">
        {bill ? <NewPurchaseBill go={() => setBill(null)} scanV2={bill.scanV2} draft={bill.draft} />
          : open ? <DocScan go={(r) => { window.handedOver = r; if (r.name === 'newPurchaseBill') setBill(r); }} /> : <div className="empty">Counter</div>}
      </main>
    </div>
  );
}
