// A plain frame for the staff commission end-to-end test: no route of the demo shop shows the panel
// on its own, so the rail's button opens it straight in the frame's desk area.
import { useState, type ReactNode } from 'react';
import type { Go } from '../web/shell/frame/route';
import { StaffCommission } from '../web/trades/staff';
import { deskFrame } from './deskFrame.testkit';

const PANEL = 'staffCommission';
const Rail = deskFrame([['Staff commission', PANEL]]);

export default function StaffFrame({ go, desk, onSignOut }: { go: Go; desk: ReactNode | null; onSignOut: () => void }) {
  const [open, setOpen] = useState(false);
  const goHere: Go = (r) => {
    if (r.name === PANEL) { setOpen(true); return; }
    setOpen(false);
    go(r);
  };
  return <Rail go={goHere} desk={open ? <StaffCommission onSignedOut={onSignOut} /> : desk} onSignOut={onSignOut} />;
}
