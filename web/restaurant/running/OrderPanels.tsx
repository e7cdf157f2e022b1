// The order's own details: covers or the delivery person, and what the kitchen must be told
// about the guest. Each field saves when it loses focus and has changed; the switch at once.
import { useEffect, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { guestFlagText } from '../floor/floorRules';
import type { RestaurantChange, RestaurantOrder } from '../orders';
import { readGuestFlag } from './changes';

type Save = (change: RestaurantChange) => void;

export function OrderDetails({ order, busy, onSave }: { order: RestaurantOrder; busy: boolean; onSave: Save }) {
  const [covers, setCovers] = useState(order.guests == null ? '' : String(order.guests));
  const [person, setPerson] = useState(order.deliveryPerson ?? '');
  useEffect(() => setCovers(order.guests == null ? '' : String(order.guests)), [order.guests]);
  useEffect(() => setPerson(order.deliveryPerson ?? ''), [order.deliveryPerson]);
  if (order.orderType === 'TAKEAWAY') return null;
  if (order.orderType === 'DINE_IN') {
    const save = () => {
      const guests = covers === '' ? null : Number(covers);
      if (guests !== order.guests) onSave({ orders: [{ id: order.id, guests }] });
    };
    return (
      <label className="ro-inline ro-detail">
        <span className="muted">{translate('Covers')}</span>
        <input className="input ro-covers" inputMode="numeric" value={covers} disabled={busy} maxLength={3}
          onChange={(e) => setCovers(e.target.value.replace(/\D/g, '').slice(0, 3))} onBlur={save} />
      </label>
    );
  }
  const save = () => {
    const v = person.trim() || null;
    if (v !== (order.deliveryPerson ?? null)) onSave({ orders: [{ id: order.id, deliveryPerson: v }] });
  };
  return (
    <label className="ro-inline ro-detail">
      <span className="muted">{translate('Delivery person')}</span>
      <input className="input" value={person} maxLength={60} disabled={busy} onChange={(e) => setPerson(e.target.value)} onBlur={save} />
    </label>
  );
}

export function TellTheKitchen({ order, busy, onSave }: { order: RestaurantOrder; busy: boolean; onSave: Save }) {
  const stored = readGuestFlag(order.guestFlag);
  const [allergy, setAllergy] = useState(stored.allergy);
  useEffect(() => setAllergy(readGuestFlag(order.guestFlag).allergy), [order.guestFlag]);
  const flagOf = (jain: boolean, text: string) => guestFlagText({ tradeFields: { foodPref: jain ? 'jain' : null, allergy: text } }) || null;
  const save = (jain: boolean, text: string) => {
    const flag = flagOf(jain, text);
    if (flag !== (order.guestFlag ?? null)) onSave({ orders: [{ id: order.id, guestFlag: flag }] });
  };
  return (
    <div className="ro-kitchen-tell">
      <strong>{translate('Tell the kitchen')}</strong>
      <label className="ro-inline">
        <input type="checkbox" role="switch" checked={stored.jain} disabled={busy} onChange={(e) => save(e.target.checked, allergy)} />
        <span>{translate('Jain guest')}</span>
      </label>
      <input className="input" value={allergy} maxLength={50} disabled={busy} placeholder={translate('Allergy (e.g. peanuts)')}
        aria-label={translate('Allergy (e.g. peanuts)')} onChange={(e) => setAllergy(e.target.value)} onBlur={() => save(stored.jain, allergy)} />
      {order.guestFlag && <span className="muted">{translateWith('Printed on every KOT: {0}', order.guestFlag)}</span>}
    </div>
  );
}
