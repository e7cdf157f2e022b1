// The strip at the top of the tables, running-order and kitchen screens: offline, how many
// changes wait to be sent, and what the cloud would not take until someone presses OK.
import { useEffect, useState } from 'react';
import { plural, translate } from '../../i18n/translate';
import { translateRefusal, type RestaurantOrder } from '../orders';
import { waitingChanges } from './batch';
import { clearRestaurantRefusals, type KeptRefusal, onRestaurantRefusals, restaurantRefusals } from './refusals';

const SHOWN_REFUSALS = 5;

export function RestaurantChangeBanner({ online, orders }: { online: boolean; orders: readonly RestaurantOrder[] }) {
  const [refusals, setRefusals] = useState<KeptRefusal[]>([]);
  const [version, setVersion] = useState(0);
  useEffect(() => onRestaurantRefusals(() => setVersion((v) => v + 1)), []);
  useEffect(() => {
    let live = true;
    restaurantRefusals().then((r) => { if (live) setRefusals(r); }, () => undefined);
    return () => { live = false; };
  }, [orders, version]);
  const waiting = waitingChanges(orders);
  if (online && waiting === 0 && refusals.length === 0) return null;
  return (
    <div className="restaurant-changes">
      {!online && (
        <div className="notice" role="status">
          {translate('You are offline. Orders are saved on this computer and sent to the kitchen screen and the other devices when you connect.')}
        </div>
      )}
      {waiting > 0 && (
        <div className="notice" role="status">
          {plural('{0} change waiting to be sent.', '{0} changes waiting to be sent.', waiting)}
        </div>
      )}
      {refusals.length > 0 && (
        <div className="notice" role="alert">
          <div>{translate('These were not accepted:')}</div>
          <ul>
            {refusals.slice(0, SHOWN_REFUSALS).map((r, i) => <li key={`${r.at}-${i}`}>{translateRefusal(r.reason)}</li>)}
          </ul>
          <button type="button" className="btn small" onClick={() => { void clearRestaurantRefusals(); }}>{translate('OK')}</button>
        </div>
      )}
    </div>
  );
}
