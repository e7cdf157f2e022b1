// The estimates desk: quotations, estimates and proforma invoices listed, opened, acted on and
// edited; an accepted one becomes a DRAFT invoice.
import { useCallback, useMemo, useState } from 'react';
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import { tradeCalls } from '../../cloud/endpoints/catalogueTrades';
import { getLang, translate, translateWith } from '../../i18n/translate';
import { DocActionBar, type DocMenuItem } from '../../print/share/DocActionBar';
import { PrintShareCard } from '../../print/share/PrintShareCard';
import { menuTabsOf } from '../../shell/trade/menus';
import { byLang } from '../../trades/langTriple';
import { checkDocTradeFields, lineTradeFieldsProblem } from '../../trades/fieldValues';
import { tradeFieldsOn, useTradeFieldsOn } from '../../trades/forms/useTradeFieldsOn';
import { useTrade } from '../../trades/useTrade';
import { PriceListSelect } from '../../billing/editor/PriceListSelect';
import { TradeFieldsSlot } from '../../billing/editor/TradeFieldsSlot';
import { usePricePreview } from '../../billing/editor/usePricePreview';
import { dateText, formatMoney } from '../../shell/format';
import { currentBusinessId } from '../../cloud/session';
import { billingPrefs } from '../../billing/settings';
import { keptServiceItems } from '../../cloud/cache/shopLookups';
import { useRxPrefill } from '../../billing/editor/useRxPrefill';
import { hasBox } from '../../auth/boxes';
import { ItemQuickEdit } from '../../items/editor/ItemQuickEdit';
import { DocLineGrid, isSentLine, type ItemEditorSlot } from '../../billing/editor/DocLineGrid';
import { blankLine, docLineBody, isFilledLine, rowsOfSavedLines, type DocLineRow } from '../../billing/editor/lineRows';
import { linesCaption } from '../../billing/editor/status';
import type { ServicePick } from '../../billing/editor/pickers';
import { useTradeFieldsTaken } from '../../billing/editor/tradeFieldsTaken';
import { useOnline } from '../../shell/state/hooks';
import type { Route, DeskBusiness } from '../../shell/frame/route';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { tradeWords } from '../../shell/trade/menus';
import {
  ConfirmNotice, DocActions, DocCell, DocEditorHeader, DocFoot, DocLinesCard, DocMain, DocNoteField, DocStrip, PreviewTotalsCard, StatusPill,
} from '../../billing/editor/layout';
import { PartySearch } from '../../billing/editor/pickers';
import {
  DocPaper, OnlineDocsNotice, SalesDeskList, buyerOf, convertToInvoice, deskModeOf, failureText, useDocActions, type SalesPaper,
} from '../kit';
import {
  ESTIMATE_WORDS, PRIMARY_ACTIONS, confirmOf, editorTerms, estimateBody, estimateOutput, estimateTerms, kindOfTab, lockedReason, tabOfKind, viewActions,
  type EditorForm, type EditorLine, type EstimateKind, type ViewAction,
} from './words';

export interface Estimate extends SalesPaper {
  kind: EstimateKind;
  estimateNumber: string | null;
  estimateDate: string;
  validUntil: string | null;
  convertedInvoiceId: string | null;
  priceListId?: string | null;
  jobOrderId?: string | null;
  jobOrderNumber?: string | null;
}

/** What the job-order desk hands over when it asks for an estimate of a job. */
export interface EstimateJob {
  customer?: { id: string; name: string } | null;
  lines?: unknown[];
  tradeFields?: Record<string, unknown> | null;
  jobOrderId?: string | null;
}

interface SavedLine { name?: string; hsnCode?: string | null; sacCode?: string | null; quantity?: string; unitPricePaise?: number;
  gstRateBps?: number; taxableAmountPaise?: number; lineTotalPaise?: number; productId?: string }

export interface EstimatesProps { route: Route; go: (r: Route) => void; onSignedOut?: () => void; business?: DeskBusiness | null }

const STATUS_TABS = [['ALL', 'All'], ['DRAFT', 'Draft'], ['SENT', 'Sent'], ['ACCEPTED', 'Accepted'], ['DECLINED', 'Declined'],
  ['CONVERTED', 'Converted'], ['CANCELLED', 'Cancelled']] as const;

const dayText = (d: string | null | undefined) => dateText(d ?? null);

const ACTION_LABEL: Record<Exclude<ViewAction, 'cancel'>, string> = {
  edit: 'Edit', send: 'Send', declined: 'Customer declined', accepted: 'Customer accepted', convert: 'Convert to invoice',
  project: 'Make a project', repeat: 'Repeat for the next order',
};

/** The kind's tab: the one asked for when the trade's menus offer it (or offer none), else their first. */
export function offeredTab(asked: string | undefined, offered: readonly string[]): string {
  const want = asked || 'quotation';
  const tabs = offered.map((t) => t || 'quotation');
  return tabs.length > 0 && !tabs.includes(want) ? tabs[0] : want;
}

export function Estimates(props: EstimatesProps) {
  const trade = useTrade();
  if (!trade.ready) return <SkeletonRows count={5} />;
  return <EstimatesDesk {...props} tab={offeredTab(props.route.tab, menuTabsOf(trade.trade, 'estimates', trade.sections))} />;
}

function EstimatesDesk({ route, go, onSignedOut, business, tab: shownTab }: EstimatesProps & { tab: string }) {
  const kind = kindOfTab(shownTab);
  const mode = deskModeOf(route);
  const tab = tabOfKind(kind);
  const toList = () => go({ name: 'estimates', tab });
  const open = (id: string) => go({ name: 'estimates', tab, id });
  if (mode === 'new' || mode === 'edit') {
    const job = mode === 'new' ? ((route as { job?: EstimateJob }).job ?? null) : null;
    return <EstimateEditor key={`${kind}:${route.id ?? ''}`} kind={kind} id={mode === 'edit' ? route.id! : null} job={job} onDone={open}
      onCancel={() => (route.id ? open(route.id) : toList())} onSignedOut={onSignedOut} itemEditor={itemEditorFor(business)} />;
  }
  if (mode === 'view') return <EstimateView key={route.id} id={route.id!} kind={kind} go={go} onSignedOut={onSignedOut} />;
  const w = ESTIMATE_WORDS[kind];
  const trade = tradeWords(business?.industryType ?? null) as unknown as Record<string, string | undefined>;
  const example = kind === 'PROFORMA' ? translate('e.g. Proforma for 100 boxes · advance 50%')
    : trade[kind === 'ESTIMATE' ? 'estimateExample' : 'quotationExample'];
  const about = w.about ?? trade.estimateAbout ?? '';
  return (
    <SalesDeskList<Estimate>
      key={kind}
      title={translate(w.plural)} explain={translate(about)} noun={translate(w.plural)} newLabel={translate(w.newButton)}
      onNew={() => go({ name: 'estimates', tab, mode: 'new' })}
      tabs={STATUS_TABS.map(([value, label]) => ({ value, label: translate(label) }))} allTab="ALL"
      load={(q) => documentCalls.listEstimates({ ...q, kind })}
      heads={[translate(w.one), translate('Customer'), translate('Valid until'), translate('Amount'), translate('Status'), '']}
      rowKey={(e) => e.id} onOpen={(e) => open(e.id)} onSignedOut={onSignedOut}
      empty={{ glyph: '≈', title: translate(w.emptyTitle), body: translate(w.emptyBody), example: example ? translate(example) : undefined }}
      row={(e, reload) => (
        <>
          <td><b>{e.estimateNumber ?? translate('— draft —')}</b><div className="muted" style={{ fontSize: 12 }}>{translate(w.label)} · {dayText(e.estimateDate)}</div></td>
          <td>{e.buyerSnapshot?.displayName || '—'}</td>
          <td>{dayText(e.validUntil)}</td>
          <td className="num">{formatMoney(e.totalPaise ?? 0)}</td>
          <td><StatusPill status={e.status} /></td>
          <td onClick={(ev) => ev.stopPropagation()} onKeyDown={(ev) => ev.stopPropagation()}>
            <EstimateBar e={e} go={go} reload={reload} compact />
          </td>
        </>
      )}
    />
  );
}

/** The row's action bar; the list's compact one also edits, converts and cancels. */
function EstimateBar({ e, go, reload, compact }: { e: Estimate; go: (r: Route) => void; reload?: () => void; compact?: boolean }) {
  const tab = tabOfKind(e.kind);
  const locked = lockedReason(e.status) !== null;
  const openInvoice: DocMenuItem[] = e.convertedInvoiceId
    ? [{ label: translate('Open the invoice'), run: () => go({ name: 'invoice', id: e.convertedInvoiceId! }) }] : [];
  const menu: DocMenuItem[] = !compact ? openInvoice : [
    ...(e.status === 'ACCEPTED' ? [{
      label: translate('Convert to invoice'),
      run: async () => { if (window.confirm(translate(confirmOf('convert', e.kind).question))) await convertToInvoice(() => documentCalls.convertEstimateToInvoice(e.id, {}), go); },
    }] : []),
    ...openInvoice,
    ...(e.status === 'DRAFT' || e.status === 'SENT' ? [{
      label: translate('Cancel quotation'), danger: true,
      run: async () => {
        if (!window.confirm(translate('Cancel this quotation? It stays on record as cancelled and cannot be reopened.'))) return;
        await documentCalls.cancelEstimate(e.id, {});
        reload?.();
      },
    }] : []),
  ];
  return (
    <DocActionBar compact={compact} id={e.id} number={e.estimateNumber} totalPaise={e.totalPaise ?? null} party={e.buyerSnapshot?.displayName || null}
      output={estimateOutput(e)} menu={menu}
      onEdit={compact && !locked ? () => go({ name: 'estimates', tab, id: e.id, mode: 'edit' }) : undefined} />
  );
}

function paperLines(lines: unknown[] | undefined) {
  return ((lines ?? []) as SavedLine[]).map((l, i) => ({
    key: String(i), name: l.name ?? '', hsn: l.hsnCode ?? l.sacCode ?? null, qty: l.quantity ?? '',
    rate: typeof l.unitPricePaise === 'number' ? formatMoney(l.unitPricePaise) : null,
    gst: typeof l.gstRateBps === 'number' ? `${l.gstRateBps / 100}%` : null,
    taxable: typeof l.taxableAmountPaise === 'number' ? formatMoney(l.taxableAmountPaise) : null,
    amount: typeof l.lineTotalPaise === 'number' ? formatMoney(l.lineTotalPaise) : null,
  }));
}

function paperTotals(e: Estimate): Array<[string, string]> {
  const rows: Array<[string, string]> = [[translate('Taxable value'), formatMoney(e.taxableAmountPaise ?? 0)]];
  for (const [label, v] of [['IGST', e.igstPaise], ['CGST', e.cgstPaise], ['SGST', e.sgstPaise], ['UTGST', e.utgstPaise]] as const)
    if (v) rows.push([translate(label), formatMoney(v)]);
  rows.push([translate('Total GST'), formatMoney(e.totalTaxPaise ?? 0)]);
  if (e.cessPaise) rows.push([translate('Compensation cess'), formatMoney(e.cessPaise)]);
  if (e.roundOffPaise) rows.push([translate('Round off'), `${e.roundOffPaise > 0 ? '+' : '−'}${formatMoney(Math.abs(e.roundOffPaise))}`]);
  rows.push([translate('Total'), formatMoney(e.totalPaise ?? 0)]);
  return rows;
}

const CALLS = {
  cancel: documentCalls.cancelEstimate, send: documentCalls.sendEstimate,
  declined: documentCalls.declineEstimate, accepted: documentCalls.acceptEstimate,
} as const;

function EstimateView({ id, kind, go, onSignedOut }: { id: string; kind: EstimateKind; go: (r: Route) => void; onSignedOut?: () => void }) {
  const doc = useLoad(() => documentCalls.getEstimate(id) as Promise<Estimate>, [id], onSignedOut);
  const acts = useDocActions<Exclude<ViewAction, 'edit'>>(doc.reload);
  const trade = useTrade();
  const e = doc.data;
  const k = e?.kind ?? kind;
  const details = useTradeDetails(k, e?.tradeFields);
  const w = ESTIMATE_WORDS[k];
  const tab = tabOfKind(k);
  const back = <button type="button" className="btn link" onClick={() => go({ name: 'estimates', tab })}>{translate(w.back)}</button>;
  if (!e) {
    return (
      <div>
        {back}
        <OnlineDocsNotice noun={translate(w.plural)} />
        {doc.loading ? <SkeletonRows count={5} /> : <ErrorCard error={doc.cause} onRetry={doc.reload} />}
      </div>
    );
  }
  const buyer = buyerOf(e.buyerSnapshot);
  const locked = lockedReason(e.status);
  const asking = acts.asking;
  const actions = viewActions(e.status, k, {
    contractProjects: (trade.profile.docs as readonly string[]).includes('contractProject'),
    projectName: tradeFieldsOn(trade, 'header').some((f) => f.key === 'projectName'),
  });
  const runAsked = () => {
    if (!asking) return;
    if (asking === 'convert') void acts.run(() => convertToInvoice(() => documentCalls.convertEstimateToInvoice(id, {}), go));
    else if (asking === 'project') {
      void acts.run(async () => {
        const made = (await tradeCalls.createContractProjectsFromQuotation(id, {})) as { projectId?: unknown } | null;
        if (!made || typeof made.projectId !== 'string' || !made.projectId) throw new Error(translate('That did not work'));
        go({ name: 'projects', id: made.projectId });
      });
    } else if (asking === 'repeat') {
      void acts.run(async () => {
        const made = (await documentCalls.repeatEstimate(id, {})) as { id?: unknown } | null;
        if (!made || typeof made.id !== 'string' || !made.id) throw new Error(translate('That did not work'));
        go({ name: 'estimates', tab, id: made.id });
      });
    } else void acts.run(() => CALLS[asking](id, {}));
  };

  const notes = [e.notes ?? '', w.notTaxLine ? translate('This is not a tax invoice.') : ''].filter(Boolean).join('\n');
  return (
    <div className="estimate-view">
      {back}
      <OnlineDocsNotice noun={translate(w.plural)} />
      <div className="row" style={{ alignItems: 'flex-start', gap: 12, flexWrap: 'wrap', margin: '8px 0 12px' }}>
        <div style={{ flex: 1, minWidth: 240 }}>
          <h1 style={{ margin: 0, fontSize: 26 }}>{translate(w.one)} {e.estimateNumber ?? translate('(draft)')}</h1>
          <div className="muted">{buyer.name} · {dayText(e.estimateDate)} · <StatusPill status={e.status} /></div>
          {e.jobOrderId && (
            <div className="muted">{translate('For job')}{' '}
              <button type="button" className="btn link" onClick={() => go({ name: 'jobOrders', id: e.jobOrderId! })}>
                {e.jobOrderNumber || translate('this job')}</button>
            </div>
          )}
        </div>
        <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
          <EstimateBar e={e} go={go} />
          {actions.map((a) => {
            const primary = PRIMARY_ACTIONS.has(a);
            if (a === 'edit') {
              return <button key={a} type="button" className="btn" disabled={!!locked || acts.busy} title={locked ? translate(locked) : undefined}
                onClick={() => go({ name: 'estimates', tab, id, mode: 'edit' })}>{translate('Edit')}</button>;
            }
            return <button key={a} type="button" className={`btn${primary ? ' primary' : a === 'cancel' ? ' danger' : ''}`} disabled={acts.busy}
              onClick={() => acts.ask(a)}>{translate(a === 'cancel' ? w.cancel : ACTION_LABEL[a])}</button>;
          })}
        </div>
      </div>
      {asking && (
        <ConfirmNotice question={translate(confirmOf(asking, k).question)} yes={translate(confirmOf(asking, k).yes)} busy={acts.busy}
          onYes={runAsked} onNo={() => acts.ask(null)} />
      )}
      {acts.error && <div className="notice error" role="alert">{acts.error}</div>}
      <DocPaper title={translate(w.paperTitle)} number={[translate('No.'), e.estimateNumber ?? translate('— on send —')]}
        meta={[[translate('Date'), dayText(e.estimateDate)], [translate('Valid until'), e.validUntil ? dayText(e.validUntil) : null]]}
        partyLabel={translate('Bill To')} party={buyer.name} partyLines={buyer.lines} details={details}
        lines={paperLines(e.lines)} totals={paperTotals(e)} notes={notes} terms={e.terms} />
      {e.estimateNumber && e.status !== 'DRAFT' && e.status !== 'CANCELLED' && (
        <div style={{ marginTop: 16 }}>
          <PrintShareCard documentType="ESTIMATE" documentId={e.id} documentNumber={e.estimateNumber} totalPaise={e.totalPaise ?? null}
            customerName={buyer.name} onSignedOut={onSignedOut} />
        </div>
      )}
    </div>
  );
}

/** The trade's printed header fields of the kind that have a value on the document. */
function useTradeDetails(kind: EstimateKind, values: Record<string, unknown> | null | undefined): Array<[string, string]> {
  const { fields } = useTradeFieldsOn('header', kind.toLowerCase());
  return fields.filter((f) => f.print && values && values[f.key] !== undefined && values[f.key] !== null && values[f.key] !== '')
    .map((f) => [byLang(f.label, getLang()), String(values![f.key])]);
}

const today = () => new Date(Date.now() + 5.5 * 3600_000).toISOString().slice(0, 10);

const keptServices = (shop: string | null = currentBusinessId()) => (keptServiceItems(shop) ?? []) as unknown as ServicePick[];

/** The saved (or the job's) lines as rows of the line grid, always followed by one blank row. */
function startRows(lines: unknown[] | undefined): DocLineRow[] {
  return [...rowsOfSavedLines((lines ?? []) as Record<string, unknown>[], keptServices()), blankLine()];
}

/** "Edit item" on the grid's rows opens the item in a side panel; only users who may change items get it. */
const itemEditorFor = (business: DeskBusiness | null | undefined): ItemEditorSlot | undefined => (hasBox(business as { myBoxes?: unknown } | null | undefined, 'catalog.write')
  ? (id, onDone, onClose) => <ItemQuickEdit id={id} onDone={onDone} onClose={onClose} />
  : undefined);

function EstimateEditor({ kind, id, job, onDone, onCancel, onSignedOut, itemEditor }: {
  kind: EstimateKind; id: string | null; job: EstimateJob | null; onDone: (id: string) => void; onCancel: () => void; onSignedOut?: () => void;
  itemEditor?: ItemEditorSlot;
}) {
  const saved = useLoad(async () => (id ? (await documentCalls.getEstimate(id)) as Estimate : null), [id], onSignedOut);
  if (id && !saved.data) return saved.loading ? <SkeletonRows count={5} /> : <ErrorCard error={saved.cause} onRetry={saved.reload} />;
  return <EditorForm kind={saved.data?.kind ?? kind} saved={saved.data} job={job} onDone={onDone} onCancel={onCancel} itemEditor={itemEditor} />;
}

interface Customer { id: string; name: string; tradeFields?: unknown }

function EditorForm({ kind, saved, job, onDone, onCancel, itemEditor }: {
  kind: EstimateKind; saved: Estimate | null; job: EstimateJob | null; onDone: (id: string) => void; onCancel: () => void; itemEditor?: ItemEditorSlot;
}) {
  const w = ESTIMATE_WORDS[kind];
  const docKind = kind.toLowerCase();
  const online = useOnline();
  const header = useTradeFieldsOn('header', docKind);
  const trade = header.trade;
  const shop = currentBusinessId();
  const prefs = billingPrefs(shop);
  const accepted = useTradeFieldsTaken();
  const services = useMemo(() => keptServices(shop), [shop]);
  const [party, setParty] = useState<Customer | null>(
    saved?.contactId ? { id: saved.contactId, name: saved.buyerSnapshot?.displayName || translate('Customer') }
      : job?.customer?.id ? { id: job.customer.id, name: job.customer.name || translate('Customer') } : null);
  const [date, setDate] = useState(saved?.estimateDate ?? today());
  const [validUntil, setValidUntil] = useState(saved?.validUntil ?? '');
  const [notes, setNotes] = useState(saved?.notes ?? '');
  // Null while the terms are the kind's default; a saved document's terms are its own.
  const [typedTerms, setTypedTerms] = useState<string | null>(saved ? saved.terms ?? '' : null);
  const [priceListId, setPriceListId] = useState(saved?.priceListId ?? '');
  const [fields, setFields] = useState<Record<string, unknown> | null>(saved ? saved.tradeFields ?? null : job?.tradeFields ?? null);
  const [rows, setRows] = useState<DocLineRow[]>(() => startRows(saved ? saved.lines : job?.lines));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const onRx = useCallback((v: Record<string, unknown>) => setFields(v), []);
  useRxPrefill({ fields: header.fields, customerId: party?.id ?? null, customerTradeFields: party?.tradeFields, value: fields, onChange: onRx, editing: saved !== null });

  const defaults = estimateTerms(kind, { shop, terms: trade.profile.terms, lang: getLang(), priceIncludesTaxDefault: prefs.priceIncludesTaxDefault });
  const terms = editorTerms(typedTerms, defaults, validUntil);
  const filled = rows.filter(isFilledLine);
  const invalid = filled.some((r) => !isSentLine(r));
  const ctx = { inclusiveDefault: prefs.priceIncludesTaxDefault, tradeFields: accepted };
  const form: EditorForm = {
    contactId: party?.id ?? '', estimateDate: date, validUntil, notes, terms, priceListId,
    tradeFields: accepted ? fields : undefined,
    hadTradeFields: !!saved?.tradeFields && Object.keys(saved.tradeFields).length > 0, jobOrderId: saved ? null : job?.jobOrderId ?? null,
    lines: invalid ? [] : filled.map((r) => docLineBody(r, ctx) as EditorLine),
  };
  const body = estimateBody(form, kind, !saved);
  const lines = body.lines as Array<Record<string, unknown>>;
  const previewText = party && lines.length > 0 ? JSON.stringify({ contactId: party.id, invoiceDate: date, lines,
    ...(priceListId ? { priceListId } : {}) }) : '';
  const previewBody = useMemo(() => (previewText ? JSON.parse(previewText) as Record<string, unknown> : null), [previewText]);
  const priced = usePricePreview(previewBody, online);
  const locked = saved ? lockedReason(saved.status) : null;
  if (locked) return <div className="notice" role="status">{translate(locked)}</div>;

  const canSave = !!party && lines.length > 0 && !invalid && !busy && !(validUntil && validUntil < date) && !priced.refused;
  const save = async () => {
    const problem = checkDocTradeFields(trade.trade, trade.sections, 'header', docKind, fields)
      ?? lineTradeFieldsProblem(trade.trade, trade.sections, docKind,
        filled.map((r) => ({ productId: r.productId, service: !!r.service, tradeFields: r.tradeFields })));
    if (problem) { setError(translate(problem)); return; }
    setBusy(true);
    setError(null);
    try {
      const reply = (saved ? await documentCalls.updateEstimate(saved.id, body) : await documentCalls.createEstimate(body)) as Estimate;
      onDone(reply.id);
    } catch (e) {
      setError(e instanceof Error && e.message ? failureText(e) : translate(w.saveFailure));
      setBusy(false);
    }
  };
  const title = !saved ? translate(w.newTitle) : saved.estimateNumber ? translateWith(w.editTitle, saved.estimateNumber) : translate(w.editDraftTitle);
  return (
    <div className="estimate-editor">
      <DocEditorHeader title={title} onCancel={onCancel} draft={!saved || saved.status === 'DRAFT'} />
      <OnlineDocsNotice noun={translate(w.plural)} />
      <DocStrip party={
        <DocCell label={translate('Customer')} kind="party" required htmlFor="est-party">
          {party ? <div className="row" style={{ gap: 8 }}><b>{party.name}</b>
            <button type="button" className="btn link" onClick={() => setParty(null)}>{translate('Change')}</button></div>
            : <PartySearch id="est-party" onPick={(p) => setParty({ id: p.id, name: p.name, tradeFields: p.row.tradeFields })} />}
        </DocCell>}
      below={header.fields.length > 0
        ? <TradeFieldsSlot idPrefix="est-tf" layout="chips" fields={header.fields} values={fields ?? undefined} onChange={(v) => setFields(v ?? null)} />
        : undefined}>
        <DocCell label={translate(w.numberLabel)} kind="no"><span>{saved?.estimateNumber ?? translate('On save')}</span></DocCell>
        <DocCell label={translate('Date')} htmlFor="est-date"><input id="est-date" type="date" value={date} onChange={(e) => setDate(e.target.value)} /></DocCell>
        <DocCell label={translate('Valid until')} htmlFor="est-valid">
          <input id="est-valid" type="date" min={date} value={validUntil} onChange={(e) => setValidUntil(e.target.value)} />
        </DocCell>
        <DocCell label={translate('Price list')} htmlFor="est-pl">
          <PriceListSelect id="est-pl" value={priceListId} onChange={setPriceListId} />
        </DocCell>
      </DocStrip>
      <DocMain>
        <DocLinesCard title={translate('Line Items')} caption={linesCaption(filled.length)}>
          <DocLineGrid rows={rows} onChange={setRows} blank={blankLine} idPrefix="est" priced discount="rupees" preview={priced.preview}
            inclusiveDefault={prefs.priceIncludesTaxDefault} billDay={date || today()} services={services} kind={docKind}
            ratePlaceholder={translate('catalogue')} itemEditor={itemEditor} />
        </DocLinesCard>
      </DocMain>
      <DocFoot summary={<PreviewTotalsCard title={translate(w.summary)} preview={priced.preview} pricing={priced.pricing}
        empty={priced.failed ?? translate('Choose a customer and add items to see the total.')} />}>
        <DocNoteField id="est-notes" label={translate('Notes')} value={notes} onChange={setNotes} placeholder={translate(w.notesPlaceholder)} />
        <DocNoteField id="est-terms" label={translate('Terms & conditions')} value={terms} onChange={setTypedTerms} />
      </DocFoot>
      {error && <div className="notice error" role="alert">{error}</div>}
      <DocActions note={translate(saved && saved.status !== 'DRAFT' ? 'The number stays. Every change is kept in the quotation\'s history.'
        : 'Saved as a draft. Check the prices and GST before you send it.')}>
        <button type="button" className="btn primary" disabled={!canSave} onClick={() => void save()}>
          {busy ? translate('Saving…') : translate(saved ? 'Save changes' : 'Save draft')}</button>
      </DocActions>
    </div>
  );
}
