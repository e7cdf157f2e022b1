// A plain frame for the GST portal tabs' end-to-end test: a rail with a button per tab and the
// chosen tab under it, as the compliance desk will host them.
import { useState } from 'react';
import { ImsTab } from '../web/gst/ims/ImsTab';
import { ReverseChargeTab } from '../web/gst/rcm/ReverseChargeTab';
import { PortalFilingTab } from '../web/gst/filing/PortalFilingTab';

const TABS = [['ims', 'Supplier bills (IMS)'], ['rcm', 'Reverse charge'], ['file', 'File GSTR-1']] as const;
type Tab = (typeof TABS)[number][0];

export default function GstPortalFrame({ onSignOut }: { onSignOut: () => void }) {
  const [tab, setTab] = useState<Tab | null>(null);
  return (
    <div className="counter">
      <nav className="counter-rail" aria-label="Counter">
        {TABS.map(([id, label]) => <button key={id} type="button" className="btn" data-tab={id} onClick={() => setTab(id)}>{label}</button>)}
        <button type="button" className="btn" onClick={onSignOut}>Sign out</button>
      </nav>
      <main className="counter-stage">
        {tab === null ? <div className="empty">Counter</div> : (
          <div className="desk gst-portal-desk" style={{ padding: '20px 24px', maxWidth: 1000 }}>
            <h2 style={{ marginTop: 0 }}>{TABS.find(([id]) => id === tab)?.[1]}</h2>
            {tab === 'ims' && <ImsTab onSignedOut={onSignOut} />}
            {tab === 'rcm' && <ReverseChargeTab onSignedOut={onSignOut} />}
            {tab === 'file' && <PortalFilingTab onSignedOut={onSignOut} />}
          </div>
        )}
      </main>
    </div>
  );
}
