// Takeaway and delivery: the form that starts such an order, and the queue of those still open.
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import type { Route } from '../../shell/frame/route';
import type { RestaurantOrder } from '../orders';
import { orderWhere } from '../tickets';
import { DeliveryAppChip, OrderFromPicker } from './DeliveryApps';
import { canStartQueueOrder, minutesSince, type DeliveryApp, type QueueForm } from './floorRules';
import { makeOrder, queueOrderFields } from './startOrder';

const blankForm = (kind: QueueForm['kind']): QueueForm => ({ kind, name: '', phone: '', address: '', person: '', source: 'STAFF', appRef: '' });

export function QueueDesk({ go, orders, apps, now, onError }: {
  go: (r: Route) => void; orders: readonly RestaurantOrder[]; apps: readonly DeliveryApp[] | null;
  now: number; onError: (message: string | null) => void;
}) {
  const [form, setForm] = useState<QueueForm | null>(null);
  const [busy, setBusy] = useState(false);
  const formRef = useRef<HTMLFormElement | null>(null);
  // The form opens under the floor: on a short window it would open out of sight.
  useEffect(() => { formRef.current?.scrollIntoView?.({ block: 'nearest' }); }, [form?.kind]);
  const queue = orders.filter((o) => o.orderType !== 'DINE_IN')
    .sort((a, b) => String(a.openedAt ?? '').localeCompare(String(b.openedAt ?? '')));
  const set = (patch: Partial<QueueForm>) => setForm((f) => (f ? { ...f, ...patch } : f));
  const fromApp = form !== null && form.source !== '' && form.source !== 'STAFF';
  const canStart = form !== null && !busy && canStartQueueOrder(form);

  async function start(e: FormEvent) {
    e.preventDefault();
    if (!form || !canStart) return;
    setBusy(true);
    onError(null);
    try {
      const id = await makeOrder(await queueOrderFields(form));
      setForm(null);
      go({ name: 'runningOrder', id });
    } catch (err) {
      onError(err instanceof Error ? err.message : translate('Could not do that. Try again.'));
    } finally {
      setBusy(false);
    }
  }

  return (
    <section className="floor-queue" aria-label={translate('Takeaway & delivery')}>
      <div className="row" style={{ flexWrap: 'wrap', gap: 8 }}>
        <h2 style={{ fontSize: 16, fontWeight: 600, margin: 0 }}>{translate('Takeaway & delivery')}</h2>
        <span className="grow" />
        <button type="button" className="btn" onClick={() => setForm(blankForm('TAKEAWAY'))}>{translate('New takeaway')}</button>
        <button type="button" className="btn" onClick={() => setForm(blankForm('DELIVERY'))}>{translate('New delivery')}</button>
      </div>

      {form && (
        <form ref={formRef} className="card floor-panel" onSubmit={(e) => { void start(e); }}
          onKeyDown={(e) => { if (e.key === 'Escape') { e.preventDefault(); setForm(null); } }}
          aria-label={form.kind === 'DELIVERY' ? translate('New delivery') : translate('New takeaway')}>
          <div className="floor-form">
            <label className="field">
              <span className="field-label">{translate('Customer name')}</span>
              <input className="input" value={form.name} autoFocus onChange={(e) => set({ name: e.target.value })} />
            </label>
            <label className="field">
              <span className="field-label">{translate('Phone')}</span>
              <input className="input" type="tel" value={form.phone} onChange={(e) => set({ phone: e.target.value })}
                placeholder={form.kind === 'DELIVERY' ? translate('Phone') : translate('Phone (if you like)')} />
            </label>
            {form.kind === 'DELIVERY' && !fromApp && (
              <label className="field">
                <span className="field-label">{translate('Delivery address')}</span>
                <input className="input" value={form.address} onChange={(e) => set({ address: e.target.value })} />
              </label>
            )}
            {form.kind === 'DELIVERY' && (
              <label className="field">
                <span className="field-label">{translate('Delivery person (who carries it)')}</span>
                <input className="input" value={form.person} onChange={(e) => set({ person: e.target.value })} />
              </label>
            )}
          </div>
          {apps && <OrderFromPicker apps={apps} source={form.source} appRef={form.appRef}
            onSource={(source) => set({ source })} onRef={(appRef) => set({ appRef })} />}
          <div className="row" style={{ gap: 8 }}>
            <button type="submit" className="btn primary" disabled={!canStart}>{translate('Start order')}</button>
            <button type="button" className="btn" onClick={() => setForm(null)}>{translate('Cancel')}</button>
          </div>
        </form>
      )}

      {queue.length > 0 && (
        <div className="floor-queue-list">
          {queue.map((o) => (
            <button key={o.id} type="button" className="btn floor-queue-item" onClick={() => go({ name: 'runningOrder', id: o.id })}>
              <span style={{ fontWeight: 700 }}>{orderWhere(o, null)}</span>
              <DeliveryAppChip order={o} apps={apps ?? []} />
              {(o.customerName || o.customerPhone) && (
                <span className="muted">{[o.customerName, o.customerPhone].filter((s) => s).join(' · ')}</span>
              )}
              <span className="muted">{translateWith('{0} min', minutesSince(o.openedAt, now))}</span>
            </button>
          ))}
        </div>
      )}
    </section>
  );
}
