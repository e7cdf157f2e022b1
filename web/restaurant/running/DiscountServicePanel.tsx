// The table's discount and service charge. The discount comes off before GST and always needs a
// reason; staff are held to the shop's limit, the owner and admins are not.
import { useState } from 'react';
import { markText, translate, translateWith } from '../../i18n/translate';
import { Modal } from '../../shell/kit/Modal';
import { rupeesText } from '../../shell/format';
import type { RestaurantChange, RestaurantOrder } from '../orders';
import { discountLimitCheck, parsePercentOrZero, parseRupeesOrZero, plainPercent } from '../bill';

export const SERVICE_CHARGE_STEPS: readonly number[] = [0, 250, 500, 750, 1000, 1250, 1500];
export const TYPE_PLAIN_NUMBERS = markText('Type the discount as plain numbers.');

const percentField = (bps: number) => (bps > 0 ? plainPercent(bps) : '');

export function DiscountServicePanel({ order, menuPaise, limitBps, mayExceed, busy, error, onSave, onClose }: {
  order: RestaurantOrder;
  /** The menu value of the dishes not cancelled. */
  menuPaise: number;
  limitBps: number | null;
  mayExceed: boolean;
  busy: boolean;
  error: string | null;
  onSave: (change: RestaurantChange) => void;
  onClose: () => void;
}) {
  const [charge, setCharge] = useState(order.serviceChargeBps);
  const [other, setOther] = useState(SERVICE_CHARGE_STEPS.includes(order.serviceChargeBps) ? '' : percentField(order.serviceChargeBps));
  const [pct, setPct] = useState(percentField(order.discountBps));
  const [rupees, setRupees] = useState(order.discountPaise > 0 ? rupeesText(order.discountPaise) : '');
  const [reason, setReason] = useState(order.discountReason ?? '');
  const [problem, setProblem] = useState<string | null>(null);

  function typedOther(text: string) {
    setOther(text);
    const bps = parsePercentOrZero(text);
    if (text.trim() !== '' && bps !== null) setCharge(bps);
  }

  function save() {
    const discountBps = parsePercentOrZero(pct);
    const discountPaise = parseRupeesOrZero(rupees);
    if (discountBps === null || discountPaise === null) { setProblem(translate(TYPE_PLAIN_NUMBERS)); return; }
    const stop = discountLimitCheck({ menuPaise, discountBps, discountPaise, reason, limitBps, mayExceed });
    if (stop) { setProblem(stop); return; }
    setProblem(null);
    const given = discountBps > 0 || discountPaise > 0;
    onSave({ orders: [{ id: order.id, serviceChargeBps: charge, discountBps, discountPaise, discountReason: given ? reason.trim() : null }] });
  }

  return (
    <Modal title={translate('Discount & service charge')} onClose={onClose} wide>
      <div className="field">
        <span className="field-label">{translate('Service charge')}</span>
        <div className="ro-chips">
          {SERVICE_CHARGE_STEPS.map((s) => (
            <button key={s} type="button" className={`ro-chip${charge === s && other === '' ? ' on' : ''}`} aria-pressed={charge === s && other === ''}
              onClick={() => { setCharge(s); setOther(''); }}>
              {s === 0 ? translate('None') : `${plainPercent(s)}%`}
            </button>
          ))}
          <input className="input ro-other" inputMode="decimal" value={other} placeholder={translate('Other %')}
            aria-label={translate('Other service charge %')} onChange={(e) => typedOther(e.target.value)} />
        </div>
      </div>
      <div className="grid-2">
        <div className="field">
          <label htmlFor="ro-disc-pct">{translate('Discount %')}</label>
          <input id="ro-disc-pct" className="input" inputMode="decimal" value={pct} onChange={(e) => setPct(e.target.value)} />
        </div>
        <div className="field">
          <label htmlFor="ro-disc-rs">{translate('Discount ₹')}</label>
          <input id="ro-disc-rs" className="input" inputMode="decimal" value={rupees} onChange={(e) => setRupees(e.target.value)} />
        </div>
      </div>
      <div className="field">
        <label htmlFor="ro-disc-why">{translate('Why is the discount given?')}</label>
        <input id="ro-disc-why" className="input" value={reason} maxLength={120} onChange={(e) => setReason(e.target.value)} />
      </div>
      <p className="muted">
        {translate('The discount comes off before GST; the service charge is added as its own line on the bill. A discount always needs its reason.')}
        {limitBps !== null && ` ${translateWith('Staff may discount up to {0}%; more needs the owner or an admin.', plainPercent(limitBps))}`}
      </p>
      {(problem || error) && <div className="error" role="alert">{problem ?? error}</div>}
      <div className="row ro-panel-buttons">
        <button type="button" className="btn primary" disabled={busy} onClick={save}>{translate('Save')}</button>
        <button type="button" className="btn" onClick={onClose}>{translate('Back')}</button>
      </div>
    </Modal>
  );
}
