// What to buy again and how much, from the cloud's plan; the ticked lines become draft orders,
// one per supplier, which the shop then confirms.
import { useEffect, useState } from 'react';
import { confirmPurchaseOrder, draftReorderOrders, reorderPlan, setArticleReorder, setItemReorderPack } from '../cloud/endpoints/stock';
import { markText, plural, translate, translateWith } from '../i18n/translate';
import {
  draftLines, isQty, sizeCurveProblem, splitReorder, stockErrorText, supplierDays, trimQtyText, type PlanArticle, type PlanItem,
} from './stockRules';

const SIZE_CURVE_EXAMPLE = 'S:1, M:2, L:2, XL:1';
const QTY_TEXT = /^\d+(\.\d{1,3})?$/;
const CURVE_SOURCE: Record<string, string> = { typed: markText('size curve as you set it'), sales: markText('sizes split by what sold') };

export function ArticleLevels({ articles, onSaved }: { articles: readonly PlanArticle[]; onSaved: () => void }) {
  const [open, setOpen] = useState(false);
  const [edits, setEdits] = useState<Record<string, { level: string; curve: string }>>({});
  const [busy, setBusy] = useState<string | null>(null);
  const [saved, setSaved] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const valueOf = (a: PlanArticle) => edits[a.articleId] ?? { level: a.level ?? '', curve: a.sizeCurve ?? '' };
  const save = async (a: PlanArticle) => {
    const v = valueOf(a);
    setBusy(a.articleId);
    try {
      await setArticleReorder(a.articleId, { reorderLevel: v.level.trim() || null, sizeCurve: v.curve.trim() || null });
      setEdits(({ [a.articleId]: _e, ...rest }) => rest);
      setSaved(a.articleId);
      setError(null);
      onSaved();
    } catch (e) {
      setError(stockErrorText(e));
    } finally {
      setBusy(null);
    }
  };
  return (
    <div style={{ marginTop: 14 }}>
      <button type="button" className="btn" onClick={() => setOpen((o) => !o)}>
        {open ? translate('Hide article levels') : translateWith('Article levels and size curves ({0})', articles.length)}
      </button>
      {open && (
        <>
          <p className="muted" style={{ fontSize: 12.5 }}>{translate('Set the level for the whole article, not for each size. The size curve says how it is shared: S:1, M:2, L:2, XL:1 means of every 6 pieces 1 is S, 2 are M, 2 are L and 1 is XL. Leave the curve empty and the sizes are split by what each sold.')}</p>
          {error && <div className="error-text" role="alert">{error}</div>}
          <table className="table" style={{ width: '100%', fontSize: 13 }}>
            <thead><tr>{[markText('Article'), markText('Level (all sizes)'), markText('Size curve')].map((h) => <th key={h} style={{ textAlign: 'left' }}>{translate(h)}</th>)}<th /></tr></thead>
            <tbody>
              {articles.map((a) => {
                const v = valueOf(a);
                const edited = Boolean(edits[a.articleId]);
                const badCurve = sizeCurveProblem(v.curve);
                const valid = (v.level.trim() === '' || QTY_TEXT.test(v.level.trim())) && !badCurve;
                const set = (patch: Partial<typeof v>) => { setSaved(null); setEdits((e) => ({ ...e, [a.articleId]: { ...v, ...patch } })); };
                return (
                  <tr key={a.articleId}>
                    <td style={{ fontWeight: 600 }}>{a.name}</td>
                    <td><input style={{ width: 80 }} aria-label={translateWith('Level of {0}', a.name)} value={v.level} onChange={(e) => set({ level: e.target.value })} /></td>
                    <td><input style={{ width: 200, borderColor: badCurve ? 'var(--danger)' : undefined }} placeholder={SIZE_CURVE_EXAMPLE}
                      aria-label={translateWith('Size curve of {0}', a.name)} value={v.curve} onChange={(e) => set({ curve: e.target.value })} /></td>
                    <td>
                      <button type="button" className="btn" disabled={!edited || !valid || busy !== null} onClick={() => void save(a)}>{translate('Save')}</button>
                      {saved === a.articleId && <span className="muted" style={{ marginLeft: 6 }}>{translate('Saved')}</span>}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </>
      )}
    </div>
  );
}

export function ReorderPlan({ ordersOffered = true, go }: { ordersOffered?: boolean; go?: (r: { name: string }) => void }) {
  const [daysText, setDaysText] = useState('7');
  const days = supplierDays(daysText);
  const [plan, setPlan] = useState<{ items: PlanItem[]; articles: PlanArticle[] } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [qty, setQty] = useState<Record<string, string>>({});
  const [packs, setPacks] = useState<Record<string, string>>({});
  const [off, setOff] = useState<Set<string>>(new Set());
  const [orders, setOrders] = useState<Array<{ id: string; orderNumber: string; vendorName: string; confirmed?: boolean }>>([]);
  const [missing, setMissing] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);
  const [tick, setTick] = useState(0);
  useEffect(() => {
    let live = true;
    reorderPlan(days, 30).then((r) => {
      if (!live) return;
      const reply = r as { items?: PlanItem[]; articles?: PlanArticle[] };
      setPlan({ items: reply.items ?? [], articles: reply.articles ?? [] });
      setError(null);
    }, (e) => { if (live) setError(stockErrorText(e)); });
    return () => { live = false; };
  }, [days, tick]);

  const split = splitReorder(plan?.items ?? [], plan?.articles ?? []);
  const toggle = (id: string) => setOff((s) => { const n = new Set(s); if (n.has(id)) n.delete(id); else n.add(id); return n; });
  const orderBox = (id: string, suggested: string, name: string) => (
    <input style={{ width: 80 }} aria-label={translateWith('Order quantity of {0}', name)} value={qty[id] ?? trimQtyText(suggested)}
      onChange={(e) => setQty((q) => ({ ...q, [id]: e.target.value }))} />
  );
  const tick1 = (id: string, name: string) => (
    <input type="checkbox" aria-label={translateWith('Order {0}', name)} checked={!off.has(id)} onChange={() => toggle(id)} />
  );

  const savePack = async (it: PlanItem) => {
    const t = (packs[it.productId] ?? it.packSize ?? '').trim();
    if (t === (it.packSize ?? '')) return;
    if (t !== '' && !QTY_TEXT.test(t)) { setError(translate('The pack size is a number, like 10.')); return; }
    if (t !== '' && !isQty(t)) { setError(translate('The pack size must be more than zero.')); return; }
    try {
      await setItemReorderPack(it.productId, { packSize: t === '' ? null : t });
      setPacks(({ [it.productId]: _p, ...rest }) => rest);
      setQty(({ [it.productId]: _q, ...rest }) => rest);
      setError(null);
      setTick((n) => n + 1);
    } catch (e) {
      setError(stockErrorText(e));
    }
  };

  const makeDrafts = async () => {
    setBusy(true);
    try {
      const r = (await draftReorderOrders({ leadDays: days, items: draftLines(split.lines, off, qty) })) as {
        orders?: Array<{ id: string; orderNumber: string; vendorName: string }>; noSupplier?: Array<{ name: string }>;
      };
      setOrders(r.orders ?? []);
      setMissing((r.noSupplier ?? []).map((n) => n.name));
      setError(null);
    } catch (e) {
      setError(stockErrorText(e));
    } finally {
      setBusy(false);
    }
  };
  const confirm = async (id: string) => {
    try {
      await confirmPurchaseOrder(id);
      setOrders((os) => os.map((o) => (o.id === id ? { ...o, confirmed: true } : o)));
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
      <p className="muted" style={{ fontSize: 12.5 }}>{translate('Suggested order = average daily sales × days the supplier takes + the reorder level − stock in hand. An item without a reorder level is planned with a week of its sales.')}</p>
      {error && <div className="error-text" role="alert">{error}</div>}
      {plan === null && !error && <div className="muted">{translate('Reading…')}</div>}
      {plan && split.lines.length === 0 && split.noSupplier.length === 0 && <div className="muted">{translate('Nothing needs ordering right now.')}</div>}
      {split.orderItems.length > 0 && (
        <table className="table" style={{ width: '100%', fontSize: 13, marginTop: 10 }}>
          <thead><tr>{[markText('Item'), markText('Supplier'), markText('In hand'), markText('Sells a day'), markText('Pack of'), markText('Order')].map((h) => <th key={h} style={{ textAlign: 'left' }}>{translate(h)}</th>)}</tr></thead>
          <tbody>
            {split.orderItems.map((i) => (
              <tr key={i.productId} style={{ opacity: off.has(i.productId) ? 0.5 : 1 }}>
                <td><label>{tick1(i.productId, i.name)} {i.name}</label></td>
                <td>{i.supplier?.name}</td>
                <td>{trimQtyText(i.onHand)}</td>
                <td>{trimQtyText(i.avgDaily)}</td>
                <td>
                  <input style={{ width: 70 }} placeholder={translate('none')} aria-label={translateWith('Distributor pack of {0}', i.name)}
                    value={packs[i.productId] ?? i.packSize ?? ''} onChange={(e) => setPacks((ps) => ({ ...ps, [i.productId]: e.target.value }))}
                    onBlur={() => void savePack(i)} />
                  {i.packs != null && <div className="muted" style={{ fontSize: 11 }}>{plural('1 pack', '{0} packs', i.packs)}</div>}
                </td>
                <td>{orderBox(i.productId, i.suggested, i.name)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {split.toOrder.map((a) => (
        <div key={a.articleId} style={{ marginTop: 14 }} data-testid="reorder-article">
          <b>{a.name}</b>{' '}
          <span className="muted">
            {[translateWith('In hand {0}', trimQtyText(a.onHand)), a.level ? translateWith('Level {0}', trimQtyText(a.level)) : '',
              translate(CURVE_SOURCE[a.curveSource ?? ''] ?? markText('sizes split equally'))].filter(Boolean).join(' · ')}
          </span>
          <table className="table" style={{ width: '100%', fontSize: 13 }}>
            <thead><tr>{[markText('Size'), markText('Colour'), markText('Supplier'), markText('In hand'), ...(a.level ? [markText('Share of level')] : []), markText('Order')]
              .map((h) => <th key={h} style={{ textAlign: 'left' }}>{translate(h)}</th>)}</tr></thead>
            <tbody>
              {a.sizes.map((s) => (
                <tr key={s.productId} style={{ opacity: s.supplier && off.has(s.productId) ? 0.5 : 1 }}>
                  <td>{s.supplier ? <label>{tick1(s.productId, s.name)} {s.size ?? ''}</label> : s.size ?? ''}</td>
                  <td>{s.colour ?? ''}</td>
                  <td>{s.supplier?.name ?? <span className="muted">{translate('no supplier yet')}</span>}</td>
                  <td>{trimQtyText(s.onHand)}</td>
                  {a.level && <td>{trimQtyText(s.target ?? '')}</td>}
                  <td>{s.supplier ? orderBox(s.productId, s.suggested, s.name) : trimQtyText(s.suggested)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      ))}
      {split.noSupplier.length > 0 && (
        <p className="muted">{translateWith('Also running low, but never bought on a purchase bill, so there is no supplier to order from: {0}. Buy them once with a purchase bill and they join this list.', split.noSupplier.join(', '))}</p>
      )}
      {split.lines.length > 0 && ordersOffered && (
        <button type="button" className="btn primary" disabled={busy} onClick={() => void makeDrafts()}>{busy ? translate('Saving…') : translate('Make draft purchase orders')}</button>
      )}
      {missing.length > 0 && <p role="status">{translateWith('No supplier on record for: {0}. Buy them once with a purchase bill, or order them by hand.', missing.join(', '))}</p>}
      {orders.length > 0 && (
        <div className="card" style={{ padding: '12px 16px', borderRadius: 12, marginTop: 12 }}>
          <b>{translate('Draft orders — check, then confirm')}</b>
          {orders.map((o) => (
            <div key={o.id} className="between" style={{ padding: '6px 0', borderTop: '1px solid var(--line)' }}>
              <span>{`${o.orderNumber} · ${o.vendorName}`}</span>
              <button type="button" className="btn" disabled={o.confirmed} onClick={() => void confirm(o.id)}>{o.confirmed ? translate('Confirmed') : translate('Confirm')}</button>
            </div>
          ))}
          <p className="muted" style={{ fontSize: 12 }}>{translate('Drafts are never sent to anyone. Open them under Purchases → Orders to change them; confirm when they are right.')}</p>
          {go && <button type="button" className="btn link" onClick={() => go({ name: 'purchaseOrders' })}>{translate('Open purchase orders')}</button>}
        </div>
      )}
      {(plan?.articles.length ?? 0) > 0 && <ArticleLevels articles={plan!.articles} onSaved={() => setTick((n) => n + 1)} />}
    </div>
  );
}
