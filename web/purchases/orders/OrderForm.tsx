// The order form: the supplier, the expected day and the lines to send at agreed rates. Raising an
// order posts nothing and moves no stock; one idempotency key per submission keeps a retry single.
import { useMemo, useRef, useState } from 'react';
import { syncedOnly } from '../../cloud/filters/listFilters';
import { translate, translateWith } from '../../i18n/translate';
import { DocCell, DocEditorHeader, DocFoot, DocLinesCard, DocMain, DocNoteField, DocNumberCell, DocStrip, DocActions, SumCard, SumRow } from '../../billing/editor/layout';
import { DocPartyPicker } from '../../billing/editor/DocPartyPicker';
import { ItemPicker, itemPickOf, type ItemPick } from '../../billing/editor/pickers';
import { ItemQuickEdit } from '../../items/editor/ItemQuickEdit';
import type { Product } from '../../items/product';
import { variantsOf } from '../../items/sizes';
import { useLocalRows } from '../../shell/state/hooks';
import { VariantMatrix } from '../../trades/garments/VariantMatrix';
import { useTrade } from '../../trades/useTrade';
import { LineDescriptionField } from '../../billing/editor/DocLineGrid';
import type { Route } from '../../shell/frame/route';
import { ProjectSelect } from '../../sales/kit/project';
import { submissionFor, type Submission } from '../../sales/kit/submission';
import { isRefusal } from '../editor/submit';
import {
  blankOrderForm, canSendOrder, formOfOrder, newOrderLine, orderBody, orderVariantLines, quantityReads, unlinkOrderItem, withItem,
  type OrderForm, type OrderFormLine, type OrderItem, type PurchaseOrder,
} from './orders';
import { createOrder, updateOrder } from './ordersApi';

const errText = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : translate(fallback));

type LocalProduct = Product & { id: string; serverId?: string | null };

/** The item of a pick, under its cloud id. */
export function orderItemOf(pick: ItemPick): OrderItem {
  const p = pick.product as typeof pick.product & { purchasePricePaise?: number | null; hsnCode?: string | null; unit?: string | null };
  return { id: pick.id, name: pick.name, hsnCode: p.hsnCode ?? null, unit: p.unit ?? null, purchasePricePaise: p.purchasePricePaise ?? null };
}
const pickOfRow = (row: Record<string, unknown>) => itemPickOf(row as unknown as LocalProduct);

export function OrderFormScreen({ order, go, onDone, onCancel }: {
  order: PurchaseOrder | null; go: (r: Route) => void; onDone: () => void; onCancel: () => void;
}) {
  const [form, setForm] = useState<OrderForm>(() => (order ? formOfOrder(order) : blankOrderForm()));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // A reply lost on the way keeps the key for the next press; a refusal starts a new one.
  const submission = useRef<Submission>(null);
  const set = <K extends keyof OrderForm>(k: K, v: OrderForm[K]) => setForm((f) => ({ ...f, [k]: v }));
  const setLine = (key: number, patch: Partial<OrderFormLine>) => setForm((f) => ({ ...f, lines: f.lines.map((l) => (l.key === key ? { ...l, ...patch } : l)) }));
  const ready = canSendOrder(form) && !busy;
  const trade = useTrade();
  const local = useLocalRows('products') as LocalProduct[] | undefined;
  // Only variants the cloud knows can go on an order line.
  const synced = useMemo(() => syncedOnly(local) ?? [], [local]);
  const [adding, setAdding] = useState<{ key: number; name: string; hsnCode: string } | null>(null);
  const [editing, setEditing] = useState<{ key: number; id: string } | null>(null);
  const [sheet, setSheet] = useState<{ key: number; parent: Product; variants: LocalProduct[] } | null>(null);
  const pick = (key: number, p: ItemPick) => {
    const variants = trade.trade === 'garments' ? variantsOf(p.product, synced) as LocalProduct[] : [];
    if (variants.length) { setSheet({ key, parent: p.product, variants }); return; }
    setForm((f) => ({ ...f, lines: f.lines.map((l) => (l.key === key ? withItem(l, orderItemOf(p)) : l)) }));
  };

  const send = async () => {
    if (!ready) return;
    const body = orderBody(form, order ? { orderDate: order.orderDate } : null);
    setBusy(true); setError(null);
    try {
      if (order) await updateOrder(order.id, body);
      else {
        const s = submissionFor(submission.current, body);
        submission.current = s;
        await createOrder(body, s.key);
      }
      onDone();
    } catch (e) {
      if (isRefusal(e)) submission.current = null;
      setError(errText(e, 'Could not raise that order'));
      setBusy(false);
    }
  };
  const onKey = (e: React.KeyboardEvent) => {
    if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === 's') { e.preventDefault(); void send(); }
  };

  return (
    <div className="doc-editor po-editor" onKeyDown={onKey}>
      <DocEditorHeader title={order ? translateWith('Edit purchase order {0}', order.orderNumber ?? '') : translate('New Purchase Order')} draft={false} onCancel={onCancel} />
      {error && <div className="error" role="alert">{error}</div>}
      <DocStrip party={(
        <DocPartyPicker side="VENDOR" label={translate('Supplier')} inputId="po-supplier"
          value={form.contactId ? { id: form.contactId, name: form.vendorName } : null}
          typed={form.vendorName} onTyped={(t) => setForm((f) => ({ ...f, vendorName: t, contactId: '', vendorGstin: '' }))}
          onChange={(p, row) => {
            if (!p) { setForm((f) => ({ ...f, contactId: '', vendorGstin: '' })); return; }
            const gstin = typeof row?.gstin === 'string' ? row.gstin.trim() : '';
            setForm((f) => ({ ...f, contactId: p.id, vendorName: p.name, vendorGstin: gstin }));
          }} />
      )}>
        <DocCell label={translate('Order No')} kind="no"><DocNumberCell value={order?.orderNumber ?? null} /></DocCell>
        <DocCell label={translate('Expected by')} htmlFor="po-expected">
          <input id="po-expected" type="date" value={form.expectedDate} onChange={(e) => set('expectedDate', e.target.value)} />
        </DocCell>
      </DocStrip>
      <DocMain>
        <DocLinesCard title={translate('What to send')}>
          <div className="doc-paper-scroll">
            <table className="table po-lines" style={{ width: '100%' }}>
              <thead><tr>{['Item', 'Description', 'HSN/SAC', 'Unit', 'Qty', 'Agreed rate (₹)', ''].map((h) => <th key={h}>{h ? translate(h) : ''}</th>)}</tr></thead>
              <tbody>
                {form.lines.map((l, i) => <OrderLineRow key={l.key} line={l} index={i} single={form.lines.length === 1} setLine={setLine}
                  onPick={(p) => pick(l.key, p)} onNewItem={() => setAdding({ key: l.key, name: l.description.trim(), hsnCode: l.hsnCode })}
                  onEditItem={() => setEditing({ key: l.key, id: l.productId })}
                  remove={() => setForm((f) => ({ ...f, lines: f.lines.filter((x) => x.key !== l.key) }))} />)}
              </tbody>
            </table>
          </div>
          <button type="button" className="btn link" onClick={() => setForm((f) => ({ ...f, lines: [...f.lines, newOrderLine()] }))}>{translate('+ Add item')}</button>
          {adding && (
            <ItemQuickEdit name={adding.name} prefill={{ hsnCode: adding.hsnCode || undefined }} onClose={() => setAdding(null)}
              onDone={(row) => { const key = adding.key; setAdding(null); pick(key, pickOfRow(row)); }} />
          )}
          {editing && (
            <ItemQuickEdit id={editing.id} onClose={() => setEditing(null)}
              onDone={(row) => {
                const key = editing.key;
                setEditing(null);
                // The item's own facts follow the edit; the agreed rate and the typed boxes stay.
                const item = orderItemOf(pickOfRow(row));
                setLine(key, { itemName: item.name, hsnCode: item.hsnCode ?? '', unit: item.unit ?? '' });
              }} />
          )}
          {sheet && (
            <VariantMatrix parent={sheet.parent} variants={sheet.variants} onClose={() => setSheet(null)}
              onDone={(picked) => {
                const key = sheet.key;
                setSheet(null);
                setForm((f) => ({ ...f, lines: orderVariantLines(f.lines, key, picked.map((v) => ({ item: orderItemOf(itemPickOf(v.product)), qty: v.qty }))) }));
              }} />
          )}
        </DocLinesCard>
        <DocFoot summary={(
          <SumCard title={translate('Order Summary')}>
            <SumRow label={translate('Items')} value={String(form.lines.length)} />
            <div className="inv-fine">{translate('What the order is worth is worked out when you raise it. It commits money and pays none.')}</div>
          </SumCard>
        )}>
          <ProjectSelect id="po-project" value={form.projectId || null} onChange={(id) => set('projectId', id ?? '')} />
          <DocNoteField id="po-note" label={translate('Note')} value={form.notes} onChange={(v) => set('notes', v)} />
        </DocFoot>
      </DocMain>
      <DocActions note={translate('An order states a price; it does not settle one. Nothing is posted to your books and no stock moves until the bill for it is entered. ')}>
        <button type="button" className="btn" onClick={onCancel}>{translate('Cancel')}</button>
        <button type="button" className="btn" onClick={() => go({ name: 'purchases' })}>{translate('See your bills')}</button>
        <button type="button" className="btn primary" disabled={!ready} onClick={() => void send()}>
          {busy ? translate('Raising…') : order ? translate('Save changes') : translate('Raise the order')}</button>
      </DocActions>
    </div>
  );
}

function OrderLineRow({ line: l, index, single, setLine, onPick, onNewItem, onEditItem, remove }: {
  line: OrderFormLine; index: number; single: boolean; setLine: (key: number, patch: Partial<OrderFormLine>) => void;
  onPick: (p: ItemPick) => void; onNewItem: () => void; onEditItem: () => void; remove: () => void;
}) {
  const qtyBad = !quantityReads(l.quantity);
  return (
    <>
      <tr data-testid="po-line">
        <td>
          {l.productId ? (
            <div className="po-line-item">
              <b>{l.itemName || l.description || l.productId}</b>
              <button type="button" className="btn link" onClick={onEditItem}>{translate('Edit item')}</button>
              <button type="button" className="btn link" onClick={() => setLine(l.key, unlinkOrderItem(l))}>{translate('change')}</button>
            </div>
          ) : (
            <div className="po-line-item">
              <ItemPicker id={`po-item-${index}`} forSale={false} label={translate('Item')} onPick={onPick} />
              <button type="button" className="btn link" onClick={onNewItem}>{translate('+ New item')}</button>
            </div>
          )}
        </td>
        <td><input aria-label={translate('Description')} placeholder={l.itemName} value={l.description} onChange={(e) => setLine(l.key, { description: e.target.value })} /></td>
        <td>{l.hsnCode || '—'}</td>
        <td>{l.unit || '—'}</td>
        <td><input aria-label={translate('Quantity *')} inputMode="decimal" className={qtyBad ? 'bad' : undefined} value={l.quantity}
          onChange={(e) => setLine(l.key, { quantity: e.target.value })} /></td>
        <td><input aria-label={translate('Agreed rate (₹)')} inputMode="decimal" placeholder="0.00" value={l.unitCost} onChange={(e) => setLine(l.key, { unitCost: e.target.value })} /></td>
        <td><button type="button" className="btn" aria-label={translate('Remove')} disabled={single} onClick={remove}>✕</button></td>
      </tr>
      <tr><td colSpan={7} className="po-line-note">
        <LineDescriptionField value={l.note === '' ? undefined : l.note} onChange={(v) => setLine(l.key, { note: v ?? '' })} />
      </td></tr>
    </>
  );
}
