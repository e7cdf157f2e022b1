// The sale-order editor on the document editor kit: customer, the customer's order number, the
// order and deliver-by days, the trade's order fields, the items ordered priced by the cloud, notes
// and terms. A new order is created, a saved open one updated; the view opens after.
import { useEffect, useMemo, useState } from 'react';
import { ApiError } from '../../cloud/errors';
import { currentBusinessId } from '../../cloud/session';
import { getLang, translate, translateWith } from '../../i18n/translate';
import {
  DocActions, DocCell, DocEditorHeader, DocFoot, DocLinesCard, DocMain, DocNoteField, DocNumberCell, DocStrip, PreviewTotalsCard,
} from '../../billing/editor/layout';
import { DocPartyPicker } from '../../billing/editor/DocPartyPicker';
import { hasBox } from '../../auth/boxes';
import { ItemQuickEdit } from '../../items/editor/ItemQuickEdit';
import { DocLineGrid, isSentLine, type ItemEditorSlot } from '../../billing/editor/DocLineGrid';
import { PartyFixAlert } from '../../billing/editor/PartyFixAlert';
import { blankLine, isFilledLine, type DocLineRow } from '../../billing/editor/lineRows';
import { linesCaption } from '../../billing/editor/status';
import { TradeFieldsSlot } from '../../billing/editor/TradeFieldsSlot';
import { usePricePreview } from '../../billing/editor/usePricePreview';
import { defaultTerms } from '../../billing/invoice/details/billDetails';
import { istDay, toBps } from '../../shell/format';
import type { DeskBusiness, Route } from '../../shell/frame/route';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { useOnline } from '../../shell/state/hooks';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { useTrade } from '../../trades/useTrade';
import { OnlineDocsNotice } from '../kit';
import { editBlock, orderNumberRetry, saleOrderBody, type OrderLine, type SalesOrder } from './orders';
import { createOrder, getOrder, updateOrder } from './ordersApi';
import { useOrderWords } from './orderWords';

type Row = DocLineRow;

const blankRow = (): Row => blankLine();

function lineOf(r: Row): OrderLine {
  const line: OrderLine = { productId: r.productId, quantity: r.quantity.trim() };
  if (r.inclusive !== null) line.priceIncludesTax = r.inclusive;
  const bps = r.discountPct.trim() ? toBps(r.discountPct) : null;
  if (bps) line.discountBps = bps;
  return line;
}

/** "Edit item" on the grid's rows opens the item in a side panel; only users who may change items get it. */
const itemEditorFor = (business: DeskBusiness | null | undefined): ItemEditorSlot | undefined => (hasBox(business as { myBoxes?: unknown } | null | undefined, 'catalog.write')
  ? (id, onDone, onClose) => <ItemQuickEdit id={id} onDone={onDone} onClose={onClose} />
  : undefined);

export function OrderEditor({ id, go, onSignedOut, business }: { id: string | null; go: (r: Route) => void; onSignedOut: () => void; business?: DeskBusiness | null }) {
  const saved = useLoad(() => (id ? getOrder(id) : Promise.resolve(null)), [id], onSignedOut);
  if (id && !saved.data) {
    return (
      <div className="page sales-desk">
        <OnlineDocsNotice noun={translate('Sale orders')} />
        {saved.error !== null && !saved.loading ? <ErrorCard error={saved.cause} onRetry={saved.reload} /> : <div className="card"><SkeletonRows count={4} /></div>}
      </div>
    );
  }
  return <EditorForm saved={saved.data} go={go} itemEditor={itemEditorFor(business)} />;
}

function EditorForm({ saved, go, itemEditor }: { saved: SalesOrder | null; go: (r: Route) => void; itemEditor?: ItemEditorSlot }) {
  const online = useOnline();
  const words = useOrderWords();
  const trade = useTrade();
  const [contact, setContact] = useState<{ id: string; name: string } | null>(saved?.contactId ? { id: saved.contactId, name: saved.customerName ?? '' } : null);
  const [reference, setReference] = useState(saved?.customerReference ?? '');
  const [orderDate, setOrderDate] = useState(saved?.orderDate ?? istDay());
  const [due, setDue] = useState(saved?.deliveryDueDate ?? '');
  const [notes, setNotes] = useState(saved?.notes ?? '');
  const [terms, setTerms] = useState(saved?.terms ?? '');
  const [termsTouched, setTermsTouched] = useState(!!saved);
  const [fields, setFields] = useState<Record<string, unknown> | null>(saved?.tradeFields ?? null);
  const [rows, setRows] = useState<Row[]>(() => [
    ...(saved?.lines ?? []).map((l): Row => ({ ...blankLine(), productId: l.productId ?? null, name: String(l.productId ?? ''), price: l.unitPricePaise ?? null,
      quantity: l.quantity, discountPct: l.discountBps ? String(l.discountBps / 100) : '', inclusive: l.priceIncludesTax ?? null })),
    blankRow(),
  ]);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  // The trade's default terms for an order, until the clerk types in the field.
  useEffect(() => {
    if (termsTouched || !trade.ready) return;
    setTerms(defaultTerms('salesOrder', { shop: currentBusinessId(), terms: trade.profile.terms, lang: getLang(), priceIncludesTaxDefault: true }));
  }, [termsTouched, trade.ready, trade.profile]);

  const used = rows.filter(isFilledLine);
  const invalid = used.some((r) => !isSentLine(r));
  const body = useMemo(() => saleOrderBody({
    contactId: contact?.id ?? null, customerReference: reference, orderDate, deliveryDueDate: due, notes, terms, termsTouched,
    savedHadTerms: !!saved?.terms, tradeFields: fields, lines: used.map(lineOf), advancePaise: saved?.advancePaise,
  }, { lineTradeFields: false }), [contact, reference, orderDate, due, notes, terms, termsTouched, saved, fields, used]);
  const previewBody = contact && used.length > 0 && !invalid && orderDate
    ? { contactId: contact.id, invoiceDate: orderDate, lines: used.map(lineOf) } : null;
  const priced = usePricePreview(previewBody, online);
  const dueBad = !!due && due < orderDate;
  const canSave = !!contact && used.length > 0 && !invalid && !!orderDate && !dueBad && !priced.refused && !saving;
  const block = saved ? editBlock(saved) : null;
  const title = saved ? translateWith('Edit sale order {0}', saved.orderNumber ?? '—') : words.newOrder.replace(/^\+\s*/, '');

  const save = async () => {
    if (!canSave) return;
    setSaving(true); setError(null);
    try {
      let made: SalesOrder;
      if (saved) made = await updateOrder(saved.id, body);
      else {
        try { made = await createOrder(body); }
        catch (e) {
          const again = orderNumberRetry(body, e instanceof ApiError ? e.status : null, e instanceof Error ? e.message : '');
          if (!again) throw e;
          made = await createOrder(again);
        }
      }
      go({ name: 'salesOrders', id: made.id });
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : translate('Could not save the order'));
    } finally {
      setSaving(false);
    }
  };

  if (block) {
    return (
      <div className="page sales-desk">
        <DocEditorHeader title={title} onCancel={() => go({ name: 'salesOrders', id: saved!.id })} draft={false} />
        <div className="notice" role="alert">{block}</div>
      </div>
    );
  }
  const cancel = () => go(saved ? { name: 'salesOrders', id: saved.id } : { name: 'salesOrders' });
  return (
    <div className="page sales-desk so-editor">
      <DocEditorHeader title={title} onCancel={cancel} draft={false} />
      <OnlineDocsNotice noun={translate('Sale orders')} />
      <DocStrip
        party={<DocPartyPicker value={contact} onChange={setContact} inputId="so-customer" nameTestId="so-customer-name" />}
        below={words.headerFields.length > 0
          ? <TradeFieldsSlot idPrefix="so-tf" layout="chips" fields={words.headerFields} values={fields} onChange={(v) => setFields(v ?? null)} />
          : undefined}>
        <DocCell label={translate('Number')} kind="no"><DocNumberCell value={saved?.orderNumber ?? null} /></DocCell>
        <DocCell label={translate("Customer's order number")} htmlFor="so-ref">
          <input id="so-ref" value={reference} placeholder={translate('PO / reference')} maxLength={60} onChange={(e) => setReference(e.target.value)} />
        </DocCell>
        <DocCell label={translate('Order date')} htmlFor="so-date" required>
          <input id="so-date" type="date" value={orderDate} onChange={(e) => setOrderDate(e.target.value)} />
        </DocCell>
        <DocCell label={translate('Deliver by')} htmlFor="so-due">
          <input id="so-due" type="date" value={due} min={orderDate} onChange={(e) => setDue(e.target.value)} />
        </DocCell>
      </DocStrip>
      <DocMain>
        <DocLinesCard title={translate('Items ordered')} caption={linesCaption(used.length)}>
          <DocLineGrid rows={rows} onChange={setRows} blank={blankRow} idPrefix="so" priced rateBox={false} discount="percent" preview={priced.preview}
            billDay={orderDate} onPicked={(_r, p) => ({ inclusive: p.priceIncludesTax })} itemEditor={itemEditor} />
        </DocLinesCard>
      </DocMain>
      <DocFoot summary={<PreviewTotalsCard title={translate('Order Summary')} preview={priced.preview} pricing={priced.pricing}
        empty={priced.failed ?? translate('Choose a customer and add items to see the total.')} />}>
        <DocNoteField id="so-notes" label={translate('Notes')} value={notes} onChange={setNotes} />
        <DocNoteField id="so-terms" label={translate('Terms')} value={terms} placeholder={translate('Terms of this order')}
          onChange={(v) => { setTerms(v); setTermsTouched(true); }} />
      </DocFoot>
      {dueBad && <div className="error" role="alert">{translate('The delivery date cannot be before the order date.')}</div>}
      <PartyFixAlert error={error} partyId={contact?.id} onFixed={() => setError(null)} />
      <DocActions note={translate('Prices and GST are worked out when you save the order.')}>
        <button type="button" className="btn primary" disabled={!canSave} onClick={() => void save()}>{saving ? translate('Saving…') : translate('Save order')}</button>
        <button type="button" className="btn" onClick={cancel}>{translate('Cancel')}</button>
      </DocActions>
    </div>
  );
}
