// The floor's price check: scan or search an item and see its price, stock and facts without
// touching the cart; then add it to the bill, put it on the label list or change its price.
import { useEffect, useMemo, useRef, useState } from 'react';
import { getLang, markText, plural, translate, translateWith } from '../../i18n/translate';
import { Modal } from '../../shell/kit/Modal';
import { formatMoney } from '../../shell/format';
import { useOnline } from '../../shell/state/hooks';
import { filterItems } from '../../cloud/filters/listFilters';
import { ApiError } from '../../cloud/errors';
import { randomUuid } from '../../cloud/ids';
import { addPosLabels } from '../../cloud/endpoints/counter';
import { updateProduct } from '../../cloud/endpoints/products';
import { updateOrQueue } from '../../cloud/sync/change';
import { scanBeep } from '../../items/beep';
import { isLiveItem, splitProductReply, type Product } from '../../items/product';
import { isJewelLine, jewelUnitPrice } from '../../trades/jewellery/ornamentPricing';
import { NOT_SWITCHED_ON } from '../../labels/LabelListDialog';
import type { FloorTool } from '../config';
import type { Cell } from '../roles';
import { useSaleItems } from '../saleCatalogue';
import { useShownStock, useStockRefresh, type StockSnapshot } from '../saleData';
import { keepsStock, stockText } from '../saleItems';
import { autoBatch } from '../batches';
import { knownBatches, loadBatches } from '../batchMemory';
import { autoPartFacts, batchFact } from '../rowFacts';
import { PriceDialog } from '../dialogs';
import { cachedRateBoard } from '../../trades/jewellery/rateBoard';
import { enterChoice, itemFactsOf, labelCountOf, LABEL_COUNT_TEXT, MAX_LISTED, variantName } from './priceCheck';
import { variantsOf } from '../../items/sizes';
import './priceCheck.css';

const NOT_SENT_TEXT = markText('This item has not been sent yet. Try again in a moment.');
const SCHEDULES = ['H', 'H1', 'X', 'NDPS'];

export interface PriceCheckProps {
  shop: string | null;
  trade: string | null;
  sections: string[];
  tools: readonly FloorTool[];
  can: (action: string) => Cell;
  guard: (action: string, run: () => void) => void;
  /** Offered only while the sale screen shows. */
  onAddToBill?: (item: Product) => void;
  /** Offered only when adding items is a floor tool: opens the new-item desk with the code. */
  onAddNewItem?: (code: string) => void;
  close: () => void;
}

function stockLine(stock: StockSnapshot, p: Product, trade: string | null): string | null {
  const s = keepsStock(p, trade) ? stockText(stock[p.serverId ?? ''] ?? stock[String(p.id)]) : null;
  return s ? translateWith(s.text, s.qty) : null;
}

function failureText(error: unknown, fallback: string): string {
  if (error instanceof ApiError && error.status === 404) return translate(NOT_SWITCHED_ON);
  return error instanceof Error && error.message ? error.message : translate(fallback);
}

export function PriceCheck(props: PriceCheckProps) {
  const { shop, trade, sections, tools, can, guard, close } = props;
  const online = useOnline();
  const saleItems = useSaleItems();
  const items = useMemo(() => (saleItems ? saleItems.rows.filter(isLiveItem) : null), [saleItems]);
  const stock = useShownStock(shop, items ?? undefined);
  useStockRefresh(shop, online);
  const board = useMemo(() => cachedRateBoard(shop)?.board ?? null, [shop]);

  const box = useRef<HTMLInputElement>(null);
  const [text, setText] = useState('');
  const [chosenId, setChosenId] = useState<string | null>(null);
  const [missed, setMissed] = useState<string | null>(null);
  const [message, setMessage] = useState<{ kind: 'ok' | 'fail'; text: string } | null>(null);
  const [labelText, setLabelText] = useState('1');
  const [busy, setBusy] = useState(false);
  const [pricing, setPricing] = useState(false);
  const [, setBatchTick] = useState(0);

  const chosen = chosenId && items ? items.find((p) => String(p.id) === chosenId) ?? null : null;
  const listed = useMemo(() => (items && text.trim() ? (filterItems(items, text) ?? []).slice(0, MAX_LISTED) : []), [items, text]);
  const variants = useMemo(() => (chosen && items ? variantsOf(chosen, items) : []), [chosen, items]);

  useEffect(() => { box.current?.focus(); }, [items === null]);

  const choose = (p: Product) => {
    setText('');
    setMissed(null);
    setMessage(null);
    setLabelText('1');
    setChosenId(String(p.id));
    box.current?.focus();
    if (p.tracksBatches && online && p.serverId) {
      void loadBatches(p.serverId).then(() => setBatchTick((n) => n + 1), () => undefined);
    }
  };

  const enter = () => {
    if (!items) return;
    const r = enterChoice(items, listed, text);
    if (r.kind === 'hit') { scanBeep(true); choose(r.item); return; }
    if (r.kind === 'miss') {
      setMissed(r.code);
      setText('');
      setMessage(null);
      scanBeep(false);
    }
  };

  const addLabels = async (p: Product) => {
    setMessage(null);
    const qty = labelCountOf(labelText);
    if (qty === null) { setMessage({ kind: 'fail', text: translate(LABEL_COUNT_TEXT) }); return; }
    if (!online) { setMessage({ kind: 'fail', text: translate('The label list needs the internet.') }); return; }
    if (!p.serverId) { setMessage({ kind: 'fail', text: translate(NOT_SENT_TEXT) }); return; }
    setBusy(true);
    try {
      const reply = await addPosLabels({ lines: [{ productId: p.serverId, qty, clientId: randomUuid() }] }) as { skipped?: unknown } | null;
      const skipped = Array.isArray(reply?.skipped) ? reply.skipped : [];
      setMessage(skipped.length
        ? { kind: 'fail', text: translate(NOT_SENT_TEXT) }
        : { kind: 'ok', text: plural('{0} label added to the label list.', '{0} labels added to the label list.', qty) });
    } catch (error) {
      setMessage({ kind: 'fail', text: failureText(error, markText('Could not add to the label list')) });
    } finally {
      setBusy(false);
    }
  };

  const changePrice = async (p: Product, paise: number) => {
    setPricing(false);
    setBusy(true);
    setMessage(null);
    try {
      await updateOrQueue('products', String(p.id), { sellingPricePaise: paise }, online,
        async (id, changes) => splitProductReply(await updateProduct(id, changes)).row);
      setMessage({ kind: 'ok', text: translate('Price changed.') });
    } catch (error) {
      setMessage({ kind: 'fail', text: error instanceof Error && error.message ? error.message : translate('Could not save') });
    } finally {
      setBusy(false);
    }
  };

  const card = (p: Product) => {
    const jewel = isJewelLine(p.tradeFields);
    const price = jewel ? jewelUnitPrice(p.tradeFields, p.unit, board) : typeof p.sellingPricePaise === 'number' ? p.sellingPricePaise : null;
    const stockNow = stockLine(stock, p, trade);
    const facts: string[] = [];
    if (trade === 'pharmacy' && p.saltComposition) facts.push(p.saltComposition);
    facts.push(...itemFactsOf(p, trade, sections, getLang()));
    if (p.tracksBatches && p.serverId) {
      const batches = knownBatches(p.serverId);
      if (batches) facts.push(batchFact(autoBatch(batches, Date.now())));
    }
    if (trade === 'automobile') facts.push(...autoPartFacts(p, false));
    const labelsOffered = tools.includes('labelList') && variants.length === 0;
    const priceOffered = !jewel && can('editItemPrice') !== 'no';
    return (
      <section className="pc-card" aria-label={p.name}>
        <h3 className="pc-name">{p.name}
          {trade === 'pharmacy' && p.drugSchedule && SCHEDULES.includes(p.drugSchedule) && <span className="pos-badge">{translateWith('Sch. {0}', p.drugSchedule)}</span>}
        </h3>
        <dl className="pc-facts">
          <dt>{translate('Price')}</dt><dd className="pc-price">{price !== null ? formatMoney(price) : translate('No price')}</dd>
          {typeof p.mrpPaise === 'number' && <><dt>{translate('MRP')}</dt><dd>{formatMoney(p.mrpPaise)}</dd></>}
          {p.unit && <><dt>{translate('Unit')}</dt><dd>{p.unit}</dd></>}
          {stockNow && <><dt>{translate('Stock')}</dt><dd>{stockNow}</dd></>}
        </dl>
        {facts.length > 0 && <ul className="pc-more">{facts.map((f, i) => <li key={i}>{f}</li>)}</ul>}
        {variants.length > 0 && (
          <div className="pc-variants" role="group" aria-label={translate('Sizes and colours')}>
            <div className="pc-head">{translate('Sizes and colours')}</div>
            {variants.map((v) => {
              const vPrice = typeof v.sellingPricePaise === 'number' ? formatMoney(v.sellingPricePaise) : translate('No price');
              return (
                <button key={v.id} type="button" className="btn pc-variant" onClick={() => choose(v)}>
                  <strong>{variantName(v)}</strong> <span>{[stockLine(stock, v, trade), vPrice].filter(Boolean).join(' · ')}</span>
                </button>
              );
            })}
          </div>
        )}
        <div className="pc-actions">
          {props.onAddToBill && (
            <button type="button" className="btn primary" onClick={() => { close(); props.onAddToBill?.(p); }}>{translate('Add to bill')}</button>
          )}
          {labelsOffered && (
            <span className="pc-labels">
              <label className="field">
                <span>{translate('How many labels')}</span>
                <input inputMode="numeric" aria-label={translate('How many labels')} value={labelText} maxLength={3}
                  onChange={(e) => setLabelText(e.target.value.replace(/\D/g, '').slice(0, 3))} />
              </label>
              <button type="button" className="btn" disabled={busy} onClick={() => { void addLabels(p); }}>{translate('Add to label list')}</button>
            </span>
          )}
          {priceOffered && (
            <button type="button" className="btn" disabled={busy} onClick={() => guard('editItemPrice', () => setPricing(true))}>{translate('Change price')}</button>
          )}
        </div>
      </section>
    );
  };

  return (
    <Modal title={translate('Price check')} onClose={close} wide>
      <div className="pc">
        <input ref={box} type="search" className="pc-box" value={text} placeholder={translate('Scan or search')} autoComplete="off"
          aria-label={translate('Scan a barcode or type an item name')}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => { if (e.key === 'Enter') { e.preventDefault(); enter(); } }} />
        {items === null && <p role="status">{translate('Reading your items…')}</p>}
        {missed !== null && (
          <div className="pos-notice" role="status">
            {translateWith('No item with the code {0}.', missed)}
            {props.onAddNewItem && tools.includes('addItem') && (
              <button type="button" className="btn" onClick={() => { close(); props.onAddNewItem?.(missed); }}>{translate('Add this item')}</button>
            )}
          </div>
        )}
        {items !== null && text.trim() !== '' && (
          <div className="pc-list" role="group" aria-label={translate('Search results')}>
            {listed.map((p) => (
              <button key={p.id} type="button" className="pos-row-item" onClick={() => choose(p)}>
                <span className="pos-name">{p.name}</span>
                <span className="pos-price">{typeof p.sellingPricePaise === 'number' ? formatMoney(p.sellingPricePaise) : translate('No price')}</span>
              </button>
            ))}
            {listed.length === 0 && <p className="pos-empty">{translate('Nothing matches. Check the spelling or scan the code.')}</p>}
          </div>
        )}
        {chosen && card(chosen)}
        {message && <p className="pc-message" data-kind={message.kind} role={message.kind === 'fail' ? 'alert' : 'status'}>{message.text}</p>}
      </div>
      {pricing && chosen && (
        <PriceDialog name={chosen.name} pricePaise={typeof chosen.sellingPricePaise === 'number' ? chosen.sellingPricePaise : null}
          onApply={(paise) => { void changePrice(chosen, paise); }} onClose={() => setPricing(false)} />
      )}
    </Modal>
  );
}
