// The invoice editor: a clerk at the desk writes a sales bill by hand. It opens new (empty, from a
// parked bill, from a spoken bill, or with the unsent bill offered back) or reopens a saved bill
// from the cloud, previews every change through the cloud, and saves a draft. A new bill that is
// left unfinished is parked, held, or kept as unsent on this computer.
import { useShopPriceLists } from '../priceLists';
import { listPriceOfRow } from './listPrice';
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { ApiError } from '../../cloud/errors';
import { getInvoice } from '../../cloud/endpoints/invoices';
import { getContact } from '../../cloud/endpoints/contacts';
import { updateProduct } from '../../cloud/endpoints/products';
import type { GstRateOption } from '../../items/editor/gstRates';
import { currentBusinessId, currentRole, currentUserId } from '../../cloud/session';
import { hasBox } from '../../auth/boxes';
import { getLang, translate, translateWith, plural } from '../../i18n/translate';
import { dateText, formatMoney, istDay } from '../../shell/format';
import { useLocalRows, useOnline } from '../../shell/state/hooks';
import { setBillOnScreenCheck, setNavigationGuard } from '../../shell/frame/guards';
import { Modal } from '../../shell/kit/Modal';
import type { Route, DeskBusiness } from '../../shell/frame/route';
import type { Product } from '../../items/product';
import { billOfSupplyReason, sellerDocKind } from '../gst';
import { billingPrefs, GST_STATES, roundOffOn, stateOptionText } from '../settings';
import { keptGstQuestions, keptServiceItems, tradeFieldsOnCached } from '../../cloud/cache/shopLookups';
import { tradeHasScreen } from '../../shell/trade/menus';
import { GodownSelect, useGodownChoice } from '../../stock/godowns';
import { billDateNote, ruleRefusalOf, type RuleRefusal } from '../warnings';
import { useFiledMonthWarning } from '../editor/useFiledMonthWarning';
import { LinesScanBox } from './lineScan';
import { MarginCard } from './lineNotes';
import { PartyFixAlert } from '../editor/PartyFixAlert';
import { RuleOverrideAsk } from '../RuleOverrideAsk';
import { usePricePreview } from '../editor/usePricePreview';
import { DocCell, DocEditorHeader, DocFoot, DocLinesCard, DocMain, DocNumberCell, DocStrip, ListTabs } from '../editor/layout';
import { linesCaption } from '../editor/status';
import { keepLineFields, lineTradeDefaults } from '../editor/docFields';
import type { DocFieldGroups } from '../editor/docFieldPlan';
import type { EditorTrade } from './tradeProbe';
import { TradeFieldsSlot } from '../editor/TradeFieldsSlot';
import { VehicleListEditor } from '../editor/vehicleList';
import { useVehicleHooks } from './vehicleHooks';
import { byLang } from '../../trades/langTriple';
import {
  applyItem, blankForm, draftFromForm, dueDateFor, formFromInvoice, formHasContent, hydrateRows, isFilled, localCreditCheck,
  type InvoiceForm, type InvoiceFormRow, type Party, type ServiceRow,
} from './form';
import { addHeldBill, loadHeldBills, keepUnsent, newHeldId, readParked, readUnsent, removeParked, removeUnsent, restoreUnsent, takeHeldBill,
  writeHeldBills, writeParked, type HeldBill, type UnsentInvoice } from './keep';
import { formOfSpoken, isSpokenBill } from './spoken';
import { InvoiceLines, rowsTotalEstimate } from './InvoiceLines';
import { canSave as saveGateOpen, compositionRefusal, hasRowErrors, invoiceChecks } from './checks';
import { billFieldSwitches, defaultTerms, hasMoreDetails } from './details/billDetails';
import { estimateBill } from './details/estimate';
import { ChargesCard } from './details/ChargesCard';
import { MoreDetails } from './details/MoreDetails';
import { NotesTerms } from './details/NotesTerms';
import { SummaryRail } from './details/SummaryRail';
import { PartyCell } from './PartyCell';
import { SalespersonCell } from './Salesperson';
import { SaveActions } from './save/SaveActions';
import { offlineTotalPaise, saveBill, type SaveAction } from './save/saveBill';
import { blankPayNow, payNowValid, type PayNow } from './save/payNow';
import { InvoiceNumberCell, useInvoiceNumbering } from '../numberFormat/NumberCell';
import { useTradeRules } from './offersAndMedicines';
import { useInvoiceJewellery, withOrnamentParts } from './jewelLines';
import { AlterationButton, useGarmentLines } from './garmentLines';
import { useSchoolKits } from './kitLines';
import { registrationRules, shopRules, ADD_GSTIN_LINK } from './shopRules';
import { businessName } from '../../cloud/endpoints/businesses';
import { PrintShareCard } from '../../print/share';

export interface InvoiceEditorProps {
  go: (r: Route) => void;
  onSignedOut?: () => void;
  business: DeskBusiness | null;
  prefill?: unknown;
  editId?: string;
  then?: unknown;
}

// The trade tables come with their own chunk; until they are read the bill has no trade fields.
const TradeProbe = lazy(() => import('./tradeProbe').then((m) => ({ default: m.TradeProbe })));
const NO_PLAN: DocFieldGroups = { vehicle: [], mechanic: [], agent: [], quote: [], emi: [], exchange: [], rx: [], oldGold: [], kyc: [], restaurant: [],
  plain: [], patientMore: [], line: [], vehicleMore: false };

const errText = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : translate(fallback));

function initialForm(shop: string | null, prefill: unknown, editId: string | undefined): { form: InvoiceForm; parked: boolean } {
  const base = blankForm(editId ? '' : istDay(), '', currentUserId() ?? '');
  if (editId) return { form: base, parked: false };
  if (isSpokenBill(prefill)) return { form: formOfSpoken(base, prefill), parked: false };
  const parked = readParked(shop);
  return parked ? { form: { ...base, ...parked }, parked: true } : { form: base, parked: false };
}

/** The editor, restarted afresh by a counter in its key (a held bill, a take-back) and for another saved bill. */
export function InvoiceEditor(props: InvoiceEditorProps) {
  const [round, setRound] = useState(0);
  return <EditorBody key={`${round}:${props.editId ?? ''}`} {...props} restart={() => setRound((n) => n + 1)} />;
}

function EditorBody({ go, business, prefill, editId, then, restart }: InvoiceEditorProps & { restart: () => void }) {
  const shop = (business?.id as string | undefined) ?? currentBusinessId();
  const role = (business?.role as string | null | undefined) ?? currentRole();
  const online = useOnline();
  const [trade, setTrade] = useState<EditorTrade | null>(null);
  const prefs = billingPrefs(shop);
  const start = useMemo(() => initialForm(shop, prefill, editId), []); // eslint-disable-line react-hooks/exhaustive-deps
  const [form, setForm] = useState<InvoiceForm>(start.form);
  const [loading, setLoading] = useState(Boolean(editId));
  const [openFail, setOpenFail] = useState<string | null>(null);
  const [refused, setRefused] = useState<string | null>(null);
  const [issued, setIssued] = useState<{ number: string; totalPaise: number | null } | null>(null);
  const [correctionNo, setCorrectionNo] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState<SaveAction | null>(null);
  const saving = busy !== null;
  const [dontSend, setDontSend] = useState(false);
  const [payNow, setPayNow] = useState<PayNow>(blankPayNow);
  const [ask, setAsk] = useState<{ message: string; refusal: RuleRefusal } | null>(null);
  const [cloudCreditBlock, setCloudCreditBlock] = useState(false);
  const [leaving, setLeaving] = useState<Route | null>(null);
  const [unsent, setUnsent] = useState<UnsentInvoice | null>(() => (!editId && !prefill && !start.parked ? readUnsent(shop) : null));
  const [held, setHeld] = useState<HeldBill[]>(() => (editId ? [] : loadHeldBills(shop)));
  const [holdNote, setHoldNote] = useState<string | null>(null);
  const done = useRef(false); // saved, held or discarded: nothing more is parked
  const formRef = useRef(form);
  formRef.current = form;
  const isNew = !editId;
  // The last previewed total, for the jewellery PAN notice.
  const lastTotal = useRef<number | null>(null);
  const [gstQuestions] = useState(keptGstQuestions);
  const godown = useGodownChoice();

  const localProducts = useLocalRows('products') as Array<Product & { serverId?: string | null }> | undefined;
  const localBills = useLocalRows('invoices');
  const localPayments = useLocalRows('payments');
  const services = (keptServiceItems(shop) ?? []) as unknown as ServiceRow[];
  const taxInvoice = sellerDocKind(business as never, form.invoiceDate || istDay()) !== 'BILL_OF_SUPPLY';
  const pharmacy = trade?.trade === 'pharmacy';
  const plan = trade?.plan ?? NO_PLAN;
  const headerFields = useMemo(() => [...plan.vehicle, ...plan.mechanic, ...plan.agent, ...plan.quote, ...plan.emi, ...plan.exchange,
    ...plan.rx, ...plan.oldGold, ...plan.kyc, ...plan.restaurant, ...plan.plain], [plan]);

  // A new bill starts with the trade's suggested terms, once the trade is read.
  const termsAsked = useRef(Boolean(editId) || start.parked || isSpokenBill(prefill));
  useEffect(() => {
    if (termsAsked.current || !trade) return;
    termsAsked.current = true;
    const text = defaultTerms('invoice', { shop, terms: trade.context.profile.terms, lang: getLang(), priceIncludesTaxDefault: prefs.priceIncludesTaxDefault });
    if (text) setForm((f) => (f.terms.trim() ? f : { ...f, terms: text, termsDefault: text }));
  }, [trade, shop, prefs.priceIncludesTaxDefault]);

  // The parked bill is read once: its key goes once it is in this new bill.
  useEffect(() => { if (start.parked) void removeParked(shop); }, [shop, start.parked]);

  // Reopening a saved bill.
  useEffect(() => {
    if (!editId) return;
    let live = true;
    getInvoice(editId).then(async (inv) => {
      if (!live) return;
      const r = formFromInvoice(inv, services, translateWith);
      if (typeof inv.invoiceNumber === 'string' && inv.invoiceNumber && inv.status !== 'DRAFT') {
        setIssued({ number: inv.invoiceNumber, totalPaise: typeof inv.totalPaise === 'number' ? inv.totalPaise : null });
      }
      setForm(r.form); setRefused(r.refused); setCorrectionNo(r.correctionNo); setLoading(false);
      const cid = String(inv.contactId ?? '');
      if (!inv.contact && cid) {
        try { const c = await getContact(cid); if (live) setForm((f) => ({ ...f, customer: c as unknown as Party })); } catch { /* the stub stays */ }
      }
    }, (e) => { if (live) { setOpenFail(errText(e, 'Could not open this draft')); setLoading(false); } });
    return () => { live = false; };
  }, [editId]); // eslint-disable-line react-hooks/exhaustive-deps

  // Rows marked for hydration take their items from the local store.
  useEffect(() => {
    if (!localProducts || !form.rows.some((r) => r.hydrate)) return;
    setForm((f) => ({ ...f, rows: hydrateRows(f.rows, localProducts, (r, item) => applyItem(r, item, prefs.priceIncludesTaxDefault)) }));
  }, [localProducts, form.rows, prefs.priceIncludesTaxDefault]);

  // The trade's default line fields for each row's item and the bill day.
  useEffect(() => {
    if (!plan.line.length) return;
    let changed = false;
    const rows = form.rows.map((r) => {
      if (!r.product) return r;
      const next = keepLineFields(lineTradeDefaults(plan.line, r.product as never, form.invoiceDate, r.tradeFields), plan.line);
      if (JSON.stringify(next ?? null) === JSON.stringify(r.tradeFields ?? null)) return r;
      changed = true;
      return { ...r, tradeFields: next };
    });
    if (changed) setForm((f) => ({ ...f, rows }));
  }, [plan.line, form.rows, form.invoiceDate]);

  // The due date follows the bill date and the customer until the clerk changes it.
  useEffect(() => {
    if (form.dueTouched || !form.invoiceDate) return;
    const due = dueDateFor(form.invoiceDate, form.customer);
    if (due !== form.dueDate) setForm((f) => ({ ...f, dueDate: due }));
  }, [form.invoiceDate, form.customer, form.dueTouched, form.dueDate]);

  // Keeping the unsent bill of a new bill after every change.
  useEffect(() => { if (isNew && !done.current && !loading) keepUnsent(shop, form); }, [form, isNew, shop, loading]);

  // The next number of the invoice series, read again after its format is changed.
  const { numbering, reload: reloadNumbering } = useInvoiceNumbering(online && !correctionNo);
  const nextNo = numbering?.series.next ?? null;

  // A bill dated in an earlier month: is that month's return filed?
  const filedWarning = useFiledMonthWarning(form.invoiceDate, online);

  // Parking: the editor closing or the page hiding parks a new bill with content.
  useEffect(() => {
    if (!isNew) return;
    const park = () => { if (!done.current && formHasContent(formRef.current)) void writeParked(shop, formRef.current); };
    window.addEventListener('pagehide', park);
    return () => { window.removeEventListener('pagehide', park); park(); };
  }, [isNew, shop]);

  // The navigation guard and the bill-on-screen check of a new bill.
  useEffect(() => {
    if (!isNew) return;
    setNavigationGuard((route) => {
      if (done.current || !formHasContent(formRef.current)) return false;
      setLeaving(route);
      return true;
    });
    setBillOnScreenCheck(() => !done.current && formHasContent(formRef.current));
    return () => { setNavigationGuard(null); setBillOnScreenCheck(null); };
  }, [isNew]);

  const rules = useTradeRules({ form, setForm, shop, business, trade: trade?.trade ?? null, hRx: Boolean(trade?.scheduleHRx), online, isNew,
    patientMore: plan.patientMore, bills: (localBills ?? []) as unknown as Record<string, unknown>[] });
  const ctx = {
    inclusiveDefault: prefs.priceIncludesTaxDefault, tradeFieldsAccepted: tradeFieldsOnCached(), editing: Boolean(editId), isPharmacy: pharmacy,
    loyaltyOn: rules.loyaltyOn, isOwner: role === 'owner', creditBlocked: false,
  };
  const sections = trade?.context.sections ?? null;
  const vehicles = useVehicleHooks(trade?.trade === 'automobile', form.tradeHdr);
  const switches = billFieldSwitches((k) => trade?.context.prefOn(k) ?? false, form);
  const rowErrors = hasRowErrors(form, sections);
  const billDay = form.invoiceDate || istDay();
  // Where the bill's price list gives an item a rate, that rate prices the line, not a last price.
  const shopLists = useShopPriceLists(shop, online);
  const listWho = { chosenListId: form.priceListId || null, day: billDay,
    customerListId: typeof form.customer?.priceListId === 'string' ? form.customer.priceListId : null };
  const listPriceOf = (r: InvoiceFormRow) => listPriceOfRow(shopLists, online, listWho, r);
  const estCtx = { taxInvoice, billDay, inclusiveDefault: prefs.priceIncludesTaxDefault, roundOn: roundOffOn(shop),
    shopTcs: business as { tcsRateBps?: number | null; tcsSection?: string | null } | null, shopState: (business?.stateCode as string | undefined) ?? null };
  const est = estimateBill(form, estCtx);
  const jewel = useInvoiceJewellery({ on: trade?.trade === 'jewellery', shop, form, online, role, capBps: prefs.jewelStaffMakingDiscMaxBps,
    today: istDay(), issued: Boolean(correctionNo), loading, totalPaise: lastTotal.current, prefOn: trade?.context.prefOn,
    setRows: (fn) => setForm((f) => ({ ...f, rows: fn(f.rows) })) });
  const garments = useGarmentLines(trade?.trade === 'garments', prefs.priceIncludesTaxDefault, (fn) => setForm((f) => ({ ...f, rows: fn(f.rows) })));
  const kits = useSchoolKits(Boolean(trade?.context.profile.settings.includes('schoolKits')), shop, online,
    { inclusiveDefault: prefs.priceIncludesTaxDefault, taxInvoice, billDay: form.invoiceDate }, form.rows, (rows) => setForm((f) => ({ ...f, rows })));
  const withPoints = <T extends object | null>(d: T): T => (d && rules.pointsRedeem > 0 ? { ...d, loyaltyPointsRedeem: rules.pointsRedeem } : d);
  const previewDraft = withOrnamentParts(withPoints(draftFromForm(rules.draftForm, ctx)), form.rows.filter(isFilled), jewel.parts);
  const previewBody = previewDraft && previewDraft.lines.length && !refused && !rowErrors ? (editId && correctionNo ? { ...previewDraft, editOfInvoiceId: editId } : previewDraft) : null;
  const pv = usePricePreview(previewBody, online);
  lastTotal.current = pv.preview?.totals.totalPaise ?? null;
  const estimate = est?.bill.totalPaise ?? rowsTotalEstimate(form.rows);
  const credit = online ? pv.preview?.credit ?? null
    : form.customer ? localCreditCheck((localBills ?? []) as never, [form.customer.id, String(form.customer.serverId ?? '')].filter(Boolean),
      form.customer.creditLimitPaise as number | null, estimate, Date.now(), localPayments ?? []) : null;
  const creditNotice = Boolean(credit && (credit.exceedsLimit || credit.overdueCount > 0)) || cloudCreditBlock;
  const creditBlocked = cloudCreditBlock || (prefs.creditLimitAction === 'BLOCK' && creditNotice);
  const creditLifted = creditBlocked && role === 'owner' && form.creditOverride && form.creditReason.trim().length >= 3 && form.creditReason.trim().length <= 240;
  const draft = withOrnamentParts(withPoints(draftFromForm(rules.draftForm, { ...ctx, creditBlocked })), form.rows.filter(isFilled), jewel.parts);

  const dateNote = billDateNote(form.invoiceDate, form.dueDate, istDay());
  const filled = form.rows.filter(isFilled);
  const shopRule = shopRules(business, filled.map((r) => ({ name: r.product?.name ?? r.service?.name ?? '', hsn: r.product ? r.product.hsnCode : (r.service?.sacCode as string | undefined),
    isLiquor: r.product?.isLiquor === true })), online, Boolean(trade?.sellsFood));
  const blocking = invoiceChecks(form, {
    ...estCtx, online, docKindKnown: sellerDocKind(business as never, billDay) !== null, priceListChosen: Boolean(form.priceListId), estimate: est,
    previewTotal: pv.preview?.totals.totalPaise ?? null, previewRefusal: pv.refused ? pv.failed : null, previewBelowMin: pv.preview?.belowMin ?? false,
    stock: pv.preview?.stock ?? [], role: role ?? null, belowMinPriceBlockStaff: prefs.belowMinPriceBlockStaff === true,
    credit: { blocked: creditBlocked, lifted: creditLifted }, gstQuestions,
    trade: { liquor: shopRule.liquor, fssai: shopRule.fssai, tobacco: shopRule.tobacco, medicineAtPrice: rules.ordered.atPrice, jewellery: jewel.refusals,
      expired: rules.ordered.expired, schedule: rules.ordered.schedule, offers: rules.ordered.offers },
  });
  const shopState = (business?.stateCode as string | undefined) ?? null;
  const partyState = typeof form.customer?.stateCode === 'string' && form.customer.stateCode ? form.customer.stateCode
    : typeof form.customer?.gstin === 'string' && /^\d\d/.test(form.customer.gstin) ? form.customer.gstin.slice(0, 2) : null;
  const composition = compositionRefusal({ isNew, composition: billOfSupplyReason(business as never, billDay) === 'composition', sellerState: shopState,
    place: form.exportInfo ? '96' : form.placeOfSupply || partyState });
  const blockers: string[] = [];
  if (!form.customer) blockers.push(translate('Pick the customer first.'));
  if (!filled.length) blockers.push(translate('Add at least one item.'));
  if (rowErrors) blockers.push(translate('Fix the lines marked in red.'));
  if (dateNote.block && dateNote.note) blockers.push(dateNote.note);
  const biz = business as Record<string, unknown> | null;
  const registration = registrationRules({ reason: billOfSupplyReason(business as never, billDay), isNew, shopState,
    placeOfSupply: form.exportInfo ? '96' : form.placeOfSupply || partyState, goodsLines: filled.filter((r) => r.product).length,
    businessName: biz ? businessName(biz as never) : null, lapsedOn: biz?.compositionLapsedOn as string | undefined, billDay, date: dateText });
  if (creditBlocked && !creditLifted) blockers.push(translate('This bill takes the party past its credit limit'));
  // The "Paid now" tenders are weighed against the total the clerk sees: the preview's, else this computer's.
  const payTotal = online ? pv.preview?.totals.totalPaise ?? null
    : offlineTotalPaise(form, draft, taxInvoice, prefs.priceIncludesTaxDefault, roundOffOn(shop), (business?.stateCode as string | undefined) ?? null);
  // The one gate of every save: the buttons, Ctrl+S and a save asked again with a reason.
  const canSave = !openFail && !refused && draft !== null && saveGateOpen(form, est, {
    dateBlocks: dateNote.block, paidValid: payNowValid(payNow, payTotal), blocking, composition, slabAckKey: form.slabAck ?? '', saving,
    loaded: !loading, sections,
  });

  const set = useCallback(<K extends keyof InvoiceForm>(k: K, v: InvoiceForm[K]) => setForm((f) => ({ ...f, [k]: v })), []);
  const patch = useCallback((p: Partial<InvoiceForm>) => setForm((f) => ({ ...f, ...p })), []);
  const pickCustomer = (p: Party | null) => {
    setCloudCreditBlock(false);
    setForm((f) => ({ ...f, customer: p, priceListId: !f.priceListId && p && typeof p.priceListId === 'string' ? p.priceListId : f.priceListId }));
  };

  const lastAction = useRef<SaveAction>('list');
  const save = async (action: SaveAction, ruleOverride?: { code: string; reason: string }) => {
    if (!draft || !canSave) return;
    lastAction.current = action;
    setBusy(action); setError(null);
    const body = (ruleOverride ? { ...draft, ruleOverride } : draft) as typeof draft & Record<string, unknown>;
    const photoRefused = await rules.beforeSave();
    if (photoRefused) { setBusy(null); setError(photoRefused); return; }
    try {
      const to = await saveBill({ action, online, form, draft: body, editId, issuedCorrection: Boolean(correctionNo), dontSend: isNew && dontSend, payNow,
        shopState: (business?.stateCode as string | undefined) ?? null, taxInvoice, inclusiveDefault: prefs.priceIncludesTaxDefault,
        roundOn: roundOffOn(shop), godownId: godown.godownId });
      const savedId = (to as { id?: unknown }).id;
      if (online && typeof savedId === 'string') await rules.afterSave(savedId);
      done.current = true;
      removeUnsent(shop);
      setAsk(null);
      setBusy(null);
      go(to);
    } catch (e) {
      setBusy(null);
      const details = e instanceof ApiError ? e.details : undefined;
      const refusal = ruleRefusalOf(details);
      if (refusal) { setAsk({ message: errText(e, 'That did not work'), refusal }); return; }
      if ((details as { code?: unknown } | undefined)?.code === 'CREDIT_LIMIT_BLOCKED') setCloudCreditBlock(true);
      setError(errText(e, 'Could not save the draft'));
    }
  };

  // A change typed on a line (its HSN, its GST answer, a question to the CA) is kept on the item, for every row of it.
  const changeItem = async (row: InvoiceFormRow, change: Record<string, unknown>, onRows: Record<string, unknown> = change): Promise<string | null> => {
    if (!row.product) return null;
    try {
      // The sync machinery is read only when an item is changed here.
      const { updateOrQueue } = await import('../../cloud/sync/change');
      await updateOrQueue('products', row.product.id, change, online, (id, ch) => updateProduct(id, ch));
      setForm((f) => ({ ...f, rows: f.rows.map((r) => (r.product?.id === row.product!.id ? { ...r, product: { ...r.product!, ...onRows } } : r)) }));
      return null;
    } catch (e) { return errText(e, 'Could not save the item'); }
  };
  const saveHsn = (row: InvoiceFormRow, hsn: string) => changeItem(row, { hsnCode: hsn });
  const answerGst = (row: InvoiceFormRow, a: GstRateOption) => {
    const change: Record<string, unknown> = { gstVariant: a.variant };
    if (a.exempt) { change.isGstExempt = true; change.defaultGstRateBps = 0; } else if (typeof a.rateBps === 'number') change.defaultGstRateBps = a.rateBps;
    return changeItem(row, change);
  };
  // The question goes to the CA; the rows keep the item as it is until the CA answers.
  const askCa = (row: InvoiceFormRow, change: Record<string, unknown>) => changeItem(row, change, {});

  // ---- holding ----
  const summaryOf = (f: InvoiceForm): Omit<HeldBill, 'id'> => ({
    heldAt: new Date().toISOString(), customer: String(f.customer?.displayName ?? ''), lines: f.rows.filter(isFilled).length, form: f,
  });
  const hold = async () => {
    const list = addHeldBill(held, { id: newHeldId(), ...summaryOf(form) });
    if (!list) { setHoldNote(translateWith('{0} bills are already on hold. Finish or discard one first.', 10)); return; }
    if (!(await writeHeldBills(shop, list))) { setHoldNote(translate('This computer cannot keep a held bill. Finish this bill first.')); return; }
    done.current = true;
    await removeParked(shop); removeUnsent(shop);
    restart();
  };
  const takeBack = async (id: string) => {
    const fresh = loadHeldBills(shop);
    const taken = takeHeldBill(fresh, id);
    if (!taken) { setHeld(fresh); return; }
    let rest = taken.rest;
    if (formHasContent(form)) {
      const withCurrent = addHeldBill(rest, { id: newHeldId(), ...summaryOf(form) });
      if (!withCurrent) { setHoldNote(translateWith('{0} bills are already on hold. Finish or discard one first.', 10)); return; }
      rest = withCurrent;
    }
    // The bill is parked first and read back: only a bill that is surely parked leaves the held list.
    if (!(await writeParked(shop, taken.bill.form)) || readParked(shop) === null) { setHoldNote(translate('This computer cannot keep a held bill. Finish this bill first.')); return; }
    if (!(await writeHeldBills(shop, rest))) { await removeParked(shop); setHoldNote(translate('This computer cannot keep a held bill. Finish this bill first.')); return; }
    done.current = true;
    removeUnsent(shop);
    restart();
  };
  const discardHeld = async (id: string) => {
    if (!window.confirm(translate('Discard this held bill?'))) return;
    const rest = loadHeldBills(shop).filter((b) => b.id !== id);
    if (await writeHeldBills(shop, rest)) setHeld(rest);
  };

  const leave = (how: 'keep' | 'discard') => {
    const to = leaving;
    setLeaving(null);
    if (!to) return;
    if (how === 'keep') void writeParked(shop, form);
    else removeUnsent(shop);
    done.current = true;
    go(to);
  };

  // Ctrl+S saves from anywhere in the editor.
  const onKey = (e: React.KeyboardEvent) => {
    if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === 's') { e.preventDefault(); if (canSave) void save(online ? 'stay' : 'list'); }
  };

  const title = correctionNo ? translateWith('Edit Invoice {0}', correctionNo)
    : !taxInvoice ? translate(editId ? 'Edit Draft Bill of Supply' : 'Create Bill of Supply') : translate(editId ? 'Edit Draft Invoice' : 'Create Invoice');
  const badge = correctionNo ? <span className="pill success">{translate('Issued')}</span> : undefined;
  const holdOn = isNew && !prefill && Boolean(trade?.holdOn);

  if (loading) return <div className="doc-editor"><div className="card inv-strip" role="status">{translate('Opening the draft…')}</div></div>;
  if (openFail) {
    return (
      <div className="doc-editor">
        <div className="card inv-strip" role="alert"><b>{translate('This draft could not be opened')}</b><div>{openFail}</div></div>
      </div>
    );
  }

  const noPlace = !form.placeOfSupply && !form.exportInfo;
  const custState = typeof form.customer?.stateCode === 'string' && form.customer.stateCode ? form.customer.stateCode
    : typeof form.customer?.gstin === 'string' && /^\d\d/.test(form.customer.gstin) ? form.customer.gstin.slice(0, 2) : null;
  const filedNote = dateNote.block ? null : filedWarning;
  const scansCodes = Boolean((trade?.context.profile.itemBlocks as readonly string[] | undefined)?.includes('barcode'));

  return (
    <div className="doc-editor inv-editor" onKeyDown={onKey}>
      <Suspense fallback={null}><TradeProbe values={form.tradeHdr} onTrade={setTrade} /></Suspense>
      <DocEditorHeader title={title} badge={badge} onCancel={() => go({ name: 'invoices' })}>
        {holdOn && <button type="button" className="btn" disabled={!formHasContent(form)} onClick={() => void hold()}
          title={translate('Put this bill aside, serve the next customer, and bring it back')}>{translate('Hold this bill')}</button>}
      </DocEditorHeader>
      {!online && <div className="inv-godown"><GodownSelect g={godown} label={translate('Goods leave from')} /></div>}
      {then === 'saved' && <div className="notice" role="status">{translate('Draft saved')}</div>}
      {then === 'saved' && issued && editId && (
        <PrintShareCard documentType="INVOICE" documentId={editId} documentNumber={issued.number} totalPaise={issued.totalPaise}
          customerName={form.customer?.displayName ? String(form.customer.displayName) : null}
          customerPhone={typeof form.customer?.phone === 'string' ? form.customer.phone : null}
          customerEmail={typeof form.customer?.email === 'string' ? form.customer.email : null} />
      )}
      {refused && <div className="error" role="alert">{refused}</div>}
      {holdNote && <div className="error" role="alert">{holdNote}</div>}
      {held.length > 0 && isNew && (
        <ListTabs label={translate('Bills on hold')} value="current" onChange={(v) => { if (v !== 'current') void takeBack(v); }}
          options={[{ value: 'current', label: String(form.customer?.displayName || translate('New bill')) },
            ...held.map((b) => ({ value: b.id, title: dateText(b.heldAt),
              label: `${b.customer.trim() || translate('Walk-in')} · ${plural('{0} line', '{0} lines', b.lines)}`,
              extra: <button type="button" className="btn link" aria-label={translate('Discard this held bill?')} onClick={() => void discardHeld(b.id)}>×</button> }))]} />
      )}
      {unsent && (
        <div className="notice" role="alert">
          {translateWith('A bill was left unfinished on this computer ({0}). Bring it back? Quantities and prices return; each item has to be picked again.', dateText(unsent.savedAt))}
          <div className="row" style={{ marginTop: 8 }}>
            <button type="button" className="btn primary" onClick={() => { setForm((f) => restoreUnsent(f, unsent, istDay())); setUnsent(null); }}>{translate('Bring it back')}</button>
            <button type="button" className="btn" onClick={() => { removeUnsent(shop); setUnsent(null); }}>{translate('Discard it')}</button>
          </div>
        </div>
      )}
      {blocking && form.customer && filled.length > 0 && <div className="notice inv-block" role="alert">{blocking}</div>}
      <DocStrip
        party={(
          <DocCell label={translate('Customer')} kind="party" required htmlFor={form.customer ? undefined : 'inv-party'}>
            <PartyCell customer={form.customer} onCustomer={pickCustomer} online={online} shopState={(business?.stateCode as string | undefined) ?? null}
              canAdd={hasBox(business as { myBoxes?: unknown } | null, 'contacts.write')} canEdit={hasBox(business as { myBoxes?: unknown } | null, 'contacts.edit')} onError={setError}
              owes={credit?.outstandingPaise ?? (form.customer?.balancePaise as number | undefined) ?? null} showOwes={!creditNotice} noPlace={noPlace} />
          </DocCell>
        )}
        below={headerFields.length > 0 ? (
          <>
            <TradeFieldsSlot idPrefix="tb" layout="chips" fields={headerFields} values={form.tradeHdr} onChange={(v) => set('tradeHdr', v ?? null)} suggestions={vehicles.header} />
            {vehicles.header && plan.vehicle.length > 0 && <VehicleListEditor />}
          </>
        ) : undefined}
      >
        <DocCell label={translate(taxInvoice ? 'Invoice Number' : 'Bill no.')} kind="no">
          {correctionNo || !isNew ? <DocNumberCell value={correctionNo} />
            : <InvoiceNumberCell value={nextNo} numbering={numbering} onSaved={reloadNumbering} />}
        </DocCell>
        <DocCell label={translate(taxInvoice ? 'Invoice Date' : 'Bill date')} htmlFor="inv-date">
          <input id="inv-date" type="date" value={form.invoiceDate} max={istDay()} className={dateNote.block && form.invoiceDate > istDay() ? 'bad' : undefined}
            onChange={(e) => set('invoiceDate', e.target.value)} />
        </DocCell>
        <DocCell label={translate('Due Date')} htmlFor="inv-due">
          <input id="inv-due" type="date" value={form.dueDate} min={form.invoiceDate || undefined}
            onChange={(e) => setForm((f) => ({ ...f, dueDate: e.target.value, dueTouched: true }))} />
        </DocCell>
        <DocCell label={translate('Place of Supply')} htmlFor="inv-pos" kind="pos">
          <select id="inv-pos" title={translate('Where the supply happens. The GST engine reads this to decide CGST/SGST or IGST.')}
            value={form.exportInfo ? '96' : form.placeOfSupply} disabled={Boolean(form.exportInfo)} onChange={(e) => set('placeOfSupply', e.target.value)}>
            {form.exportInfo ? <option value="96">{translate('96 · Outside India (export)')}</option> : (
              <>
                <option value="">{custState ? translateWith('{0} — the customer\'s state', stateOptionText(custState)) : translate('Same as the customer')}</option>
                {GST_STATES.map(([code]) => <option key={code} value={code}>{stateOptionText(code)}</option>)}
              </>
            )}
          </select>
        </DocCell>
        <SalespersonCell value={form.salesperson} onChange={(v) => set('salesperson', v)} online={online} me={currentUserId()} />
      </DocStrip>
      {hasMoreDetails(switches) && (
        <div className="inv-opts">
          <MoreDetails form={form} onForm={patch} switches={switches} online={online} placeCode={form.placeOfSupply || custState} />
        </div>
      )}
      {dateNote.note && <div className={dateNote.block ? 'error' : 'notice'} role="status">{dateNote.note}</div>}
      {/* An old day has its age note too; the filed month is a fact of its own and shows beside it. */}
      {filedNote && <div className="notice" role="status">{filedNote}</div>}
      {creditNotice && credit && (
        <div className="notice" role="alert" style={{ borderColor: creditBlocked ? 'var(--vq-danger)' : 'var(--vq-warning)' }}>
          <b>{credit.exceedsLimit || cloudCreditBlock ? translate('This bill takes the party past its credit limit') : translate('This party has overdue bills')}</b>
          <div>
            {translateWith('Owes {0} already; {1} with this bill.', formatMoney(credit.outstandingPaise), formatMoney(credit.afterBillPaise))}
            {credit.creditLimitPaise !== null ? translateWith(' Limit {0}.', formatMoney(credit.creditLimitPaise)) : ''}
            {credit.overdueCount > 0 ? plural(' {0} bill past due.', ' {0} bills past due.', credit.overdueCount) : ''}
            {!online ? translate(' From the bills on this computer.') : ''}
          </div>
          {creditBlocked && role === 'owner' && (
            <div className="row" style={{ flexWrap: 'wrap', marginTop: 6 }}>
              <label className="row" style={{ gap: 6 }}><input type="checkbox" checked={form.creditOverride} onChange={(e) => set('creditOverride', e.target.checked)} />{translate('Bill anyway')}</label>
              {form.creditOverride && <input aria-label={translate('Why? (kept with the bill)')} placeholder={translate('Why? (kept with the bill)')} maxLength={240}
                value={form.creditReason} onChange={(e) => set('creditReason', e.target.value)} style={{ flex: '1 1 240px' }} />}
            </div>
          )}
        </div>
      )}
      {composition && <div className="error inv-block" role="alert">{composition}</div>}
      <DocMain rail={(
          <>
            {rules.offersCard}
            <SummaryRail form={form} online={online} taxInvoice={taxInvoice} preview={pv.preview} pricing={pv.pricing} previewError={pv.failed}
              estimate={est} role={role ?? null} onSlabAck={(k) => set('slabAck', k)} />
            <MarginCard rows={form.rows} estimate={est} role={role} />
            {jewel.oldGoldNote && <div className="notice" role="status" data-testid="old-gold-note">{jewel.oldGoldNote}</div>}
            {jewel.panAlert && <div className="error" role="alert">{jewel.panAlert}</div>}
            {jewel.kyc && <div className={jewel.kyc.ok ? 'notice' : 'error'} role="status" data-testid="kyc-note">{jewel.kyc.text}</div>}
            {shopRule.notes.map((n) => <div key={n} className="notice" role="status">{n}</div>)}
            {registration.notes.length > 0 && (
              <div className="notice" role="status" data-testid="registration-note">
                {registration.notes.map((n) => <div key={n}>{n}</div>)}
                {registration.gstinLink && <button type="button" className="btn link" onClick={() => go({ name: 'businessProfile' })}>{translate(ADD_GSTIN_LINK)}</button>}
              </div>
            )}
          </>
      )}>
        <DocLinesCard title={translate('Items')} caption={linesCaption(filled.length)}
          actions={scansCodes ? <LinesScanBox rows={form.rows} onRows={(rows) => set('rows', rows)} inclusiveDefault={prefs.priceIncludesTaxDefault} /> : undefined}>
          <InvoiceLines rows={form.rows} onRows={(rows) => set('rows', rows)} preview={pv.preview} inclusiveDefault={prefs.priceIncludesTaxDefault}
            taxInvoice={taxInvoice} pharmacy={pharmacy} lineFields={plan.line} canEditItems={hasBox(business as { myBoxes?: unknown } | null, 'catalog.write')} onSaveHsn={saveHsn}
            billDay={form.invoiceDate || istDay()} byAmountOn={Boolean(trade?.byAmountOn)}
            priceMemory={prefs.partyPriceMemoryEnabled} listPriceOf={listPriceOf} customer={form.customer} bills={(localBills ?? []) as unknown as Record<string, unknown>[]}
            rowExtra={rules.rowExtra} ornaments={jewel.notes} lockedFields={jewel.locked} onPicked={garments.onPicked}
            gstQuestions={gstQuestions} onAnswerGst={answerGst} vehicle={vehicles.vehicle} lineSuggestions={vehicles.line}
            role={role ?? null} estimate={est} onItemChange={askCa} />
          {garments.sheet}
          {kits}
          {trade?.trade === 'garments' && <AlterationButton shop={shop} online={online} rows={form.rows} setRows={(rows) => setForm((f) => ({ ...f, rows }))} />}
        </DocLinesCard>
        {/* Under the lines it describes, so a short window still opens on the bill's first line. */}
        {rules.patientCard}
        <ChargesCard form={form} onForm={patch} taxInvoice={taxInvoice} online={online} estimate={est} chargeLines={pv.preview?.chargeLines ?? null}
          lineRates={filled.map((_, i) => (online ? pv.preview?.rowLines[i]?.gstRateBps ?? null : est?.rates[i] ?? null))}
          presets={trade?.context.profile.chargePresets ?? []} tradeDefaultBps={trade?.context.profile.defaultGstBps ?? 1800} sections={sections} />
        <DocFoot>
          <NotesTerms form={form} onForm={patch} switches={switches} termsExample={byLang(trade?.context.profile.terms.invoice, getLang())} />
        </DocFoot>
      </DocMain>
      <PartyFixAlert error={error} partyId={form.customer ? String(form.customer.serverId ?? form.customer.id) : null}
        onFixed={(p) => { setError(null); pickCustomer(p as unknown as Party); }} />
      <SaveActions isNew={isNew} online={online} ready={canSave} busy={busy}
        ewayOn={Boolean(trade?.context.ready) && tradeHasScreen(trade?.trade, 'eInvoice', trade?.context.sections)} dontSend={dontSend} onDontSend={setDontSend}
        payNow={payNow} onPayNow={setPayNow} totalPaise={payTotal}
        note={blockers.length ? blockers.join(' ') : undefined} onSave={(a) => void save(a)} />
      {ask && <RuleOverrideAsk message={ask.message} refusal={ask.refusal} role={role} busy={saving} onSave={(o) => void save(lastAction.current, o)} onClose={() => setAsk(null)} />}
      {leaving && (
        <Modal title={translate('This bill is not saved yet')} onClose={() => setLeaving(null)}>
          <p>{translate('What would you like to do with it?')}</p>
          <div className="row" style={{ flexWrap: 'wrap' }}>
            <button type="button" className="btn primary" onClick={() => setLeaving(null)}>{translate('Finish the bill')}</button>
            <button type="button" className="btn" onClick={() => leave('keep')}>{translate('Keep it for later')}</button>
            <button type="button" className="btn danger" onClick={() => leave('discard')}>{translate('Discard it')}</button>
          </div>
          <p className="muted">{translate('A kept bill comes back exactly as you left it when you open Create Invoice again.')}</p>
        </Modal>
      )}
    </div>
  );
}
