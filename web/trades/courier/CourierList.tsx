// The parcels: filters, search, one row per parcel, and ticks that bill one sender's parcels together.
import { useRef, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { newIdempotencyKey } from '../../cloud/ids';
import { formatMoney } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { useLoad } from '../../shell/state/useLoad';
import { kgText } from '../desk/amounts';
import { TicketList, useSettledText } from '../tickets/TicketList';
import { failureText } from '../tickets/ticketRules';
import { billConsignments, listConsignments } from './api';
import { canTick, PARCEL_FILTERS, statusPill, statusWord, type ParcelFilter, type ParcelRow } from './courierRules';

export function CourierList({ open, go }: { open: (r: Partial<Route>) => void; go: (r: Route) => void }) {
  const [filter, setFilter] = useState<ParcelFilter>('open');
  const [search, setSearch] = useState('');
  const [ticked, setTicked] = useState<ReadonlySet<string>>(new Set());
  const [tick, setTick] = useState(0);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const billKey = useRef(newIdempotencyKey());
  const asked = useSettledText(search);
  const load = useLoad(() => listConsignments(filter, asked), [filter, asked, tick]);

  const pick = (id: string, on: boolean) => {
    const s = new Set(ticked);
    if (on) s.add(id); else s.delete(id);
    setTicked(s);
  };
  const makeBill = async () => {
    if (busy || ticked.size === 0) return;
    setBusy(true);
    setError(null);
    try {
      const invoiceId = await billConsignments([...ticked], billKey.current);
      billKey.current = newIdempotencyKey();
      setTicked(new Set());
      go({ name: 'invoice', id: invoiceId });
    } catch (e) {
      setError(failureText(e));
    } finally {
      setBusy(false);
      setTick((t) => t + 1);
    }
  };
  const tickBox = (r: ParcelRow) => (canTick(r) ? (
    <input type="checkbox" aria-label={translateWith('Pick {0}', r.number)} checked={ticked.has(r.id)}
      onClick={(e) => e.stopPropagation()} onKeyDown={(e) => e.stopPropagation()} onChange={(e) => pick(r.id, e.target.checked)} />
  ) : null);

  return (
    <>
      <TicketList<ParcelFilter, ParcelRow>
        title={translate('Courier parcels')} intro={translate('Book a parcel, follow it to the door, collect the cash on delivery and bill the sender.')}
        newLabel={translate('+ Book a parcel')} onNew={() => open({ mode: 'new' })} offlineWhat={translate('Courier parcels')}
        filters={PARCEL_FILTERS.map((f) => ({ value: f.value, label: translate(f.word) }))} filter={filter}
        onFilter={(f) => { setFilter(f); setTicked(new Set()); }}
        searchLabel={translate('Search parcels')} searchPlaceholder={translate('AWB, name, phone or pincode')} search={search} onSearch={setSearch}
        load={load} rowKey={(r) => r.id} onOpen={(r) => open({ id: r.id })}
        head={['', translate('AWB'), translate('Date'), translate('To'), translate('Weight'), translate('Freight'), translate('Cash on delivery'), translate('Status')]}
        cells={(r) => [tickBox(r), r.number, r.bookedOn, `${r.consigneeName}${r.consigneePincode ? ` · ${r.consigneePincode}` : ''}`, kgText(r.weightGrams),
          formatMoney(r.freightPaise), r.codPaise > 0 ? formatMoney(r.codPaise) : '',
          <span key="s" className={`pill ${statusPill(r.status)}`}>{translate(statusWord(r.status))}</span>]}
        empty={{
          glyph: '📦', title: translate('No open parcels'),
          body: translate('Book a parcel with its weight and zone: the price comes from your rate chart.'),
          example: translate('e.g. 1.2 kg to Mumbai, cash on delivery Rs 1,500'),
        }}
        nothingHere={translate('No parcels here.')} />
      {(ticked.size > 0 || error) && (
        <div className="tk-desk" style={{ paddingTop: 0 }}>
          {error && <div className="error" role="alert">{error}</div>}
          {ticked.size > 0 && (
            <div className="card tk-card" data-bill-card>
              <div className="muted" style={{ fontSize: 12.5, marginBottom: 10 }}>
                {translate('The parcels must be from one sender. The bill is a draft: you issue it on the next screen.')}</div>
              <button type="button" className="btn primary" disabled={busy} onClick={() => void makeBill()}>
                {translateWith('Make one bill for {0} parcels', ticked.size)}</button>
            </div>
          )}
        </div>
      )}
    </>
  );
}
