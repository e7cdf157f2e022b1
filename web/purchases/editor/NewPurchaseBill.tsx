// The purchase bill editor: the clerk types a supplier's bill (or checks one filled from an order,
// a desk or a scan), sees a running estimate, and saves it in one request. The cloud's GST engine
// works the figures the books keep; the saved page then offers to take the goods into stock.
// Purchase bills are made online only: nothing is kept or queued on this computer.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useActiveBankAccounts } from '../bankAccounts';
import { tradeCalls } from '../../cloud/endpoints/catalogueTrades';
import { itemsOf } from '../../cloud/endpoints/request';
import { OfflineError } from '../../cloud/errors';
import { syncedOnly } from '../../cloud/filters/listFilters';
import { markText, translate, translateWith } from '../../i18n/translate';
import { istDay, todayLocal } from '../../shell/format';
import { useLocalRows, useOnline } from '../../shell/state/hooks';
import type { DeskBusiness, Route } from '../../shell/frame/route';
import { taxIdProblem } from '../../billing/gst';
import { DocCell, DocEditorHeader, DocFoot, DocLinesCard, DocMain, DocNoteField, DocStrip, DocActions, FIELD_LABEL_STYLE } from '../../billing/editor/layout';
import { DocPartyPicker } from '../../billing/editor/DocPartyPicker';
import { linesCaption } from '../../billing/editor/status';
import { useTradeFieldsTaken } from '../../billing/editor/tradeFieldsTaken';
import { AiButton } from '../../assistant/consent';
import { brandDiscountText } from '../../counter/menu';
import type { Product } from '../../items/product';
import { ProjectSelect } from '../../sales/kit/project';
import { useTrade } from '../../trades/useTrade';
import { tradeKeepsStock } from '../../trades/trades';
import { TradeFieldsChip, tradeFieldsOn } from '../../trades/forms';
import { hasValues } from '../../billing/settings';
import { ItcOverrideField } from '../ItcOverrideField';
import { defaultFreightRate } from '../model/estimate';
import { gstinTyped, isBlankLine, type PurchaseForm } from '../model/lineForm';
import { purchaseBillPayload } from '../model/payload';
import { rcmCategoriesOn, rcmCategory, scrapRcmCategory } from '../model/rcm';
import { workOutBill, type PurchaseCatalogItem, type PurchaseContext } from '../model/work';
import type { PurchaseBill } from '../model/bill';
import { describeService } from './lineOps';
import { isPrefilled, prefillForm, prefillSources, scanPrefillFor } from './prefill';
import { PurchaseLines, type LinesEnv } from './PurchaseLines';
import { BillSummary, CashDiscountCard, FreightCard, PaidNowCard } from './Rail';
import { SavedBill } from './SavedBill';
import { SERVICE_PURCHASE_KINDS, isTransportTrade } from './serviceKinds';
import { scanSummary } from '../scan/scanLines';
import { ScanSummaryCard } from '../scan/ScanSummaryCard';
import '../scan/scan.css';
import { ScanSupplierNote, newSupplierPrefill, useScanSupplier } from '../scan/ScanSupplier';
import { billSender } from './submit';
import './editor.css';

export interface NewPurchaseBillProps {
  go: (r: Route) => void;
  onSignedOut?: () => void;
  business?: DeskBusiness | null;
  scrap?: boolean;
  draft?: unknown;
  scanV2?: unknown;
  fromOrder?: unknown;
  guide?: unknown;
}

const errText = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : translate(fallback));
const SAVE_NEEDS_INTERNET = markText('Saving needs the internet: a purchase bill is recorded in the cloud, and nothing is kept on this computer.');
const ITC_NOTE = markText('Stock you buy to sell is never blocked by its name. Switch this on only for a bill whose credit the law does not allow (a car, food for staff, a gift).');

type Row = Record<string, unknown>;

export function NewPurchaseBill({ go, business, scrap = false, draft, scanV2, fromOrder, guide }: NewPurchaseBillProps) {
  const online = useOnline();
  const trade = useTrade();
  const taken = useTradeFieldsTaken();
  const sources = useMemo(() => prefillSources({ fromOrder, guide, draft, scanV2 }, scanV2 ? scanPrefillFor(scanV2, draft) : null), []); // eslint-disable-line react-hooks/exhaustive-deps
  const prefilled = isPrefilled(sources);
  const [form, setForm] = useState<PurchaseForm>(() => prefillForm(sources, todayLocal()));
  const [supplier, setSupplier] = useState<Row | null>(null);
  const [saved, setSaved] = useState<{ bill: PurchaseBill; serials: Array<string[] | undefined> } | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // Touching the reverse-charge chip or category ends the scrap suggestion for this page.
  const [rcmTouched, setRcmTouched] = useState(false);
  const [picked, setPicked] = useState<Record<string, PurchaseCatalogItem>>({});
  const accounts = useActiveBankAccounts(online);
  const [brands, setBrands] = useState<Array<{ brandKey: string; discountBps: number }>>([]);
  const [send] = useState(() => billSender());
  const file = useRef<HTMLInputElement>(null);
  const scan = sources.scan ?? null;
  // The scan's supplier is looked up until the user types, picks or presses "Change"; its unread date is marked until changed.
  const [supplierTouched, setSupplierTouched] = useState(false);
  const [dateAsked, setDateAsked] = useState(() => Boolean(scan?.questions.billDate));
  const pickSupplier = (id: string, name: string, row?: Record<string, unknown> | null) => {
    const gstin = typeof row?.gstin === 'string' && row.gstin.trim() ? gstinTyped(row.gstin.trim()) : null;
    setSupplier(row ?? null);
    setForm((f) => ({ ...f, contactId: id, vendorName: name, vendorGstin: gstin ?? f.vendorGstin }));
  };
  const supplierMatch = useScanSupplier(scan?.header ?? null, Boolean(scan) && !sources.fromOrder && !supplierTouched, online,
    (p) => pickSupplier(p.id, p.name, p.row));

  const set = <K extends keyof PurchaseForm>(k: K, v: PurchaseForm[K]) => setForm((f) => ({ ...f, [k]: v }));
  const local = useLocalRows('products') as Array<Product & { serverId?: string | null }> | undefined;
  const synced = useMemo(() => syncedOnly(local) ?? [], [local]);
  const itemOf = useMemo(() => (id: string): PurchaseCatalogItem | null =>
    (synced.find((p) => p.id === id || p.serverId === id) as unknown as PurchaseCatalogItem | undefined) ?? picked[id] ?? null, [synced, picked]);

  const code = trade.trade;
  const pharmacy = code === 'pharmacy';
  const extras = taken;
  const freeQtyOn = trade.prefOn('bill.freeQty');
  const keepsStock = tradeKeepsStock(code);
  const slabsBps = trade.profile.gstSlabsBps;
  const ctx: PurchaseContext = {
    itemOf, tradeFields: extras, freeQtyOn, pharmacy, today: istDay(), defaultFreightBps: defaultFreightRate(slabsBps, trade.profile.defaultGstBps),
  };
  const work = workOutBill(form, ctx);
  const payload = purchaseBillPayload(form, work, ctx);
  const headerFields = extras && trade.ready && trade.prefOn('buy.transport') ? tradeFieldsOn(trade, 'purchaseHeader') : [];
  const lineFields = useMemo(() => (extras && trade.ready ? tradeFieldsOn(trade, 'purchaseLine') : []), [extras, trade]);

  // The automobile trade's brand discounts, read once.
  useEffect(() => {
    if (code !== 'automobile') return;
    let live = true;
    tradeCalls.getBrandSchemesDiscounts().then((r) => {
      if (live) setBrands(itemsOf<{ brandKey: string; discountBps: number }>(r).filter((b) => b && typeof b.brandKey === 'string'));
    }, () => undefined);
    return () => { live = false; };
  }, [code]);

  // Scrap by weight: a seller without a GSTIN selling listed scrap starts on reverse charge, until the user decides.
  const rcmDay = form.billDate || new Date().toISOString().slice(0, 10);
  const scrapHit = scrap ? work.lines.map((w) => scrapRcmCategory(w.line.hsnCode || w.item?.hsnCode, rcmDay)).find((c) => c !== null) ?? null : null;
  useEffect(() => {
    if (!scrap || rcmTouched) return;
    const on = form.vendorGstin.trim() === '' && scrapHit !== null;
    const category = on ? scrapHit! : '';
    setForm((f) => (f.reverseCharge === on && f.rcmCategory === category ? f : { ...f, reverseCharge: on, rcmCategory: category }));
  }, [scrap, rcmTouched, form.vendorGstin, scrapHit, rcmDay]);

  const save = async () => {
    if (!payload || busy || !online) return;
    setBusy(true); setError(null);
    try {
      const bill = await send(payload);
      setSaved({ bill, serials: work.lines.map((w) => w.line.serials) });
    } catch (e) {
      setError(e instanceof OfflineError ? translate(SAVE_NEEDS_INTERNET) : errText(e, markText('Could not save that bill')));
    }
    setBusy(false);
  };

  if (saved) {
    return <SavedBill bill={saved.bill} go={go} keepsStock={keepsStock} itemOf={itemOf} typedSerials={saved.serials} sections={trade.sections} />;
  }

  const order = sources.fromOrder;
  const title = order ? translateWith('Bill for {0}', order.orderNumber ?? '') : scrap ? translate('Buy scrap by weight') : translate('New Purchase Bill');
  const gstinProblem = taxIdProblem(form.vendorGstin);
  const categories = rcmCategoriesOn(rcmDay);
  const chosen = rcmCategory(form.rcmCategory);
  const linesBad = work.problems.some((p) => ['description', 'hsn', 'buyUnit', 'prices', 'gstRate', 'estimate'].includes(p));
  const canSave = payload !== null && !busy && online;
  const blockers: string[] = [];
  if (work.problems.includes('supplier')) blockers.push(translate('Type or pick the supplier.'));
  if (work.problems.includes('noLines')) blockers.push(translate('Add at least one item.'));
  if (linesBad) blockers.push(translate('Fix the lines marked in red.'));
  const env: LinesEnv = {
    trade: code, extras, freeQtyOn, keepsStock, lineFields, contactId: form.contactId, cashDiscountBps: work.cashDiscountBps ?? 0, localItems: local,
    brandDiscount: (item) => (code === 'automobile' ? brandDiscountText(item.brand, brands) : ''),
    remember: (id, item) => setPicked((m) => (m[id] === item ? m : { ...m, [id]: item })),
  };
  const filledCount = form.lines.filter((l) => !isBlankLine(l)).length;
  const formPaise = work.lines.length > 0 && work.lines.every((w) => w.estimate) ? work.totalPaise : null;

  const onKey = (e: React.KeyboardEvent) => {
    if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === 's') { e.preventDefault(); if (canSave) void save(); }
  };

  return (
    <div className="doc-editor pb-editor" onKeyDown={onKey}>
      <DocEditorHeader title={title} draft={false} onCancel={() => go({ name: 'purchases' })}>
        {!prefilled && online && (
          <>
            <AiButton onGo={() => file.current?.click()} title={`${translate('Have the paper bill in hand?')}${translate(' — the reader pulls out the supplier, bill number and amount for you to check.')}`}>
              {translate('Scan bill')}</AiButton>
            <input ref={file} type="file" accept="image/*,application/pdf" hidden data-testid="scan-file"
              onChange={(e) => { const f = e.target.files?.[0]; if (f) go({ name: 'docScan', file: f }); }} />
          </>
        )}
      </DocEditorHeader>
      {!prefilled && !online && (
        <div className="notice" role="status"><b>{translate('Scanning needs the internet.')}</b> {translate('Type the bill in below — everything on this form works by hand.')}</div>
      )}
      {scrap && <div className="notice" role="status">{translate('Type the weight in kg and today\'s rate per kg. A seller with no GSTIN: reverse charge starts on for the listed scrap and you raise the self-invoice in GST due dates & filing › Reverse charge. A seller with a GSTIN invoices you: switch it off. Paper, glass and old batteries are not on the reverse-charge list.')}</div>}
      {sources.guide && !sources.draft && !sources.scan && <div className="notice" role="status">{translate('Filled in on the screen. Check it, then press Save there yourself.')}</div>}
      {(sources.draft || sources.scan) && (
        <div className="notice" role="status"><b>{translate('Read from your scan.')}</b> {translate('Every field is yours to correct, and nothing is saved until you press Save bill.')}</div>
      )}
      {error && <div className="error" role="alert">{error}</div>}

      <DocStrip
        party={(
          <>
            <DocPartyPicker side="VENDOR" label={translate('Supplier')} inputId="pb-supplier" nameTestId="pb-supplier-name"
              value={form.contactId ? { id: form.contactId, name: form.vendorName } : null}
              chipTitle={translate('Picking one attaches this bill to their payables and statement.')}
              prefill={scan ? newSupplierPrefill(scan.header) : undefined}
              typed={form.vendorName} onTyped={(t) => { setSupplierTouched(true); setForm((f) => ({ ...f, vendorName: t, contactId: '' })); }}
              onChange={(p, row) => {
                setSupplierTouched(true);
                if (!p) { setForm((f) => ({ ...f, contactId: '' })); setSupplier(null); return; }
                pickSupplier(p.id, p.name, row);
              }} />
            {scan && (
              <ScanSupplierNote header={scan.header} match={supplierMatch} picked={Boolean(form.contactId)} typed={form.vendorName.trim() !== '' && supplierTouched}
                askWho={scan.questions.supplier}
                onNew={(row) => { setSupplierTouched(true); const id = String(row.serverId ?? row.id ?? ''); pickSupplier(id, String(row.displayName ?? row.name ?? scan.header.supplierName), row); }} />
            )}
          </>
        )}
        below={(
          <OptionsStrip form={form} setForm={setForm} touch={() => setRcmTouched(true)} work={work} categories={categories} chosenHint={chosen?.hint ?? null}
            transport={headerFields.length > 0 ? (
              <TradeFieldsChip title={translate('Transport')} fields={headerFields} value={form.tradeFields} idPrefix="pb-tr"
                onChange={(v) => set('tradeFields', v && hasValues(v) ? v : undefined)} />
            ) : null} />
        )}
      >
        <DocCell label={translate('Supplier bill no.')} htmlFor="pb-billno">
          <input id="pb-billno" value={form.billNumber} maxLength={40} onChange={(e) => set('billNumber', e.target.value)} />
        </DocCell>
        <DocCell label={translate('Bill date')} htmlFor="pb-date" required>
          <input id="pb-date" type="date" value={form.billDate} className={!form.billDate ? 'bad' : dateAsked ? 'pb-ask' : undefined}
            onChange={(e) => { setDateAsked(false); set('billDate', e.target.value); }} />
          {dateAsked && <div className="g-warn pb-hint" role="status">{translate('The date could not be read. Today’s date is filled in — set the date on the bill.')}</div>}
        </DocCell>
        <DocCell label={translate('Payment due')} htmlFor="pb-due">
          <input id="pb-due" type="date" value={form.dueDate} min={form.billDate || undefined} title={translate('What makes this bill show as overdue later.')}
            onChange={(e) => set('dueDate', e.target.value)} />
        </DocCell>
        <DocCell label={translate('Supplier GSTIN')} htmlFor="pb-gstin">
          <input id="pb-gstin" value={form.vendorGstin} maxLength={15} className={gstinProblem ? 'bad' : undefined} autoComplete="off"
            onChange={(e) => set('vendorGstin', gstinTyped(e.target.value))} />
          {gstinProblem && <div className="g-danger pb-hint" role="alert">{gstinProblem}</div>}
        </DocCell>
      </DocStrip>

      {isTransportTrade(code) && (
        <div className="row pb-service" style={{ gap: 8, flexWrap: 'wrap', alignItems: 'center' }}>
          <span>{translate('This bill is for a service:')}</span>
          {SERVICE_PURCHASE_KINDS.map((k) => (
            <button key={k.key} type="button" className="btn" onClick={() => setForm((f) => ({ ...f, lines: describeService(f.lines, translate(k.label)) }))}>
              {translate(k.label)}</button>
          ))}
          <span className="muted">{translate('No stock. TDS is cut when you pay the supplier.')}</span>
        </div>
      )}

      <DocMain rail={(
        <>
          {extras && <FreightCard form={form} set={set} work={work} slabsBps={slabsBps} />}
          {extras && pharmacy && <CashDiscountCard form={form} set={set} work={work} />}
          <PaidNowCard form={form} set={set} work={work} accounts={accounts} />
        </>
      )}>
        {scan && <ScanSummaryCard s={scanSummary(scan, form.lines, formPaise)} />}
        <DocLinesCard title={translate('What you bought')} caption={linesCaption(filledCount)}>
          <PurchaseLines lines={form.lines} onLines={(lines) => set('lines', lines)} work={work} env={env} />
        </DocLinesCard>
        <DocFoot summary={(
          <BillSummary form={form} work={work} extras={extras} shopState={(business?.stateCode as string | undefined) ?? null}
            supplier={{ gstin: supplier?.gstin as string | undefined, stateCode: supplier?.stateCode as string | undefined }} printedTotalPaise={scan?.printedTotalPaise ?? null} />
        )}>
          <ProjectSelect id="pb-project" value={form.projectId || null} onChange={(id) => set('projectId', id ?? '')} />
          <DocNoteField id="pb-note" label={translate('Note')} value={form.notes} onChange={(v) => set('notes', v)} />
        </DocFoot>
      </DocMain>
      {/* At the foot of the screen, so saving is in reach in a short window too. */}
      <DocActions note={(
        <>
          {blockers.length > 0 && <div className="g-danger">{blockers.join(' ')}</div>}
          {!online && <div className="g-warn" role="status">{translate(SAVE_NEEDS_INTERNET)}</div>}
          {keepsStock ? translate('Saving books the input tax credit. Taking the goods into stock is the next step, after you check them.') : translate('Saving books the input tax credit.')}
        </>
      )}>
        <button type="button" className="btn" onClick={() => go({ name: 'purchases' })}>{translate('Cancel')}</button>
        <button type="button" className="btn primary" disabled={!canSave} onClick={() => void save()}>{busy ? translate('Saving…') : translate('Save bill')}</button>
      </DocActions>
    </div>
  );
}

function OptionsStrip({ form, setForm, touch, work, categories, chosenHint, transport }: {
  form: PurchaseForm; setForm: React.Dispatch<React.SetStateAction<PurchaseForm>>; touch: () => void; work: ReturnType<typeof workOutBill>;
  categories: ReturnType<typeof rcmCategoriesOn>; chosenHint: string | null; transport: React.ReactNode;
}) {
  const tcsBad = work.tcsPaise === null;
  return (
    <div className="pb-options">
      <button type="button" className={`btn pb-chip${form.reverseCharge ? ' on' : ''}`} aria-pressed={form.reverseCharge}
        onClick={() => { touch(); setForm((f) => ({ ...f, reverseCharge: !f.reverseCharge })); }}>{translate('Reverse charge (I pay the GST)')}</button>
      <span className="pb-inline">
        <label htmlFor="pb-tcs" style={{ ...FIELD_LABEL_STYLE, display: 'inline', marginRight: 6 }}>{translate('TCS on supplier bill (₹)')}</label>
        <input id="pb-tcs" inputMode="decimal" placeholder="0.00" value={form.tcs} className={tcsBad ? 'bad' : undefined} style={{ width: 100 }}
          onChange={(e) => { const tcs = e.target.value; setForm((f) => ({ ...f, tcs })); }} />
        {tcsBad && <span className="g-danger"> {translate('That is not an amount.')}</span>}
      </span>
      {transport}
      {!form.reverseCharge ? (
        <span className="pb-inline" title={translate(ITC_NOTE)}>
          <label htmlFor="pb-itc" style={{ ...FIELD_LABEL_STYLE, display: 'inline', marginRight: 6 }}>{translate('Input Tax Credit')} <span aria-hidden="true">ⓘ</span></label>
          <ItcOverrideField id="pb-itc" choice={form.itcChoice} clause={form.itcClause}
            onChange={(itcChoice, itcClause) => setForm((f) => ({ ...f, itcChoice, itcClause }))} />
          <span className="muted pb-hint">{translate(ITC_NOTE)}</span>
        </span>
      ) : (
        <div className="pb-rcm">
          <label htmlFor="pb-rcm-cat" style={FIELD_LABEL_STYLE}>{translate('What did you buy under reverse charge?')}</label>
          <div className="row" style={{ gap: 8, flexWrap: 'wrap', alignItems: 'center' }}>
            <select id="pb-rcm-cat" value={form.rcmCategory} className={form.rcmCategory ? undefined : 'bad'}
              onChange={(e) => { touch(); const rcmCategory = e.target.value; setForm((f) => ({ ...f, rcmCategory })); }}>
              <option value="">{translate('Choose the item')}</option>
              {categories.map((c) => <option key={c.code} value={c.code}>{translate(c.label)}</option>)}
            </select>
            {chosenHint && <span className="muted">{translate(chosenHint)}</span>}
            <button type="button" className={`btn pb-chip${form.rcmPriceIncludesGst ? ' on' : ''}`} aria-pressed={form.rcmPriceIncludesGst}
              onClick={() => setForm((f) => ({ ...f, rcmPriceIncludesGst: !f.rcmPriceIncludesGst }))}>{translate('The price we agreed includes the GST')}</button>
          </div>
          <div className="muted pb-hint">{translate('You pay this GST to the government in cash and claim the same amount back. If the supplier has no GSTIN, raise a self-invoice in GST due dates & filing › Reverse charge.')}</div>
          <div className="muted pb-hint">{translate('Cess is not worked out on reverse charge. Ask your CA.')}</div>
        </div>
      )}
    </div>
  );
}

