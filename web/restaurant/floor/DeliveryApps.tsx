// Where a takeaway or delivery order comes from: our own staff or one of the shop's delivery apps.
import { translate } from '../../i18n/translate';
import { registrationWarning } from '../../billing/warnings';
import { getRegistrationType } from '../../trades/tradeStore';
import { deliveryAppName, type DeliveryApp } from './floorRules';

export function OrderFromPicker({ apps, source, appRef, onSource, onRef }: {
  apps: readonly DeliveryApp[]; source: string; appRef: string; onSource: (source: string) => void; onRef: (ref: string) => void;
}) {
  const active = apps.filter((a) => a.isActive !== false);
  if (active.length === 0) return null;
  const fromApp = source !== '' && source !== 'STAFF';
  const notice = fromApp ? registrationWarning({ registrationType: getRegistrationType(), interState: false, viaApp: true, hasGoods: true }) : null;
  return (
    <div className="field" role="group" aria-label={translate('Order from')}>
      <span className="field-label">{translate('Order from')}</span>
      <div className="row" style={{ flexWrap: 'wrap', gap: 6 }}>
        <button type="button" className={`btn${!fromApp ? ' primary' : ''}`} aria-pressed={!fromApp} onClick={() => onSource('STAFF')}>
          {translate('Our own order')}
        </button>
        {active.map((a) => (
          <button key={a.platform} type="button" className={`btn${source === a.platform ? ' primary' : ''}`}
            aria-pressed={source === a.platform} onClick={() => onSource(a.platform)}>
            {deliveryAppName(a.platform, apps)}
          </button>
        ))}
      </div>
      {fromApp && (
        <>
          <label className="field" style={{ marginTop: 8, marginBottom: 4 }}>
            <span className="field-label">{translate('App order number')}</span>
            <input className="input" value={appRef} maxLength={40} onChange={(e) => onRef(e.target.value)} />
          </label>
          <div className="muted" style={{ fontSize: 12 }}>
            {translate('The app pays the GST on this order (section 9(5)). The bill shows the GST but leaves it out of the total.')}
          </div>
          {notice && <div className="notice" role="status" style={{ marginTop: 8, marginBottom: 0 }}>{notice}</div>}
        </>
      )}
    </div>
  );
}

export function DeliveryAppChip({ order, apps }: { order: { source?: string | null; aggregatorOrderRef?: string | null }; apps: readonly DeliveryApp[] }) {
  const source = order.source ?? '';
  if (source === '' || source === 'STAFF' || source === 'QR') return null;
  const ref = order.aggregatorOrderRef?.trim() ?? '';
  return <span className="pill neutral">{[deliveryAppName(source, apps), ref].filter((s) => s !== '').join(' · ')}</span>;
}
