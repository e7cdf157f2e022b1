// The compliance desk: the GST work beyond the monthly returns, one tab at a time. The route's tab
// opens first when the shop sees it.
import { Suspense, useState } from 'react';
import { translate } from '../../i18n/translate';
import { SkeletonRows } from '../../shell/state/Skeleton';
import type { DeskBusiness } from '../../shell/frame/route';
import { getRegistrationType } from '../../trades/tradeStore';
import { useTrade } from '../../trades/useTrade';
import { openingTab, tabLabel, visibleTabs, type ComplianceTabId } from './rules';
import { COMPLIANCE_TABS } from './tabs';
import './compliance.css';

export interface ComplianceDeskProps {
  onSignedOut: () => void;
  business?: DeskBusiness | null;
  tab?: string;
  now?: () => number;
}

export function ComplianceDesk({ onSignedOut, business, tab, now }: ComplianceDeskProps) {
  const trade = useTrade();
  const registration = typeof business?.registrationType === 'string' ? business.registrationType : getRegistrationType();
  const composition = registration === 'composition';
  const shown = visibleTabs(COMPLIANCE_TABS, { composition, tcsTrade: trade.ready && trade.profile.settings.includes('tcsPanel') });
  const [chosen, setChosen] = useState<ComplianceTabId | null>(null);
  const open = chosen && shown.some((t) => t.id === chosen) ? chosen : openingTab(tab, shown);
  const current = shown.find((t) => t.id === open) ?? shown[0];
  const Screen = current?.Screen;
  return (
    <div className="desk gc-desk">
      <h1 className="gc-title">{translate('Due Dates & Filing')}</h1>
      <div className="gc-tabs" role="tablist" aria-label={translate('GST compliance')}>
        {shown.map((t) => (
          <button key={t.id} type="button" role="tab" id={`gc-tab-${t.id}`} aria-selected={t.id === open} aria-controls="gc-panel"
            className={`gc-tab${t.id === open ? ' on' : ''}`} onClick={() => setChosen(t.id)}>{translate(tabLabel(t, composition))}</button>
        ))}
      </div>
      <div id="gc-panel" role="tabpanel" aria-labelledby={`gc-tab-${open}`} className="gc-panel">
        {Screen && (
          <Suspense fallback={<SkeletonRows count={4} />}>
            <Screen key={open} onSignedOut={onSignedOut} composition={composition} now={now} />
          </Suspense>
        )}
      </div>
    </div>
  );
}
