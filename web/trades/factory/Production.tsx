// Production: the entry form with its plan of material and wastage, and the list of entries.
import { useRef, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { isQueuedPlaceholder } from '../../cloud/keep/keep';
import { newIdempotencyKey } from '../../cloud/ids';
import { useAction } from '../../shell/kit/useAction';
import { useOnline } from '../../shell/state/hooks';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { ItemSearchPick, istToday, qtyWithUnit, type Picked } from './factoryBits';
import { actualLines, entryProblem, isQty, kindWord, planRows, recipeOf, shortText, type Bom, type Plan, type PlanRow, type Typed } from './factoryRules';
import { cancelEntry, getEntry, listBoms, listEntries, listOrders, planOf, postEntry, type Entry, type EntryRow, type OrderRow, type Posted } from './api';
import { askReason, Failure, failureText, Field, Group } from './parts';

/** The line shown once an entry is posted. */
export function postedText(reply: Posted, quantity: string): string {
  if (isQueuedPlaceholder(reply) || reply?.queued) return translate('Saved on this computer. It is numbered and the stock moves when the connection returns.');
  const short = reply.warnings?.shortages?.length ?? 0;
  const made = `${reply.number ?? ''}: ${translateWith('{0} made.', qtyWithUnit(reply.quantity ?? quantity, reply.unit))}`;
  return short > 0 ? `${made} ${translateWith('Material was short: {0}.', short)}` : made;
}

export function Production() {
  const boms = useLoad(listBoms, []);
  const entries = useLoad(listEntries, []);
  const [formNo, setFormNo] = useState(0);
  const [done, setDone] = useState<string | null>(null);
  return (
    <>
      <EntryForm key={formNo} boms={boms.data} onPosted={(line) => { setDone(line); setFormNo((n) => n + 1); entries.reload(); }} />
      {done && <div className="notice" role="status" data-posted>{done}</div>}
      <div className="card tk-card" data-entries>
        <h3 style={{ marginTop: 0 }}>{translate('Production entries')}</h3>
        {entries.data ? (entries.data.length === 0 ? <div className="muted">{translate('No production entries yet.')}</div> : (
          <div className="stack" style={{ gap: 6 }}>
            {entries.data.map((e) => <EntryRowView key={e.id} row={e} onCancelled={entries.reload} />)}
          </div>
        )) : entries.error ? <ErrorCard error={entries.cause} onRetry={entries.reload} /> : <SkeletonRows count={3} />}
      </div>
    </>
  );
}

function EntryForm({ boms, onPosted }: { boms: Bom[] | null; onPosted: (line: string) => void }) {
  const [item, setItem] = useState<Picked | null>(null);
  const [orders, setOrders] = useState<OrderRow[]>([]);
  const [orderId, setOrderId] = useState('');
  const [quantity, setQuantity] = useState('');
  const [day, setDay] = useState(istToday());
  const [batchNo, setBatchNo] = useState('');
  const [expDate, setExpDate] = useState('');
  const [notes, setNotes] = useState('');
  const [scrapItem, setScrapItem] = useState<Picked | null>(null);
  const [scrapQty, setScrapQty] = useState('');
  const [plan, setPlan] = useState<Plan | null>(null);
  const [rows, setRows] = useState<PlanRow[]>([]);
  const [typed, setTyped] = useState<Typed>({});
  const key = useRef(newIdempotencyKey());
  const post = useAction({ describe: failureText });
  const planAsk = useRef(0);
  const recipe = recipeOf(boms ?? [], item?.id);
  const hasRecipe = !!recipe;

  const pick = (p: Picked | null) => {
    setItem(p); setOrders([]); setOrderId(''); setPlan(null);
    if (!p) return;
    // The open work orders of the item, for the entry to count against one.
    listOrders(true).then((list) => setOrders(list.filter((o) => o.productId === p.id))).catch(() => setOrders([]));
  };
  const fetchPlan = () => {
    if (!recipe || !isQty(quantity)) return;
    const ask = ++planAsk.current;
    planOf(recipe.id, quantity.trim()).then((p) => {
      if (ask !== planAsk.current) return;
      setPlan(p); setRows(planRows(p)); setTyped({});
    }).catch((e) => { if (ask === planAsk.current) post.setError(failureText(e)); });
  };
  const type = (pid: string, field: 'use' | 'wastage', value: string) => setTyped((t) => ({ ...t, [pid]: { ...t[pid], [field]: value } }));

  const submit = () => {
    const problem = entryProblem({ item, quantity, hasRecipe, scrapItem, scrapQty });
    if (problem) { post.setError(problem); return; }
    const actual = plan ? actualLines(rows, typed) : { lines: null, problem: null };
    if (actual.problem) { post.setError(actual.problem); return; }
    const body: Record<string, unknown> = { productId: item!.id, quantity: quantity.trim(), producedOn: day };
    if (batchNo.trim()) body.batchNo = batchNo.trim();
    if (expDate) body.expDate = expDate;
    if (notes.trim()) body.notes = notes.trim();
    if (actual.lines) body.lines = actual.lines;
    if (scrapItem) body.scrap = [{ productId: scrapItem.id, quantity: scrapQty.trim() }];
    if (orderId) body.workOrderId = orderId;
    void post.run(async () => {
      const reply = await postEntry(body, key.current);
      onPosted(postedText(reply, quantity.trim()));
    });
  };

  return (
    <div className="card tk-card" data-entry-form>
      <h3 style={{ marginTop: 0 }}>{translate('New production entry')}</h3>
      <Failure text={post.error} />
      <div className="tk-grid">
        <Group label={translate('Item made')}><ItemSearchPick label={translate('Item made')} value={item} onPick={pick} /></Group>
        {orders.length > 0 && (
          <Field label={translate('For work order')}>
            <select value={orderId} onChange={(e) => setOrderId(e.target.value)}>
              <option value="">{translate('Not for a work order')}</option>
              {orders.map((o) => <option key={o.id} value={o.id}>{`${o.number} · ${o.customerName}`}</option>)}
            </select>
          </Field>
        )}
        <Field label={translate('Quantity made')}>
          <input className="input" inputMode="decimal" value={quantity} onBlur={fetchPlan}
            onChange={(e) => { setQuantity(e.target.value); setPlan(null); planAsk.current++; }} />
        </Field>
        <Field label={translate('Date')}><input className="input" type="date" max={istToday()} value={day} onChange={(e) => setDay(e.target.value || istToday())} /></Field>
        <Field label={translate('Batch / lot no.')}><input className="input" value={batchNo} onChange={(e) => setBatchNo(e.target.value)} /></Field>
        <Field label={translate('Expiry, if the item has one')}><input className="input" type="date" value={expDate} onChange={(e) => setExpDate(e.target.value)} /></Field>
        <Field label={translate('Note')}><input className="input" value={notes} onChange={(e) => setNotes(e.target.value)} /></Field>
        <div><button type="button" className="btn primary" disabled={post.busy} onClick={submit}>{translate('Post production')}</button></div>
      </div>
      <div className="tk-grid" style={{ marginTop: 10 }}>
        <Group label={translate('Scrap item (if any)')}><ItemSearchPick label={translate('Scrap item (if any)')} value={scrapItem} onPick={setScrapItem} /></Group>
        <Field label={translate('Scrap quantity')}><input className="input" inputMode="decimal" value={scrapQty} onChange={(e) => setScrapQty(e.target.value)} /></Field>
      </div>
      {item && boms && !hasRecipe && <div className="notice" style={{ marginTop: 10 }}>{translate('This item has no recipe yet. Add one in Recipes first.')}</div>}
      {plan && (
        <div style={{ marginTop: 12 }} data-plan>
          <div className="tk-scroll">
            <table className="table" style={{ width: '100%', fontSize: 13 }}>
              <thead><tr>{[translate('Material'), translate('Use'), translate('Wastage')].map((h) => <th key={h} style={{ textAlign: 'left' }}>{h}</th>)}</tr></thead>
              <tbody>
                {rows.map((r) => (
                  <tr key={r.productId} data-material={r.name}>
                    <td>{r.name}{r.unit ? <span className="muted"> ({r.unit})</span> : null}</td>
                    <td><input className="input" aria-label={`${translate('Use')} ${r.name}`} inputMode="decimal" value={typed[r.productId]?.use ?? r.use} onChange={(e) => type(r.productId, 'use', e.target.value)} /></td>
                    <td><input className="input" aria-label={`${translate('Wastage')} ${r.name}`} inputMode="decimal" value={typed[r.productId]?.wastage ?? r.wastage} onChange={(e) => type(r.productId, 'wastage', e.target.value)} /></td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
          <p className="muted" style={{ margin: '6px 0' }}>{translate('What was really used or lost can be changed here. The report shows the difference from the recipe.')}</p>
          {plan.shortages.length > 0 && <div className="error">{translate('Not enough in stock:')} {shortText(plan)}</div>}
        </div>
      )}
      <p className="muted" style={{ margin: '12px 0 0' }}>{translate('Posting takes the raw material and its expected wastage out of stock and brings the goods in. A wrong entry is cancelled, not edited.')}</p>
    </div>
  );
}

function EntryRowView({ row, onCancelled }: { row: EntryRow; onCancelled: () => void }) {
  const online = useOnline();
  const [open, setOpen] = useState(false);
  const [entry, setEntry] = useState<Entry | null>(null);
  const act = useAction({ describe: failureText });
  const show = () => {
    if (open) { setOpen(false); return; }
    setOpen(true);
    void act.run(async () => setEntry(await getEntry(row.id)));
  };
  const cancel = () => {
    const reason = askReason(translate('Why is this production entry cancelled? Every stock move is put back.'));
    if (!reason) return;
    void act.run(async () => { await cancelEntry(row.id, reason); setEntry(await getEntry(row.id)); onCancelled(); });
  };
  const parts = [row.number, row.productName, qtyWithUnit(row.quantity, row.unit), row.producedOn];
  if (row.batchNo) parts.push(translateWith('Batch {0}', row.batchNo));
  if (row.status === 'CANCELLED') parts.push(translate('Cancelled'));
  return (
    <div data-entry={row.number} style={{ borderBottom: '1px solid var(--border)', paddingBottom: 6 }}>
      <div className="between" style={{ gap: 8, flexWrap: 'wrap' }}>
        <span>{parts.join(' · ')}</span>
        <button type="button" className="btn link" onClick={show}>{open ? translate('Hide') : translate('Details')}</button>
      </div>
      {open && (
        <div style={{ marginTop: 6 }}>
          <Failure text={act.error} />
          {entry && (
            <>
              <table className="table" style={{ width: '100%', fontSize: 13 }}>
                <thead><tr>{[translate('Kind'), translate('Item'), translate('Quantity')].map((h) => <th key={h} style={{ textAlign: 'left' }}>{h}</th>)}</tr></thead>
                <tbody>
                  {entry.lines.map((l, i) => <tr key={i}><td>{kindWord(l.kind)}</td><td>{l.name}</td><td>{qtyWithUnit(l.quantity, l.unit)}</td></tr>)}
                </tbody>
              </table>
              {entry.status === 'CANCELLED' && entry.cancelReason && <div className="muted">{translateWith('Cancelled: {0}', entry.cancelReason)}</div>}
              {entry.status === 'POSTED' && (
                <button type="button" className="btn danger" style={{ marginTop: 6 }} disabled={!online || act.busy} onClick={cancel}>{translate('Cancel this entry')}</button>
              )}
            </>
          )}
        </div>
      )}
    </div>
  );
}
