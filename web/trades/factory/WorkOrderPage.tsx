// One work order: its balance and runs, the job cost with its cost rows, and the dispatches.
import { useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { newIdempotencyKey } from '../../cloud/ids';
import { currencySymbol, formatMoney } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { useAction } from '../../shell/kit/useAction';
import { useOnline } from '../../shell/state/hooks';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { qtyWithUnit } from './factoryBits';
import { dispatchQtyProblem } from './mfgJobs';
import { costEntry, ewayProblem, statusWord } from './factoryRules';
import { addCost, cancelDispatch, cancelOrder, closeOrder, dispatch, getOrder, removeCost, type WorkOrder } from './api';
import { askReason, Failure, failureText, Field } from './parts';

const cell = { padding: '4px 8px', textAlign: 'left' as const };

export function WorkOrderPage({ id, open, go }: { id: string; open: (r: Partial<Route>) => void; go: (r: Route) => void }) {
  const load = useLoad(() => getOrder(id), [id]);
  const o = load.data;
  return (
    <>
      <div><button type="button" className="btn link" onClick={() => open({ tab: 'orders' })}>{translate('All work orders')}</button></div>
      {o ? (
        <>
          <OrderCard o={o} reload={load.reload} />
          <CostCard o={o} reload={load.reload} />
          <DispatchCard o={o} reload={load.reload} go={go} />
        </>
      ) : load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <SkeletonRows count={4} />}
    </>
  );
}

function OrderCard({ o, reload }: { o: WorkOrder; reload: () => void }) {
  const online = useOnline();
  const act = useAction({ describe: failureText, after: reload });
  const line = [translateWith('{0} for {1}', qtyWithUnit(o.quantity, o.unit), o.customerName)];
  if (o.dueOn) line.push(translateWith('due {0}', o.dueOn));
  if (o.overdue) line.push(translate('Late'));
  if (o.customerRef) line.push(o.customerRef);
  const b = o.balance;
  const runs = o.runs.map((r) => `${r.number} (${r.quantity}${r.status === 'CANCELLED' ? `, ${translate('Cancelled')}` : ''})`).join(', ');
  return (
    <div className="card tk-card" data-order-card>
      <div className="between" style={{ gap: 8, flexWrap: 'wrap' }}>
        <h3 style={{ margin: 0 }}>{`${o.number} · ${o.productName}`}</h3>
        <span className={`pill ${o.status === 'OPEN' ? 'info' : o.status === 'CLOSED' ? 'success' : 'neutral'}`} data-status={o.status}>{statusWord(o.status)}</span>
      </div>
      <div style={{ margin: '6px 0' }}>{line.join(' · ')}</div>
      {o.cancelReason && <div className="muted">{translateWith('Cancelled: {0}', o.cancelReason)}</div>}
      <Failure text={act.error} />
      <div className="tk-scroll">
        <table className="table" style={{ fontSize: 13 }} data-balance>
          <thead><tr>{[translate('Ordered'), translate('Made'), translate('Sent'), translate('Still to make'), translate('Still to send'), translate('Made, not yet sent')]
            .map((h) => <th key={h} style={cell}>{h}</th>)}</tr></thead>
          <tbody><tr>{[b.ordered, b.made, b.dispatched, b.toMake, b.toSend, b.inHand].map((v, i) => <td key={i} style={cell}>{qtyWithUnit(v, o.unit)}</td>)}</tr></tbody>
        </table>
      </div>
      {o.runs.length > 0 && <div style={{ marginTop: 6 }}>{translate('Production entries:')} {runs}</div>}
      <p className="muted">{translate('Make the goods in Production: pick this work order on the entry, and its material and wastage count in the job cost.')}</p>
      {o.status === 'OPEN' && (
        <div className="row" style={{ gap: 8 }}>
          <button type="button" className="btn" disabled={!online || act.busy} onClick={() => {
            if (window.confirm(translate('Close this work order? Nothing more can be posted on it.'))) void act.run(() => closeOrder(o.id));
          }}>{translate('Close the order')}</button>
          <button type="button" className="btn danger" disabled={!online || act.busy} onClick={() => {
            const reason = askReason(translate('Why is this work order cancelled?'));
            if (reason) void act.run(() => cancelOrder(o.id, reason));
          }}>{translate('Cancel the order')}</button>
        </div>
      )}
    </div>
  );
}

function CostCard({ o, reload }: { o: WorkOrder; reload: () => void }) {
  const online = useOnline();
  const [kind, setKind] = useState<'LABOUR' | 'OTHER'>('LABOUR');
  const [description, setDescription] = useState('');
  const [amount, setAmount] = useState('');
  const [key, setKey] = useState(newIdempotencyKey);
  const act = useAction({ describe: failureText, after: reload });
  const c = o.cost;
  const isOpen = o.status === 'OPEN';
  const add = () => {
    const got = costEntry(amount, description);
    if ('problem' in got) { act.setError(got.problem); return; }
    void act.run(async () => {
      await addCost(o.id, { kind, description: description.trim(), amountPaise: got.paise }, key);
      setDescription(''); setAmount(''); setKey(newIdempotencyKey());
    });
  };
  const heads = [translate('Material used'), translate('Wastage'), translate('Scrap recovered'), translate('Labour'), translate('Other'), translate('Total cost'), translate('Cost of one')];
  const values = [formatMoney(c.materialPaise), formatMoney(c.wastagePaise), c.scrapCreditPaise ? `-${formatMoney(c.scrapCreditPaise)}` : '—',
    formatMoney(c.labourPaise), formatMoney(c.otherPaise), formatMoney(c.totalPaise), c.perUnitPaise == null ? '—' : formatMoney(c.perUnitPaise)];
  return (
    <div className="card tk-card" data-cost-card>
      <h3 style={{ marginTop: 0 }}>{translate('Job cost')}</h3>
      <Failure text={act.error} />
      <div className="tk-scroll">
        <table className="table" style={{ fontSize: 13 }}>
          <thead><tr>{heads.map((h) => <th key={h} style={cell}>{h}</th>)}</tr></thead>
          <tbody><tr>{values.map((v, i) => <td key={i} style={{ ...cell, fontWeight: i === 5 ? 600 : undefined }}>{v}</td>)}</tr></tbody>
        </table>
      </div>
      {c.uncostedLines > 0 && <div className="notice" style={{ marginTop: 6 }}>{translateWith('{0} material lines have no cost on the item, so they are not in the total. Set the purchase price on the item.', c.uncostedLines)}</div>}
      <p className="muted">{translate('Material is counted at the cost each production entry was posted at; a later price change does not move it.')}</p>
      {o.costs.length > 0 && (
        <table className="table" style={{ fontSize: 13, width: '100%' }} data-costs>
          <thead><tr>{[translate('Date'), translate('Kind'), translate('For'), translate('Amount'), ''].map((h, i) => <th key={i} style={cell}>{h}</th>)}</tr></thead>
          <tbody>
            {o.costs.map((k) => (
              <tr key={k.id}>
                <td style={cell}>{k.incurredOn}</td><td style={cell}>{k.kind === 'LABOUR' ? translate('Labour') : translate('Other')}</td>
                <td style={cell}>{k.description}</td><td style={cell}>{formatMoney(k.amountPaise)}</td>
                <td style={cell}>{isOpen && <button type="button" className="btn link" disabled={!online || act.busy} onClick={() => void act.run(() => removeCost(o.id, k.id))}>{translate('Remove')}</button>}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {isOpen && (
        <div className="tk-grid" style={{ marginTop: 8 }}>
          <Field label={translate('Kind')}>
            <select value={kind} onChange={(e) => setKind(e.target.value as 'LABOUR' | 'OTHER')}>
              <option value="LABOUR">{translate('Labour')}</option><option value="OTHER">{translate('Other')}</option>
            </select>
          </Field>
          <Field label={translate('What for')}><input className="input" value={description} onChange={(e) => setDescription(e.target.value)} /></Field>
          <Field label={translateWith('Amount ({0})', currencySymbol())}><input className="input" inputMode="decimal" value={amount} onChange={(e) => setAmount(e.target.value)} /></Field>
          <div><button type="button" className="btn" disabled={!online || act.busy} onClick={add}>{translate('Add cost')}</button></div>
        </div>
      )}
    </div>
  );
}

function DispatchCard({ o, reload, go }: { o: WorkOrder; reload: () => void; go: (r: Route) => void }) {
  const online = useOnline();
  const [quantity, setQuantity] = useState('');
  const [vehicle, setVehicle] = useState('');
  const [eway, setEway] = useState('');
  const [notes, setNotes] = useState('');
  const act = useAction({ describe: failureText, after: reload });
  const isOpen = o.status === 'OPEN';
  const send = () => {
    const problem = dispatchQtyProblem(o.balance.toSend, quantity) ?? ewayProblem(eway);
    if (problem) { act.setError(problem); return; }
    const body: Record<string, unknown> = { quantity: quantity.trim() };
    if (vehicle.trim()) body.vehicleNo = vehicle.trim();
    if (eway.trim()) body.ewayBillNumber = eway.trim();
    if (notes.trim()) body.notes = notes.trim();
    void act.run(async () => { await dispatch(o.id, body); setQuantity(''); setVehicle(''); setEway(''); setNotes(''); });
  };
  return (
    <div className="card tk-card" data-dispatch-card>
      <h3 style={{ marginTop: 0 }}>{translate('Dispatch')}</h3>
      <Failure text={act.error} />
      {o.dispatches.length > 0 && (
        <table className="table" style={{ fontSize: 13, width: '100%' }} data-dispatches>
          <thead><tr>{[translate('Date'), translate('Quantity'), translate('Delivery challan'), translate('Vehicle'), ''].map((h, i) => <th key={i} style={cell}>{h}</th>)}</tr></thead>
          <tbody>
            {o.dispatches.map((d) => (
              <tr key={d.id}>
                <td style={cell}>{d.dispatchedOn}</td><td style={cell}>{qtyWithUnit(d.quantity, o.unit)}</td>
                <td style={cell}>{d.status === 'CANCELLED' ? translate('Cancelled') : d.challanNumber
                  ?? <button type="button" className="btn link" onClick={() => go({ name: 'challans' })}>{translate('Open challans')}</button>}</td>
                <td style={cell}>{d.vehicleNo ?? ''}</td>
                <td style={cell}>{isOpen && d.status === 'DISPATCHED' && (
                  <button type="button" className="btn link" disabled={!online || act.busy} onClick={() => {
                    const reason = askReason(translate('Why is this dispatch cancelled? The challan is cancelled and the goods come back to stock.'));
                    if (reason) void act.run(() => cancelDispatch(o.id, d.id, reason));
                  }}>{translate('Cancel')}</button>
                )}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {isOpen && (
        <div className="tk-grid" style={{ marginTop: 8 }}>
          <Field label={translate('Quantity sent')}><input className="input" inputMode="decimal" value={quantity} onChange={(e) => setQuantity(e.target.value)} /></Field>
          <Field label={translate('Vehicle no.')}><input className="input" value={vehicle} onChange={(e) => setVehicle(e.target.value)} /></Field>
          <Field label={translate('E-way bill no. (if you have one)')}><input className="input" inputMode="numeric" value={eway} onChange={(e) => setEway(e.target.value)} /></Field>
          <Field label={translate('Note')}><input className="input" value={notes} onChange={(e) => setNotes(e.target.value)} /></Field>
          <div><button type="button" className="btn primary" disabled={!online || act.busy} onClick={send}>{translate('Send and make challan')}</button></div>
        </div>
      )}
      <p className="muted" style={{ marginBottom: 0 }}>{translate('Sending makes a delivery challan and takes the goods out of stock. Make the bill from that challan. An e-way bill is made on the government portal; this app only keeps the number. Making it from here is Available after registration.')}</p>
    </div>
  );
}
