// Work orders: the form that takes a customer's order, and the list of orders.
import { useRef, useState } from 'react';
import { translate } from '../../i18n/translate';
import { newIdempotencyKey } from '../../cloud/ids';
import type { Route } from '../../shell/frame/route';
import { ListTabs } from '../../billing/editor/layout';
import { useAction } from '../../shell/kit/useAction';
import { useOnline } from '../../shell/state/hooks';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { ItemSearchPick, istToday, PartySearchPick, qtyWithUnit, type Picked } from './factoryBits';
import { orderProblem, statusWord } from './factoryRules';
import { createOrder, listOrders } from './api';
import { Failure, failureText, Field, Group } from './parts';

type Open = (r: Partial<Route>) => void;

export function WorkOrders({ open }: { open: Open }) {
  const [show, setShow] = useState<'open' | 'all'>('open');
  const load = useLoad(() => listOrders(show === 'open'), [show]);
  return (
    <>
      <OrderForm open={open} />
      <div className="card tk-card" data-orders>
        <div className="between" style={{ gap: 10, flexWrap: 'wrap', marginBottom: 8 }}>
          <h3 style={{ margin: 0 }}>{translate('Work orders')}</h3>
          <span className="row" style={{ gap: 8, alignItems: 'center' }}>
            <span className="muted">{translate('Show')}</span>
            <ListTabs options={[{ value: 'open' as const, label: translate('Open') }, { value: 'all' as const, label: translate('All') }]} value={show} onChange={setShow} />
          </span>
        </div>
        {load.data ? (load.data.length === 0 ? <div className="muted">{translate('No work orders yet.')}</div> : (
          <div className="tk-scroll">
            <table className="table" style={{ width: '100%', fontSize: 13 }}>
              <thead><tr>{[translate('Number'), translate('Customer'), translate('Item'), translate('Quantity'), translate('Due on'), translate('Status')]
                .map((h) => <th key={h} style={{ textAlign: 'left' }}>{h}</th>)}</tr></thead>
              <tbody>
                {load.data.map((o) => (
                  <tr key={o.id} className="tk-row" tabIndex={0} data-order={o.number} onClick={() => open({ tab: 'orders', id: o.id })}
                    onKeyDown={(e) => { if (e.key === 'Enter') open({ tab: 'orders', id: o.id }); }}>
                    <td style={{ fontWeight: 600 }}>{o.number}</td><td>{o.customerName}</td><td>{o.productName}</td>
                    <td>{qtyWithUnit(o.quantity, o.unit)}</td>
                    <td>{o.dueOn ? `${o.dueOn}${o.overdue ? ` (${translate('Late')})` : ''}` : '—'}</td>
                    <td>{statusWord(o.status)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )) : load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <SkeletonRows count={3} />}
      </div>
    </>
  );
}

function OrderForm({ open }: { open: Open }) {
  const online = useOnline();
  const [customer, setCustomer] = useState<Picked | null>(null);
  const [item, setItem] = useState<Picked | null>(null);
  const [quantity, setQuantity] = useState('');
  const [dueOn, setDueOn] = useState('');
  const [ref, setRef] = useState('');
  const [notes, setNotes] = useState('');
  const key = useRef(newIdempotencyKey());
  const save = useAction({ describe: failureText });
  const submit = () => {
    const problem = orderProblem(customer, item, quantity);
    if (problem) { save.setError(problem); return; }
    const body: Record<string, unknown> = { contactId: customer!.id, productId: item!.id, quantity: quantity.trim() };
    if (dueOn) body.dueOn = dueOn;
    if (ref.trim()) body.customerRef = ref.trim();
    if (notes.trim()) body.notes = notes.trim();
    void save.run(async () => { const made = await createOrder(body, key.current); open({ tab: 'orders', id: made.id }); });
  };
  return (
    <div className="card tk-card" data-order-form>
      <h3 style={{ marginTop: 0 }}>{translate('New work order')}</h3>
      <Failure text={save.error} />
      <div className="tk-grid">
        <Group label={translate('Customer')}><PartySearchPick label={translate('Customer')} value={customer} onPick={setCustomer} type="CUSTOMER" /></Group>
        <Group label={translate('Item to make')}><ItemSearchPick label={translate('Item to make')} value={item} onPick={setItem} /></Group>
        <Field label={translate('Quantity')}><input className="input" inputMode="decimal" value={quantity} onChange={(e) => setQuantity(e.target.value)} /></Field>
        <Field label={translate('Due on')}><input className="input" type="date" min={istToday()} value={dueOn} onChange={(e) => setDueOn(e.target.value)} /></Field>
        <Field label={translate('Customer order no.')}><input className="input" value={ref} onChange={(e) => setRef(e.target.value)} /></Field>
        <Field label={translate('Note')}><input className="input" value={notes} onChange={(e) => setNotes(e.target.value)} /></Field>
        <div>
          <button type="button" className="btn primary" disabled={!online || save.busy} onClick={submit}
            title={online ? undefined : translate('Needs the internet: the order gets its number online')}>{translate('Save work order')}</button>
          {!online && <div className="muted" style={{ fontSize: 12 }}>{translate('Needs the internet: the order gets its number online')}</div>}
        </div>
      </div>
    </div>
  );
}
