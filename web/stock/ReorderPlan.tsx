// What to buy again and how much, from the cloud's plan; the ticked lines become draft orders.
import { useEffect, useState } from 'react';
import { draftReorderOrders, reorderPlan, setItemReorderPack } from '../cloud/endpoints/stock';
import { markText, translate, translateWith } from '../i18n/translate';
import { isQty, stockErrorText, supplierDays, trimQtyText } from './stockRules';

interface PlanItem { productId: string; name: string; supplier: { name: string } | null; onHand: string; avgDaily: string; packSize: string | null; packs: number | null; suggested: string }

export function ReorderPlan() {
  const [daysText, setDaysText] = useState('7');
  const days = supplierDays(daysText);
  const [items, setItems] = useState<PlanItem[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [qty, setQty] = useState<Record<string, string>>({});
  const [packs, setPacks] = useState<Record<string, string>>({});
  const [off, setOff] = useState<Set<string>>(new Set());
  const [note, setNote] = useState<string | null>(null);
  const [tick, setTick] = useState(0);
  useEffect(() => {
    let live = true;
    reorderPlan(days, 30).then((r) => { if (live) { setItems(((r as { items?: PlanItem[] }).items) ?? []); setError(null); } },
      (e) => { if (live) setError(stockErrorText(e)); });
    return () => { live = false; };
  }, [days, tick]);

  const withSupplier = (items ?? []).filter((i) => i.supplier);
  const noSupplier = (items ?? []).filter((i) => !i.supplier).map((i) => i.name);

  const savePack = async (it: PlanItem) => {
    const t = (packs[it.productId] ?? it.packSize ?? '').trim();
    if (t === (it.packSize ?? '')) return;
    if (t !== '' && !/^\d+(\.\d{1,3})?$/.test(t)) { setError(translate('The pack size is a number, like 10.')); return; }
    if (t !== '' && !isQty(t)) { setError(translate('The pack size must be more than zero.')); return; }
    try {
      await setItemReorderPack(it.productId, { packSize: t === '' ? null : t });
      setPacks(({ [it.productId]: _p, ...rest }) => rest);
      setQty(({ [it.productId]: _q, ...rest }) => rest);
      setTick((n) => n + 1);
    } catch (e) {
      setError(stockErrorText(e));
    }
  };

  const makeDrafts = async () => {
    const lines = withSupplier.filter((i) => !off.has(i.productId)).map((i) => ({ productId: i.productId, quantity: (qty[i.productId] ?? i.suggested).trim() }))
      .filter((l) => isQty(l.quantity));
    try {
      const r = (await draftReorderOrders({ leadDays: days, items: lines })) as { orders?: Array<{ orderNumber: string; vendorName: string }>; noSupplier?: Array<{ name: string }> };
      const missing = (r.noSupplier ?? []).map((n) => n.name);
      setNote([...(r.orders ?? []).map((o) => `${o.orderNumber} · ${o.vendorName}`),
        missing.length ? translateWith('No supplier on record for: {0}. Buy them once with a purchase bill, or order them by hand.', missing.join(', ')) : ''].filter(Boolean).join(' '));
    } catch (e) {
      setError(stockErrorText(e));
    }
  };

  return (
    <div className="card" style={{ padding: '18px 20px', borderRadius: 14 }}>
      <label className="field" style={{ maxWidth: 220 }}>
        <span>{translate('Supplier takes (days)')}</span>
        <input inputMode="numeric" value={daysText} onChange={(e) => setDaysText(e.target.value.replace(/\D/g, ''))} />
      </label>
      {error && <div className="error-text" role="alert">{error}</div>}
      {items === null && !error && <div className="muted">{translate('Reading…')}</div>}
      {items && withSupplier.length === 0 && noSupplier.length === 0 && <div className="muted">{translate('Nothing needs ordering right now.')}</div>}
      {withSupplier.length > 0 && (
        <table className="table" style={{ width: '100%', fontSize: 13, marginTop: 10 }}>
          <thead><tr>{[markText('Item'), markText('Supplier'), markText('In hand'), markText('Sells a day'), markText('Pack of'), markText('Order')].map((h) => <th key={h} style={{ textAlign: 'left' }}>{translate(h)}</th>)}</tr></thead>
          <tbody>
            {withSupplier.map((i) => (
              <tr key={i.productId} style={{ opacity: off.has(i.productId) ? 0.5 : 1 }}>
                <td><label><input type="checkbox" aria-label={translateWith('Order {0}', i.name)} checked={!off.has(i.productId)}
                  onChange={() => setOff((s) => { const n = new Set(s); if (n.has(i.productId)) n.delete(i.productId); else n.add(i.productId); return n; })} /> {i.name}</label></td>
                <td>{i.supplier?.name}</td>
                <td>{trimQtyText(i.onHand)}</td>
                <td>{trimQtyText(i.avgDaily)}</td>
                <td><input style={{ width: 70 }} placeholder={translate('none')} aria-label={translateWith('Distributor pack of {0}', i.name)}
                  value={packs[i.productId] ?? i.packSize ?? ''} onChange={(e) => setPacks((p) => ({ ...p, [i.productId]: e.target.value }))}
                  onBlur={() => void savePack(i)} /></td>
                <td><input style={{ width: 80 }} aria-label={translate('Order')} value={qty[i.productId] ?? trimQtyText(i.suggested)}
                  onChange={(e) => setQty((q) => ({ ...q, [i.productId]: e.target.value }))} /></td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {noSupplier.length > 0 && (
        <p className="muted">{translateWith('Also running low, but never bought on a purchase bill, so there is no supplier to order from: {0}. Buy them once with a purchase bill and they join this list.', noSupplier.join(', '))}</p>
      )}
      {withSupplier.length > 0 && <button type="button" className="btn primary" onClick={() => void makeDrafts()}>{translate('Make draft purchase orders')}</button>}
      {note && <p role="status">{note}</p>}
    </div>
  );
}
