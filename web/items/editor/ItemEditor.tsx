// The form that makes and changes a goods item: HSN and GST first, then prices, units, stock
// tracking, category, photo, sizes and the stock card. A new item goes to the cloud when online
// and stays on this computer otherwise; what needs the cloud says so.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { getProduct, getProductImage, listUnits, listVariantsOf, newBarcode, setProductImage } from '../../cloud/endpoints/products';
import { all, cached, idsOf, type LocalRow } from '../../cloud/localdb';
import { pullChanges } from '../../cloud/sync/pull';
import { markText, plural, translate, translateWith } from '../../i18n/translate';
import { hsnDigits, isOwnerAdminOrAccountant, useGstQuestions } from '../../billing/settings';
import { tradeFieldsOn, tradeFieldsOnCached } from '../../cloud/cache/shopLookups';
import { jewelFieldProblem } from '../../trades/jewellery/ornamentPricing';
import { istDay } from '../../shell/format';
import type { DeskBusiness, Route } from '../../shell/frame/route';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useOnline } from '../../shell/state/hooks';
import { batchesAllowed, tradeKeepsStock } from '../../trades/trades';
import { useTrade } from '../../trades/useTrade';
import { tradeWord } from '../../trades/vocabulary';
import { freeBarcode } from '../codes';
import { ScanButton } from '../ScanButton';
import type { Product, UnitRate } from '../product';
import { productPayload, touchesSizeWideFields } from '../payload';
import { CategoryPicker } from '../categories/CategoryPicker';
import { batchByDefault, dishDefaults, stripUnitDefault, suggestStrip, garmentDefaultUnit, itemFormPlan, rateCorrectionNote, trackingHints, unitChoices, variantAxesTitle } from './formPlan';
import { GstBlock } from './GstBlock';
import { blankForm, editPatch, factorFromConversions, formFromRow, invalidBoxes, newUnitRow, productFormOf, unsavedKeys, withUnitRates, type ItemFormState, type UnitConversion } from './itemForm';
import { CustomFieldInputs, useItemCustomFields } from './CustomFieldInputs';
import { ItemStockPanel } from './ItemStockPanel';
import { RecipePanel } from './RecipePanel';
import { TradeItemFields } from './TradeItemFields';
import { PhotoCard, shrinkPhoto } from './PhotoCard';
import { forgetHandedOver, handedOver } from './handoff';
import { deleteItem, saveEdit, saveNewItem } from './saveItem';
import { ItemSizesPanel } from './SizesPanel';
import { useBarcodeAnswer } from '../list/barcodeAnswer';

export interface ItemPrefill {
  name?: string; barcode?: string; hsnCode?: string; unit?: string | null; sellingPricePaise?: number | null;
  purchasePricePaise?: number | null; mrpPaise?: number | null; gstVariant?: string;
  // Buying units known before the item exists (a scanned bill's pack: 1 BOX = 12 PCS).
  unitRates?: UnitRate[];
}

const PLACEHOLDERS: Record<string, [string, string, string]> = {
  kirana: [markText('e.g. Toor dal (loose)'), markText('Sold loose by weight'), markText('kg, gm, ltr, pkt')],
  retail: [markText('e.g. Aashirvaad Atta 5kg'), markText('Whole wheat, 5 kg pack'), markText('pcs, kg, pkt, box')],
  pharmacy: [markText('e.g. Paracetamol 500mg'), markText('Strip of 10 tablets'), markText('strip, bottle, tube, box')],
  garments: [markText('e.g. Cotton kurta'), markText('Cotton kurta, size M'), markText('pcs, set, mtr')],
  restaurant: [markText('e.g. Paneer butter masala'), markText('Paneer butter masala, half plate'), markText('plate, half, bowl')],
  automobile: [markText('e.g. Exide car battery 35Ah'), markText('Car battery, 36 months warranty'), markText('pcs, set, pair, ltr')],
  jewellery: [markText('e.g. Gold ring 22K'), markText('22K ring, 4.250 g, HUID on the tag'), markText('pcs, gms, pair, set')],
  other: [markText('e.g. Steel water bottle 1L'), markText('Steel, 1 litre, blue cap'), markText('pcs, kg, box, pkt')],
};

const errText = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : translate(fallback));
const NOT_HERE = markText('This item is not on this computer and could not be checked right now. Connect to the internet and open it again from Inventory.');
const RATE_NEEDED = markText('Enter the GST rate for this item — or switch on "GST exempt" if no GST applies. Type the HSN code and Quorvel suggests the rate.');

type Loaded = { row: Product; serverId: string | null; localId: string | null } | null;

export function ItemEditor({ go, business, editId, prefill, addUnitRates, onCreated, onCancel, onSaved, focus, atDishRate = true, barMode = false }: {
  go?: (r: Route) => void; onSignedOut?: () => void; business?: DeskBusiness | null; editId?: string; prefill?: ItemPrefill;
  /** Buying units to add to an item being edited, left for the user to save. */
  addUnitRates?: UnitRate[];
  onCreated?: (row: Record<string, unknown>) => void; onCancel?: () => void; onSaved?: () => void; focus?: string;
  atDishRate?: boolean; barMode?: boolean;
}) {
  const online = useOnline();
  const tc = useTrade();
  const trade = tc.trade;
  const rules = useGstQuestions(online);
  const digits = hsnDigits();
  const editing = !!editId;
  const today = istDay();
  // A row the cloud has just listed (the sizes of an item) fills the form on the first frame.
  const [handed] = useState(() => (editId && online ? handedOver(editId) : null));
  const [loaded, setLoaded] = useState<Loaded | undefined>(!editing ? null : handed ? { row: handed, serverId: handed.id ?? null, localId: null } : undefined);
  const [form, setForm] = useState<ItemFormState>(() => {
    const f = blankForm(today);
    if (handed) return withUnitRates(formFromRow(handed, today), addUnitRates);
    if (editing || !prefill) return f;
    const r = (p: number | null | undefined) => (typeof p === 'number' ? String(p / 100) : '');
    return withUnitRates({ ...f, name: prefill.name ?? '', barcode: prefill.barcode ?? '', hsnCode: prefill.hsnCode ?? '', unit: prefill.unit ?? '',
      unitByHand: !!prefill.unit, salePrice: r(prefill.sellingPricePaise), purchasePrice: r(prefill.purchasePricePaise), mrp: r(prefill.mrpPaise),
      gstVariant: prefill.gstVariant ?? null }, prefill.unitRates);
  });
  const touched = useRef(false);
  const set = useCallback((p: Partial<ItemFormState>) => { touched.current = true; setForm((f) => ({ ...f, ...p })); }, []);
  const [photo, setPhoto] = useState<string | null | undefined>(undefined);
  const [current, setCurrent] = useState<string | null | undefined>(editing ? undefined : null);
  const [photoNote, setPhotoNote] = useState<string | null>(null);
  const [blockText, setBlockText] = useState('');
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const [notes, setNotes] = useState<{ lines: string[]; then: () => void } | null>(null);
  const [opened, setOpened] = useState<Set<string>>(new Set());
  const [sizeCount, setSizeCount] = useState(0);
  const [stripNote, setStripNote] = useState<'TAB' | 'PCS' | null>(null);
  const [allSizes, setAllSizes] = useState(true);
  const [units, setUnits] = useState<string[]>([]);
  const [conversions, setConversions] = useState<UnitConversion[]>([]);
  const nameRef = useRef<HTMLInputElement>(null);

  // Opening an edit: the cloud's copy of a synced item, else the kept one.
  useEffect(() => {
    if (!editId) return;
    let live = true;
    void (async () => {
      const { localId, serverId, row } = await idsOf('products', editId).catch(() => ({ localId: null, serverId: null, row: undefined }));
      const kept = row && !row.deletedAt ? (row as unknown as Product) : null;
      const fromCloud = online && !!serverId && row?._sync !== 'pending';
      // The kept copy fills the form at once; the cloud's copy replaces it while nothing was typed.
      if (kept && live) {
        if (!touched.current) setForm(withUnitRates(formFromRow(kept, today), addUnitRates));
        setLoaded({ row: kept, serverId: serverId ?? null, localId });
      }
      let found: Product | null = null;
      if (fromCloud) found = (await getProduct(serverId!).catch(() => null)) as Product | null;
      if (!live) return;
      if (found) {
        if (!touched.current) setForm(withUnitRates(formFromRow(found, today), addUnitRates));
        setLoaded({ row: found, serverId: serverId ?? (found.id && !row ? String(found.id) : null), localId });
      } else if (!kept && handed) {
        found = handed;
      } else if (!kept) { setLoaded(null); return; }
      found ??= kept!;
      const sid = serverId ?? null;
      if (online && sid) getProductImage(sid).then((r) => live && setCurrent(((r as { imageUrl?: string })?.imageUrl) ?? null)).catch(() => live && setCurrent(null));
      else setCurrent(row?.imageDataUrl ?? null);
      if (online && sid && !found.parentProductId) listVariantsOf(sid).then((r) => live && setSizeCount(((r as { items?: unknown[] })?.items ?? []).length)).catch(() => undefined);
      else setSizeCount((cached('products') ?? []).filter((p) => !p.deletedAt && (p.parentProductId === sid || p.parentProductId === localId)).length);
    })();
    return () => { live = false; };
  }, [editId]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    if (!online) return;
    listUnits().then((r) => {
      const reply = r as { units?: Array<{ symbol?: string; isActive?: boolean }>; conversions?: UnitConversion[] } | null;
      setUnits((reply?.units ?? []).filter((u) => u.isActive !== false && u.symbol).map((u) => String(u.symbol)));
      setConversions(Array.isArray(reply?.conversions) ? reply.conversions : []);
    }).catch(() => undefined);
  }, [online]);

  // The shop's answer on barcodes decides whether an empty barcode box is offered.
  const barcodeAnswer = useBarcodeAnswer();
  const plan = useMemo(() => itemFormPlan(tc, barcodeAnswer), [tc, barcodeAnswer]);
  // A restaurant's stock item (not on the menu) has no dish stock switch.
  const tradePlan = useMemo(() => (trade === 'restaurant' && form.notForSale ? { ...plan, fields: plan.fields.filter((f) => f !== 'tracksStock') } : plan),
    [plan, trade, form.notForSale]);
  const customFields = useItemCustomFields();
  const row = loaded?.row ?? null;
  const variantItem = !!row?.parentProductId;
  const batchOk = batchesAllowed(trade, plan.batch !== 'off', tc.sections, tc.prefOn('item.batch'), form.tracksBatches);

  // New item: the trade's first values, once the trade is read.
  const started = useRef(false);
  useEffect(() => {
    if (editing || !tc.ready || started.current) return;
    started.current = true;
    const dish = dishDefaults(trade, false, { hsnCode: prefill?.hsnCode, purchasePricePaise: prefill?.purchasePricePaise });
    setForm((f) => ({ ...f, ...(dish ? { hsnCode: dish.hsnCode, rate: String(dish.gstRateBps / 100) } : {}),
      ...(batchByDefault(plan, false) ? { tracksBatches: true } : {}) }));
  }, [tc.ready]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    if (trade === 'garments' && !form.unitByHand && !editing) {
      const u = garmentDefaultUnit(form.hsnCode, form.name);
      if (u !== form.unit) set({ unit: u });
    }
  }, [trade, form.hsnCode, form.name, form.unitByHand]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    if (loaded === undefined) return;
    const el = focus ? document.getElementById(focus) : nameRef.current;
    el?.focus();
  }, [loaded === undefined]); // eslint-disable-line react-hooks/exhaustive-deps

  const bad = invalidBoxes(form, { variantItem, hsnDigits: digits });
  const canSave = !!form.name.trim() && bad.size === 0 && !blockText && !busy && !notes && loaded !== undefined;
  const [namePh, descPh, unitPh] = (PLACEHOLDERS[trade ?? 'other'] ?? PLACEHOLDERS.other)!;
  const axis = variantAxesTitle(plan);
  const hints = trackingHints(trade);
  const showsPurchase = isOwnerAdminOrAccountant(business?.role ?? null);
  const openBlock = (k: string) => setOpened((s) => new Set([...s, k]));
  const shown = (k: 'pricing' | 'stockRule' | 'otherUnits' | 'batch' | 'serial' | 'variants', hasValue: boolean) =>
    plan[k] === 'on' || (plan[k] === 'more' && (hasValue || opened.has(k)));

  const leave = (then?: () => void) => (then ? then() : go?.({ name: 'items' }));
  const finish = (lines: string[], then: () => void) => (lines.length ? setNotes({ lines, then }) : then());

  const pickPhoto = async (file: File) => {
    setPhotoNote(null);
    try { setPhoto(await shrinkPhoto(file)); } catch (e) { setPhotoNote(errText(e, markText('Could not read that picture.'))); }
  };

  const save = async () => {
    if (!canSave) return;
    if (!form.rate.trim() && !form.exempt) { setErr(translate(RATE_NEEDED)); document.getElementById('item-rate')?.focus(); return; }
    const jewel = jewelFieldProblem(form.tradeFields ?? {}, (t) => translate(t));
    if (jewel) { setErr(jewel.text); return; }
    setBusy(true); setErr(null);
    try {
      const accepted = !(form.tradeFields || loaded?.row.tradeFields) ? false : online ? await tradeFieldsOn() : tradeFieldsOnCached();
      if (!editing) {
        const body = productPayload(productFormOf(form), accepted);
        const keepsStock = tradeKeepsStock(trade);
        const res = await saveNewItem(body, {
          photo: photo ?? null,
          opening: keepsStock && form.openingQty.trim() ? { quantity: form.openingQty.trim(), asOf: form.asOf, batchNo: form.tracksBatches ? form.batchNo.trim() : '',
            mfgDate: form.tracksBatches ? form.mfgDate : '', expDate: form.tracksBatches ? form.expDate : '' } : null,
          lowStock: keepsStock && form.lowStock.trim() ? form.lowStock.trim() : null, tracksSerials: form.tracksSerials,
        }, online);
        const note = rateCorrectionNote(res.corrected, !!form.askCa && form.askCa.reason.trim().length >= 3, form.askCa?.rate ? Number(form.askCa.rate) * 100 : null);
        const lines = [...(res.local ? [] : [translateWith(markText('“{0}” was saved.'), form.name.trim())]), ...res.problems, ...(note ? [note] : [])];
        // A main item of a trade that makes sizes opens its own form, where the sizes are made.
        const twin = form.twin;
        const then = () => (onCreated ? onCreated(res.row)
          : twin ? go?.({ name: 'newItem', prefill: { name: twin.name, sellingPricePaise: null, unit: form.unit.trim() || null, hsnCode: form.hsnCode.trim(), gstVariant: twin.variant } })
          : !res.local && plan.variants === 'on' && typeof res.row.id === 'string' ? go?.({ name: 'editItem', id: res.row.id }) : leave());
        if (res.problems.length || note) setNotes({ lines, then }); else then();
      } else if (loaded) {
        const id = loaded.localId ?? loaded.serverId ?? editId!;
        const patch = editPatch(loaded.row, form, { tradeFieldsOn: accepted, variantItem, online });
        const wide = online && sizeCount > 0 && allSizes && touchesSizeWideFields(patch);
        if (wide) patch.applyToSizes = true;
        const res = await saveEdit(id, patch, online);
        forgetHandedOver(loaded.serverId ?? id);
        if (wide) pullChanges().catch(() => undefined);
        const lines: string[] = [];
        const missed = unsavedKeys(patch, res.reply).filter((k) => !(res.corrected && (k === 'defaultGstRateBps' || k === 'isGstExempt')));
        if (res.outcome === 'queued') lines.push(translate(markText('Saved on this computer. It goes to the cloud when the connection returns.')));
        if (missed.length) lines.push(translateWith(markText('The cloud did not keep these changes: {0}. Check them and save again.'), missed.join(', ')));
        const note = rateCorrectionNote(res.corrected, !!form.askCa && form.askCa.reason.trim().length >= 3);
        if (note) lines.push(note);
        if (photo !== undefined && online && loaded.serverId) {
          try { await setProductImage(loaded.serverId!, { imageDataUrl: photo }); } catch (e) {
            lines.push(translateWith(markText('The item was saved, but its photo was not: {0}.'), errText(e, markText('no reply'))));
          }
        }
        // A size or colour goes back to its main item's form, where it was opened from.
        const parentId = loaded.row.parentProductId;
        finish(lines, () => (onSaved ? onSaved() : parentId ? go?.({ name: 'editItem', id: parentId }) : leave()));
      }
    } catch (e) {
      setErr(errText(e, markText('Could not save the item')));
    } finally {
      setBusy(false);
    }
  };

  const generateBarcode = async () => {
    try {
      const r = online ? ((await newBarcode().catch(() => null)) as { barcode?: string } | null) : null;
      let code = r?.barcode;
      if (!code) code = freeBarcode(new Set((await all('products')).map((p: LocalRow) => String(p.barcode ?? '')).filter(Boolean)));
      set({ barcode: code });
    } catch (e) { setErr(errText(e, markText('Could not make a barcode'))); }
  };

  const remove = async () => {
    if (!editId) return;
    setBusy(true); setErr(null);
    try {
      await deleteItem(loaded?.localId ?? editId, online);
      if (sizeCount) pullChanges().catch(() => undefined);
      onSaved ? onSaved() : leave();
    } catch (e) { setErr(errText(e, markText('Could not delete the item'))); setBusy(false); }
  };

  if (editing && loaded === undefined) return <div className="page"><SkeletonRows count={6} /></div>;
  if (editing && loaded === null) return <div className="page"><div className="notice" role="status">{translate(NOT_HERE)}</div></div>;

  const cls = (k: string) => (bad.has(k) ? 'invalid' : undefined);
  const synced = !!loaded?.serverId && loaded.row._sync !== 'pending';
  const saveLabel = busy ? translate('Saving…') : editing ? translate('Save changes') : onCreated ? translate('Save and use') : translate(tradeWord(trade, 'saveItem'));
  const allUnits = unitChoices(plan.units.length ? plan.units : ['PCS', 'KGS', 'LTR', 'BOX'], units);
  return (
    <form className="page item-editor" style={{ display: 'grid', gap: 12, maxWidth: 880 }} onSubmit={(e) => { e.preventDefault(); void save(); }}>
      <div className="between" style={{ flexWrap: 'wrap', gap: 8 }}>
        <div>
          <h1 style={{ margin: 0, fontSize: onCreated || onSaved ? 22 : 30 }}>{translate(tradeWord(trade, editing ? 'editItem' : 'addItem'))}</h1>
          <div className="muted">{translate(editing && !online ? markText('Offline — a change is saved on this computer and syncs when the connection returns.') : markText('Name and HSN drive GST reporting — get these right.'))}</div>
        </div>
        <div className="row" style={{ gap: 8, alignItems: 'center' }}>
          {blockText && <span className="error small">{blockText}</span>}
          <button type="button" className="btn" onClick={() => (onCancel ? onCancel() : leave())}>{translate('Cancel')}</button>
          <button type="submit" className="btn primary" disabled={!canSave} title={blockText || undefined}>{saveLabel}</button>
        </div>
      </div>
      {editing && sizeCount > 0 && (
        <label className="row" style={{ gap: 6 }}>
          <input type="checkbox" checked={online && allSizes} disabled={!online} onChange={(e) => setAllSizes(e.target.checked)} />
          {online ? plural(markText('Change the price, MRP, brand and season of its {0} size too'), markText('Change the price, MRP, brand and season of all {0} sizes too'), sizeCount)
            : translate('Connect to change all its sizes at once')}
        </label>
      )}
      {err && <div className="error" role="alert">{err}</div>}
      {notes && (
        <div className="notice" role="status">
          {notes.lines.map((l) => <div key={l}>{l}</div>)}
          <button type="button" className="btn primary" onClick={() => { const t = notes.then; setNotes(null); t(); }}>{translate('OK')}</button>
        </div>
      )}

      <section className="card" style={{ padding: 12, display: 'grid', gap: 8 }}>
        <label className="field">{translate('Item name *')}
          <input ref={nameRef} id="item-name" required maxLength={200} placeholder={translate(namePh)} value={form.name} onChange={(e) => set({ name: e.target.value })} /></label>
        <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
          <label className="field">{translate('Item code / SKU')}
            <input id="item-sku" maxLength={64} placeholder={translate('optional')} value={form.sku} onChange={(e) => set({ sku: e.target.value })} /></label>
          {(plan.barcode || form.barcode) && (
            <div style={{ display: 'grid', gap: 4 }}>
              <label className="field">{translate('Barcode')}
                <input id="item-barcode" maxLength={64} placeholder={translate('scan or type — optional')} value={form.barcode} onChange={(e) => set({ barcode: e.target.value.slice(0, 64) })} /></label>
              <div className="row" style={{ gap: 6 }}>
                {!form.barcode && <button type="button" className="btn link" onClick={() => void generateBarcode()}>{translate('Generate barcode')}</button>}
                <ScanButton onCode={(c) => { set({ barcode: c.slice(0, 64) }); return c.slice(0, 64); }} />
              </div>
            </div>
          )}
        </div>
        <label className="field">{translate('Description')}
          <input id="item-description" maxLength={500} placeholder={translate(descPh)} value={form.description} onChange={(e) => set({ description: e.target.value })} /></label>
        <div className="muted small">{translate('Printed under the item name on every invoice that carries it.')}</div>
        {variantItem && (
          <div className="row" style={{ gap: 8 }}>
            <label className="field">{axis.first}<input maxLength={32} className={cls('size')} placeholder={trade === 'restaurant' ? translate('Half, Full') : translate('M, 40, XL')} value={form.size} onChange={(e) => set({ size: e.target.value })} /></label>
            {axis.second && <label className="field">{axis.second}<input maxLength={32} placeholder={translate('Navy')} value={form.colour} onChange={(e) => set({ colour: e.target.value })} /></label>}
            {bad.has('size') && <div className="error small">{translate('A size or a colour is needed to tell this apart from the main item.')}</div>}
          </div>
        )}
      </section>

      <section className="card" style={{ padding: 12 }} aria-label={translate('GST')}>
        <GstBlock form={form} set={set} online={online} trade={trade} rules={rules} isNew={!editing} atDishRate={atDishRate} barMode={barMode}
          hsnDigits={digits} bad={bad} onProblem={setBlockText} offerTwin={!editing && !onCreated} />
      </section>

      <section className="card" style={{ padding: 12, display: 'grid', gap: 8 }}>
        <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
          <label className="field">{translate('Sale price (₹)')}
            <input id="item-price" inputMode="decimal" className={cls('salePrice')} value={form.salePrice} onChange={(e) => set({ salePrice: e.target.value })} /></label>
          {showsPurchase && <label className="field">{translate('Purchase price (₹)')}
            <input id="item-purchase" inputMode="decimal" className={cls('purchasePrice')} value={form.purchasePrice} onChange={(e) => set({ purchasePrice: e.target.value })} /></label>}
          {(plan.cess === 'on' || form.cess) && <label className="field">{translate('Cess (%)')}
            <input inputMode="decimal" className={cls('cess')} value={form.cess} onChange={(e) => set({ cess: e.target.value })} /></label>}
        </div>
        <label className="field">{translate('Unit of measure')}
          <input id="item-unit" maxLength={10} placeholder={translate(unitPh)} value={form.unit} onChange={(e) => set({ unit: e.target.value.toUpperCase(), unitByHand: true })} /></label>
        <div className="row" role="group" aria-label={translate('Units for this trade')} style={{ gap: 6, flexWrap: 'wrap' }}>
          {allUnits.map((u) => <button key={u} type="button" className={`chip${form.unit === u ? ' on' : ''}`} aria-pressed={form.unit === u} onClick={() => set({ unit: u, unitByHand: true })}>{u}</button>)}
        </div>
        {suggestStrip(trade, editing, form.unitRows) && (
          <div><button type="button" className="chip" onClick={() => {
            const d = stripUnitDefault(allUnits);
            set({ unit: d.base, unitByHand: true, unitRows: [...form.unitRows, newUnitRow(d.unit, d.factor)] });
            openBlock('otherUnits');
            setStripNote(d.base);
          }}>{translate('Sold by strip, also loose tablets')}</button></div>
        )}
        {stripNote && <div className="muted small">{translate(stripNote === 'PCS'
          ? markText('Here 1 PCS is one tablet. Type how many tablets are in a strip, and the strip\'s own selling rate.')
          : markText('Type how many tablets are in a strip, and the strip\'s own selling rate.'))}</div>}
        {shown('otherUnits', form.unitRows.length > 0) && (
          <div style={{ display: 'grid', gap: 6 }}>
            <b>{translate('Sell in other units too')}</b>
            {form.unitRows.map((r, i) => (
              <div key={r.key} className="row" style={{ gap: 6, alignItems: 'center', flexWrap: 'wrap' }}>
                <input aria-label={translate('Unit, e.g. BOX')} placeholder={translate('Unit, e.g. BOX')} maxLength={10} className={cls(`unit:${r.key}`)} value={r.unit}
                  onChange={(e) => {
                    const unit = e.target.value.toUpperCase();
                    // An empty factor is filled from the shop's unit conversions.
                    set({ unitRows: form.unitRows.map((x, j) => (j === i ? { ...x, unit, factor: x.factor.trim() ? x.factor : factorFromConversions(unit, form.unit, conversions) } : x)) });
                  }} />
                <span>=</span>
                <input aria-label={translateWith(markText('How many {0} in one'), form.unit || translate('base units'))} placeholder={translate('How many')} value={r.factor}
                  onChange={(e) => set({ unitRows: form.unitRows.map((x, j) => (j === i ? { ...x, factor: e.target.value } : x)) })} />
                <span>{`${form.unit} ·`}</span>
                <input aria-label={translate('Rate for this unit in rupees')} placeholder={translate('Rate ₹')} value={r.rate}
                  onChange={(e) => set({ unitRows: form.unitRows.map((x, j) => (j === i ? { ...x, rate: e.target.value } : x)) })} />
                {trade === 'pharmacy' && <input aria-label={translate('MRP printed on this pack in rupees')} placeholder={translate('MRP on this pack ₹')} value={r.mrp}
                  onChange={(e) => set({ unitRows: form.unitRows.map((x, j) => (j === i ? { ...x, mrp: e.target.value } : x)) })} />}
                <button type="button" className="btn link" onClick={() => set({ unitRows: form.unitRows.filter((_, j) => j !== i) })}>{translate('Remove')}</button>
              </div>
            ))}
            {form.unitRows.length < 10 && <div><button type="button" className="btn link" onClick={() => set({ unitRows: [...form.unitRows, newUnitRow()] })}>{translate('+ Add a unit (box, dozen…)')}</button></div>}
          </div>
        )}
        {shown('pricing', !!(form.mrp || form.minPrice || form.discount || form.includesTax !== 'shop')) && (
          <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
            <label className="field">{translate('MRP (₹)')}<input inputMode="decimal" className={cls('mrp')} value={form.mrp} onChange={(e) => set({ mrp: e.target.value })} /></label>
            <label className="field">{translate('Lowest selling price (₹)')}<input inputMode="decimal" className={cls('minPrice')} value={form.minPrice} onChange={(e) => set({ minPrice: e.target.value })} /></label>
            <label className="field">{translate('Default discount')}<input inputMode="decimal" className={cls('discount')} value={form.discount} onChange={(e) => set({ discount: e.target.value })} /></label>
            <button type="button" className="btn small" aria-label={translateWith(markText('Default discount is in {0} — switch'), translate(form.discountMode === '%' ? 'percent' : 'rupees'))}
              onClick={() => set({ discountMode: form.discountMode === '%' ? '₹' : '%' })}>{form.discountMode}</button>
            {trade !== 'jewellery' && (
              <label className="field">{translate('Price includes GST')}
                <select value={form.includesTax} onChange={(e) => set({ includesTax: e.target.value as ItemFormState['includesTax'] })}>
                  <option value="shop">{translate('Shop default')}</option><option value="yes">{translate('Yes')}</option><option value="no">{translate('No')}</option>
                </select></label>
            )}
            <div className="muted small">{translate('The default discount is filled in when the item is added to a bill. The lowest price warns when a bill goes under it.')}</div>
          </div>
        )}
        {shown('stockRule', !!form.stockPolicy) && (
          <label className="field">{translate('Selling past zero stock')}
            <select value={form.stockPolicy} onChange={(e) => set({ stockPolicy: e.target.value as ItemFormState['stockPolicy'] })}>
              <option value="">{translate('Shop default')}</option><option value="ALLOW">{translate('Allow')}</option>
              <option value="WARN">{translate('Warn')}</option><option value="BLOCK">{translate('Stop the bill')}</option>
            </select></label>
        )}
        {batchOk && shown('batch', form.tracksBatches) && (
          <label className="row" style={{ gap: 6 }}>
            <input type="checkbox" checked={form.tracksBatches} disabled={editing && !online} onChange={(e) => set({ tracksBatches: e.target.checked })} />{hints.batch}
          </label>
        )}
        {editing && batchOk && shown('batch', form.tracksBatches) && <div className="muted small">{translate(online
          ? markText('Batch tracking can be changed while it strands no stock: on only for an item with no stock, off once no batch holds any.')
          : markText('Connect to the internet to change batch tracking.'))}</div>}
        {shown('serial', form.tracksSerials) && (
          <label className="row" style={{ gap: 6 }}>
            <input type="checkbox" checked={form.tracksSerials} disabled={editing} onChange={(e) => set({ tracksSerials: e.target.checked })} />{hints.serial}
          </label>
        )}
        {!editing && form.tracksSerials && <div className="muted small">{translate('Every piece gets its own serial or IMEI: taking stock in asks for them, and a bill picks the ones going out. Put opening stock in with Stock in, which asks for the serials.')}</div>}
        <MoreChips plan={plan} opened={opened} open={openBlock} trade={trade} editing={editing} sizesTitle={axis.title}
          values={{ pricing: !!(form.mrp || form.minPrice || form.discount), stockRule: !!form.stockPolicy, otherUnits: form.unitRows.length > 0,
            batch: form.tracksBatches, serial: form.tracksSerials, variants: false }} />
      </section>

      <section className="card" style={{ padding: 12, display: 'grid', gap: 8 }} aria-label={translate('Category & other names')}>
        <b>{translate('Category & other names')}</b>
        <CategoryPicker id="item-category" value={form.categoryId} online={online} onChange={(id) => set({ categoryId: id })} />
        <label className="field">{translate('Other names')}
          <input maxLength={300} value={form.aliases} onChange={(e) => set({ aliases: e.target.value })} /></label>
        <div className="muted small">{translate('Separate with commas. Search finds the item by any of these names.')}</div>
        <label className="row" style={{ gap: 6 }}>
          <input type="checkbox" checked={form.notForSale} onChange={(e) => set({ notForSale: e.target.checked })} />
          {translate(trade === 'restaurant' ? markText('This is a stock item (not on the menu) - kept out of the bill, still in stock and purchases.') : markText('Not for sale — hide from the bill (still in stock and purchases).'))}
        </label>
        <CustomFieldInputs fields={customFields} value={form.customFields} onChange={(customFields) => set({ customFields })} />
      </section>

      {tc.ready ? (
        <TradeItemFields trade={trade} profile={tc.profile} plan={tradePlan} selfIds={[loaded?.localId, loaded?.serverId].filter((x): x is string => !!x)}
          value={form} onChange={(v) => set({ saltComposition: v.saltComposition, drugSchedule: v.drugSchedule, articleNo: v.articleNo, brand: v.brand,
            season: v.season, gender: v.gender, autoPart: v.autoPart, tradeFields: v.tradeFields })} />
      ) : <SkeletonRows count={2} />}

      <PhotoCard current={current} photo={photo} note={photoNote} online={online} queueable={!editing}
        onPick={(f) => void pickPhoto(f)} onRemove={() => setPhoto(photo ? undefined : null)} />

      {!editing && tradeKeepsStock(trade) && (
        <section className="card" style={{ padding: 12, display: 'grid', gap: 8 }} aria-label={translate('Stock')}>
          <b>{translate('Stock')}</b>
          <div className="muted small">{translate('What is already on the shelf. Leave blank for a new item you have not received yet.')}</div>
          <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
            <label className="field">{translate('Opening quantity')}
              <input id="item-opening" inputMode="decimal" className={cls('openingQty')} placeholder={form.unit ? `${translate('in ')}${form.unit}` : translate('e.g. 24')} value={form.openingQty} onChange={(e) => set({ openingQty: e.target.value })} /></label>
            <label className="field">{translate('As of')}
              <input type="date" max={today} disabled={!form.openingQty.trim()} value={form.asOf} onChange={(e) => set({ asOf: e.target.value })} /></label>
            <label className="field">{translate('Low-stock alert at')}
              <input id="item-lowstock" inputMode="decimal" className={cls('lowStock')} placeholder={translate('warn below this quantity')} value={form.lowStock} onChange={(e) => set({ lowStock: e.target.value })} /></label>
          </div>
          {form.tracksBatches && (
            <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
              <label className="field">{translate('Batch no.')}<input maxLength={40} value={form.batchNo} onChange={(e) => set({ batchNo: e.target.value })} /></label>
              <label className="field">{translate('Mfg date')}<input type="date" value={form.mfgDate} onChange={(e) => set({ mfgDate: e.target.value })} /></label>
              <label className="field">{translate('Expiry date')}<input type="date" value={form.expDate} onChange={(e) => set({ expDate: e.target.value })} /></label>
            </div>
          )}
        </section>
      )}

      {editing && row && (synced ? (
        <>
          <ItemStockPanel productId={loaded!.serverId!} unit={form.unit} tracksBatches={form.tracksBatches} online={online} trade={trade} />
          {trade === 'restaurant' && tc.prefOn('stock.recipes') && (
            <RecipePanel dishId={loaded!.serverId!} online={online} menuPaise={typeof row.sellingPricePaise === 'number' ? row.sellingPricePaise : null} />)}
          {variantItem ? (
            <div className="muted">{translateWith(markText('A size/colour of another item{0}. It bills and stocks as its own item.'),
              [row.variantSize, row.variantColour].filter(Boolean).length ? ` — ${[row.variantSize, row.variantColour].filter(Boolean).join(' · ')}` : '')}</div>
          ) : (plan.variants === 'on' || opened.has('variants') || sizeCount > 0) && (
            <ItemSizesPanel parent={row} parentId={loaded!.serverId!} online={online} go={go} axis={axis} restaurant={trade === 'restaurant'} />
          )}
        </>
      ) : <div className="muted">{translate('This item has not synced yet. Stock, a photo and sizes can be added once it is saved online.')}</div>)}

      {editing && row && (
        <DeleteButton label={translate('Delete item')} what={row.name} busy={busy} onConfirm={() => void remove()}
          extra={sizeCount ? plural(markText('It has {0} size or colour: it is deleted with it.'), markText('It has {0} sizes and colours: they are deleted with it.'), sizeCount) : ''} />
      )}
    </form>
  );
}

function MoreChips({ plan, opened, open, trade, editing, sizesTitle, values }: {
  plan: ReturnType<typeof itemFormPlan>; opened: Set<string>; open: (k: string) => void; trade: string | null; editing: boolean;
  sizesTitle: string; values: Record<string, boolean>;
}) {
  const chips: Array<[string, string]> = [
    ['pricing', translate('MRP and pricing')], ['stockRule', translate('Selling past zero stock')], ['otherUnits', translate('Other units')],
    ['batch', translate('Batch and expiry')], ['serial', translate(trade === 'automobile' ? 'Serial numbers' : 'Serial / IMEI')],
    ...(editing ? [['variants', sizesTitle] as [string, string]] : []),
  ];
  const offered = chips.filter(([k]) => plan[k as 'pricing'] === 'more' && !opened.has(k) && !values[k]);
  if (!offered.length) return null;
  return (
    <div className="row" style={{ gap: 6, flexWrap: 'wrap', alignItems: 'center' }}>
      <span className="muted small">{translate('More options')}</span>
      {offered.map(([k, label]) => <button key={k} type="button" className="chip" onClick={() => open(k)}>{`+ ${label}`}</button>)}
    </div>
  );
}

/** A delete that asks first, in place. */
export function DeleteButton({ label, what, onConfirm, busy, extra }: { label: string; what: string; onConfirm: () => void; busy: boolean; extra?: string }) {
  const [asking, setAsking] = useState(false);
  if (!asking) return <div><button type="button" className="btn danger" onClick={() => setAsking(true)}>{label}</button></div>;
  return (
    <div role="alertdialog" className="notice" aria-label={label}>
      <div>
        {translate('Delete')} <b>{what}</b>{translate('? It moves to')} <b>{translate('Data Tools › Recycle Bin')}</b>
        {translate(', where it can be restored. Bills already raised keep it.')} {extra}
      </div>
      <div className="row" style={{ gap: 6, marginTop: 6 }}>
        <button type="button" className="btn danger" disabled={busy} onClick={onConfirm}>{busy ? translate('Deleting…') : translate('Yes, delete')}</button>
        <button type="button" className="btn" onClick={() => setAsking(false)}>{translate('Keep it')}</button>
      </div>
    </div>
  );
}
