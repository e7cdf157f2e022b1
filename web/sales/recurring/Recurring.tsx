// The recurring bills desk: plans (made, edited, paused, resumed, cancelled) and their runs, each of
// which makes one DRAFT invoice for the clerk to check and issue. Online only.
import { useMemo, useState } from 'react';
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import { itemsOf } from '../../cloud/endpoints/request';
import { translate, translateWith } from '../../i18n/translate';
import {
  ConfirmNotice, DocActions, DocCell, DocEditorHeader, DocFoot, DocLinesCard, DocMain, DocNoteField, DocStrip, PreviewTotalsCard, StatusPill,
} from '../../billing/editor/layout';
import { DocPartyPicker } from '../../billing/editor/DocPartyPicker';
import { hasBox } from '../../auth/boxes';
import { ItemQuickEdit } from '../../items/editor/ItemQuickEdit';
import { DocLineGrid, isSentLine, type ItemEditorSlot } from '../../billing/editor/DocLineGrid';
import { PartyFixAlert } from '../../billing/editor/PartyFixAlert';
import { blankLine, isFilledLine, type DocLineRow } from '../../billing/editor/lineRows';
import { PriceListSelect } from '../../billing/editor/PriceListSelect';
import { usePricePreview } from '../../billing/editor/usePricePreview';
import { dateText, formatMoney, istDay, percentText, toBps, toPaise } from '../../shell/format';
import type { DeskBusiness, Route } from '../../shell/frame/route';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { useLocalRows, useOnline } from '../../shell/state/hooks';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { DocPaper, OnlineDocsNotice, deskModeOf, failureText, useDocActions } from '../kit';
import {
  RECURRING_CYCLES, cycleLabel, planState, runActions, templateBody, templateLines,
  type RecurringPlan, type RecurringRun, type TemplateLine,
} from './plan';

export interface RecurringProps { route: Route; go: (r: Route) => void; onSignedOut?: () => void; business?: DeskBusiness | null }

type Rows = ReturnType<typeof useLocalRows>;

/** A name from the local store by the record's cloud id (or its own id). */
function nameIn(rows: Rows, id: string | null | undefined, field: 'displayName' | 'name'): string | null {
  if (!id || !rows) return null;
  const row = rows.find((r) => (r as { serverId?: unknown }).serverId === id || r.id === id) as Record<string, unknown> | undefined;
  const v = row?.[field];
  return typeof v === 'string' && v.trim() ? v : null;
}

const dayText = (d: string | null | undefined) => dateText(d ?? null);

const cycleText = (c: string | null | undefined) => {
  const l = cycleLabel(c);
  return l.known ? translate(l.text) : l.text;
};

const PLAN_PILL = { active: 'ACTIVE', paused: 'PAUSED', cancelled: 'CANCELLED' } as const;

/** "Edit item" on the grid's rows opens the item in a side panel; only users who may change items get it. */
const itemEditorFor = (business: DeskBusiness | null | undefined): ItemEditorSlot | undefined => (hasBox(business as { myBoxes?: unknown } | null | undefined, 'catalog.write')
  ? (id, onDone, onClose) => <ItemQuickEdit id={id} onDone={onDone} onClose={onClose} />
  : undefined);

export function Recurring({ route, go, onSignedOut, business }: RecurringProps) {
  const mode = deskModeOf(route);
  if (mode === 'new' || mode === 'edit') {
    return <PlanEditor key={route.id ?? 'new'} id={mode === 'edit' ? route.id! : null} go={go} onSignedOut={onSignedOut} itemEditor={itemEditorFor(business)} />;
  }
  if (mode === 'view') return <PlanView key={route.id} id={route.id!} go={go} onSignedOut={onSignedOut} />;
  return <PlanList go={go} onSignedOut={onSignedOut} />;
}

function PlanList({ go, onSignedOut }: { go: (r: Route) => void; onSignedOut?: () => void }) {
  const online = useOnline();
  const contacts = useLocalRows('contacts');
  const plans = useLoad(async () => itemsOf<RecurringPlan>(await documentCalls.listRecurringPlans()), [online], onSignedOut);
  const runs = useLoad(async () => itemsOf<RecurringRun>(await documentCalls.listRecurringRuns()), [online], onSignedOut);
  const newButton = <button type="button" className="btn primary" onClick={() => go({ name: 'recurring', mode: 'new' })}>{translate('+ New Plan')}</button>;
  const rows = plans.data;
  return (
    <div className="page sales-desk recurring-desk">
      <div className="row" style={{ alignItems: 'flex-start', gap: 16, marginBottom: 14 }}>
        <div style={{ flex: 1 }}>
          <h1 style={{ fontSize: 30, margin: 0 }}>{translate('Recurring Bills')}</h1>
          <div className="muted" style={{ fontSize: 13 }}>{translate('Bills that repeat — rent, AMC, a monthly supply. Each run makes a draft for you to check and issue.')}</div>
        </div>
        {newButton}
      </div>
      <OnlineDocsNotice noun={translate('Recurring plans')} />
      <section className="card" aria-label={translate('Plans')} style={{ overflow: 'hidden', marginBottom: 14 }}>
        <div className="inv-lines-head" style={{ padding: '12px 16px 4px' }}><span className="inv-lines-title">{translate('Plans')}</span></div>
        {!rows && plans.loading && <SkeletonRows count={3} />}
        {!rows && !plans.loading && plans.error !== null && <div style={{ padding: 16 }}><ErrorCard error={plans.cause} onRetry={plans.reload} /></div>}
        {rows && rows.length === 0 && (
          <div className="empty" style={{ padding: '32px 20px', textAlign: 'center' }}>
            <div aria-hidden="true" style={{ fontSize: 30 }}>↻</div>
            <div style={{ fontWeight: 600, fontSize: 15 }}>{translate('No recurring plans')}</div>
            <div className="muted" style={{ fontSize: 13 }}>{translate('Set a customer, the items and how often. On each date a draft invoice is made for you to review and issue.')}</div>
            <div className="muted" style={{ fontSize: 12 }}>{translate('e.g. Monthly milk supply to Mehta Caterers · every month on the 1st')}</div>
            <div style={{ marginTop: 12 }}>{newButton}</div>
          </div>
        )}
        {rows && rows.length > 0 && (
          <div className="doc-paper-scroll">
            <table className="table sales-desk-table" style={{ width: '100%' }}>
              <thead><tr>
                <th>{translate('Plan')}</th><th>{translate('Customer')}</th><th>{translate('Cycle')}</th><th>{translate('Next run')}</th><th>{translate('Status')}</th><th />
              </tr></thead>
              <tbody>
                {rows.map((p) => {
                  const state = planState(p);
                  return (
                    <tr key={p.id} className="clickable" tabIndex={0} onClick={() => go({ name: 'recurring', id: p.id })}
                      onKeyDown={(e) => { if (e.key === 'Enter' && e.target === e.currentTarget) go({ name: 'recurring', id: p.id }); }}>
                      <td><b>{p.name}</b></td>
                      <td>{nameIn(contacts, p.contactId, 'displayName') ?? '—'}</td>
                      <td>{cycleText(p.cycle)}</td>
                      <td>{dayText(p.nextRunAt)}</td>
                      <td><StatusPill status={PLAN_PILL[state]} /></td>
                      <td onClick={(e) => e.stopPropagation()}>
                        {state !== 'cancelled' && <button type="button" className="btn ghost" onClick={() => go({ name: 'recurring', id: p.id, mode: 'edit' })}>{translate('Edit')}</button>}
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
        )}
      </section>
      <section className="card" aria-label={translate('Runs')} style={{ overflow: 'hidden' }}>
        <div className="inv-lines-head" style={{ padding: '12px 16px 4px' }}><span className="inv-lines-title">{translate('Runs')}</span></div>
        <RunTable runs={runs.data} loading={runs.loading} go={go} reload={runs.reload} />
      </section>
    </div>
  );
}

/** The runs of every plan, or of one plan (named by `planName`). */
export function RunTable({ runs, loading, go, reload, planName }: {
  runs: RecurringRun[] | null | undefined; loading: boolean; go: (r: Route) => void; reload: () => void; planName?: string;
}) {
  const acts = useDocActions<string>(reload);
  const [made, setMade] = useState(false);
  if (!runs && loading) return <SkeletonRows count={3} />;
  const list = runs ?? [];
  const generate = (id: string) => acts.run(async () => {
    setMade(false);
    const reply = (await documentCalls.generateRecurringRunDraft(id, {})) as { invoiceId?: unknown } | null;
    if (reply && typeof reply.invoiceId === 'string' && reply.invoiceId) go({ name: 'invoice', id: reply.invoiceId });
    else setMade(true);
  });
  return (
    <>
      {acts.error && <div className="notice error" role="alert" style={{ margin: 12 }}>{acts.error}</div>}
      {made && <div className="notice" role="status" style={{ margin: 12 }}>{translate('A draft invoice was made for this run. Open it from Sales & Billing to review and issue.')}</div>}
      {acts.asking && (
        <div style={{ margin: 12 }}>
          <ConfirmNotice question={translate('This makes the run\'s DRAFT invoice now, from the plan\'s items. Nothing is issued — you open the draft, check it and issue it yourself.')}
            yes={translate('Yes, make the draft')} busy={acts.busy} onYes={() => void generate(acts.asking!)} onNo={() => acts.ask(null)} />
        </div>
      )}
      {list.length === 0 ? (
        <div className="empty" style={{ padding: '24px 20px', textAlign: 'center' }}>
          <div style={{ fontWeight: 600 }}>{translate('No runs yet')}</div>
          <div className="muted" style={{ fontSize: 13 }}>{translate('No runs yet — a plan\'s first run appears here when it is created.')}</div>
        </div>
      ) : (
        <div className="doc-paper-scroll">
          <table className="table" style={{ width: '100%' }}>
            <thead><tr><th>{translate('Plan')}</th><th>{translate('Due')}</th><th>{translate('Note')}</th><th>{translate('Status')}</th><th /></tr></thead>
            <tbody>
              {list.map((r) => (
                <tr key={r.id} data-testid="run-row">
                  <td>{planName ?? r.plan?.name ?? '—'}</td>
                  <td>{dayText(r.scheduledFor)}</td>
                  <td>{r.failureReason || (r.retryAt ? translateWith('retry {0}', dayText(r.retryAt)) : '—')}</td>
                  <td><StatusPill status={r.status} /></td>
                  <td>
                    <div className="row" style={{ gap: 6, justifyContent: 'flex-end', flexWrap: 'wrap' }}>
                      {runActions(r).map((a) => a === 'open'
                        ? <button key={a} type="button" className="btn" onClick={() => go({ name: 'invoice', id: r.invoiceId! })}>{translate('Open draft')}</button>
                        : a === 'generate'
                          ? <button key={a} type="button" className="btn primary" disabled={acts.busy} onClick={() => acts.ask(r.id)}>{translate('Generate now')}</button>
                          : <button key={a} type="button" className="btn" disabled={acts.busy} onClick={() => void acts.run(() => documentCalls.retryRecurringRun(r.id, {}))}>{translate('Retry')}</button>)}
                    </div>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </>
  );
}

function PlanView({ id, go, onSignedOut }: { id: string; go: (r: Route) => void; onSignedOut?: () => void }) {
  const online = useOnline();
  const contacts = useLocalRows('contacts');
  const products = useLocalRows('products');
  const doc = useLoad(() => documentCalls.getRecurringPlan(id) as Promise<RecurringPlan>, [id, online], onSignedOut);
  const acts = useDocActions<'cancel'>(doc.reload);
  const p = doc.data;
  const state = p ? planState(p) : 'active';
  const lines = templateLines(p?.invoiceTemplate);
  const previewBody = p && state !== 'cancelled' && p.contactId && lines.length > 0 ? { contactId: p.contactId, lines } : null;
  const priced = usePricePreview(previewBody, online);
  const back = <button type="button" className="btn link" onClick={() => go({ name: 'recurring' })}>{translate('← All plans')}</button>;
  if (!p) {
    return (
      <div className="page">
        {back}
        <OnlineDocsNotice noun={translate('Recurring plans')} />
        {doc.loading ? <SkeletonRows count={5} /> : <ErrorCard error={doc.cause} onRetry={doc.reload} />}
      </div>
    );
  }
  const customer = nameIn(contacts, p.contactId, 'displayName') ?? translate('Customer');
  const previewLines = (priced.preview?.rowLines ?? []).filter((l) => !l.isCharge);
  const notes = typeof p.invoiceTemplate?.notes === 'string' ? p.invoiceTemplate.notes : null;
  const paperLines = lines.length === 0
    ? [{ key: 'none', name: translate('This plan has no product lines. Edit it to add the items each invoice should carry.'), qty: '—' }]
    : lines.map((l, i) => {
      const product = (products ?? []).find((r) => (r as { serverId?: unknown }).serverId === l.productId || r.id === l.productId) as Record<string, unknown> | undefined;
      const off = typeof l.discountBps === 'number' && l.discountBps > 0 ? percentText(l.discountBps)
        : typeof l.discountPaise === 'number' && l.discountPaise > 0 ? formatMoney(l.discountPaise) : null;
      const rateNote = typeof l.rateNote === 'string' && l.rateNote ? l.rateNote : null;
      const unit = typeof product?.unit === 'string' ? ` ${product.unit}` : '';
      const pl = previewLines[i];
      return {
        key: String(i),
        name: nameIn(products, l.productId ?? null, 'name') ?? translate('Item'),
        note: [rateNote, off ? translateWith('{0} off', off) : null].filter(Boolean).join(' · ') || null,
        hsn: typeof product?.hsnCode === 'string' ? product.hsnCode : null,
        qty: `${l.quantity}${unit}`,
        rate: typeof l.unitPricePaise === 'number' ? formatMoney(l.unitPricePaise) : translate('price on the day'),
        gst: pl ? percentText(pl.gstRateBps) : '—',
        amount: pl ? formatMoney(pl.lineTotalPaise) : null,
      };
    });
  const t = priced.preview?.totals ?? null;
  const totals: Array<[string, string]> = t ? [
    [translate('Taxable value'), formatMoney(t.subtotalPaise - t.discountPaise)],
    [translate('Total GST'), formatMoney(t.cgstPaise + t.sgstPaise + t.utgstPaise + t.igstPaise)],
    ...(t.cessPaise ? [[translate('Compensation cess'), formatMoney(t.cessPaise)] as [string, string]] : []),
    ...(t.roundOffPaise ? [[translate('Round off'), `${t.roundOffPaise > 0 ? '+' : '−'}${formatMoney(Math.abs(t.roundOffPaise))}`] as [string, string]] : []),
    [translate('Each bill, at today\'s prices'), formatMoney(t.totalPaise)],
  ] : [];
  const move = (call: (id: string, body?: unknown) => Promise<unknown>) => void acts.run(() => call(id, {}));
  return (
    <div className="page recurring-view">
      {back}
      <OnlineDocsNotice noun={translate('Recurring plans')} />
      <div className="row" style={{ alignItems: 'flex-start', gap: 12, flexWrap: 'wrap', margin: '8px 0 12px' }}>
        <div style={{ flex: 1, minWidth: 240 }}>
          <h1 style={{ margin: 0, fontSize: 26 }}>{p.name || translate('Recurring plan')}</h1>
          <div className="muted">{customer} · {cycleText(p.cycle)} · <StatusPill status={PLAN_PILL[state]} /></div>
        </div>
        <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
          {state !== 'cancelled' && <>
            <button type="button" className="btn danger" disabled={acts.busy} onClick={() => acts.ask('cancel')}>{translate('Cancel plan')}</button>
            <button type="button" className="btn" disabled={acts.busy} onClick={() => go({ name: 'recurring', id, mode: 'edit' })}>{translate('Edit')}</button>
          </>}
          {state === 'active' && <button type="button" className="btn" disabled={acts.busy} onClick={() => move(documentCalls.pauseRecurringPlan)}>{translate('Pause')}</button>}
          {state === 'paused' && <button type="button" className="btn primary" disabled={acts.busy} onClick={() => move(documentCalls.resumeRecurringPlan)}>{translate('Resume')}</button>}
        </div>
      </div>
      {acts.asking === 'cancel' && (
        <ConfirmNotice question={translate('Cancelling stops every future run of this plan. Drafts it has already made stay as they are.')}
          yes={translate('Yes, cancel the plan')} busy={acts.busy} onYes={() => move(documentCalls.cancelRecurringPlan)} onNo={() => acts.ask(null)} />
      )}
      {acts.error && <div className="notice error" role="alert">{acts.error}</div>}
      <DocPaper title={translate('RECURRING BILL')} number={[translate('Plan'), p.name ?? '']}
        meta={[[translate('How often'), cycleText(p.cycle)], [translate('Next run'), dayText(p.nextRunAt)]]}
        partyLabel={translate('Bill To')} party={customer} lines={paperLines} totals={totals} notes={notes} />
      <section className="card" aria-label={translate('Recent runs')} style={{ overflow: 'hidden', marginTop: 14 }}>
        <div className="inv-lines-head" style={{ padding: '12px 16px 4px' }}><span className="inv-lines-title">{translate('Recent runs')}</span></div>
        <RunTable runs={p.runs ?? []} loading={false} go={go} reload={doc.reload} planName={p.name ?? undefined} />
      </section>
    </div>
  );
}

interface Row extends DocLineRow { extra: Record<string, unknown> }

const blankRow = (): Row => ({ ...blankLine(), extra: {} });

/** A form row as a template line; the keys of a saved line the form does not show are kept. */
function lineOf(r: Row): TemplateLine {
  const line: TemplateLine = { ...r.extra, productId: r.productId!, quantity: r.quantity.trim() };
  delete line.unitPricePaise;
  delete line.discountBps;
  delete line.discountPaise;
  if (r.rate.trim()) line.unitPricePaise = toPaise(r.rate);
  const bps = r.discountPct.trim() ? toBps(r.discountPct) : null;
  if (bps) line.discountBps = bps;
  const off = r.discount.trim() ? toPaise(r.discount) : null;
  if (off) line.discountPaise = off;
  return line;
}

function PlanEditor({ id, go, onSignedOut, itemEditor }: { id: string | null; go: (r: Route) => void; onSignedOut?: () => void; itemEditor?: ItemEditorSlot }) {
  const saved = useLoad(async () => (id ? (await documentCalls.getRecurringPlan(id)) as RecurringPlan : null), [id], onSignedOut);
  if (id && !saved.data) {
    return <div className="page">{saved.loading ? <SkeletonRows count={5} /> : <ErrorCard error={saved.cause} onRetry={saved.reload} />}</div>;
  }
  return <PlanForm saved={saved.data} go={go} itemEditor={itemEditor} />;
}

function PlanForm({ saved, go, itemEditor }: { saved: RecurringPlan | null; go: (r: Route) => void; itemEditor?: ItemEditorSlot }) {
  const online = useOnline();
  const contacts = useLocalRows('contacts');
  const products = useLocalRows('products');
  const template = saved?.invoiceTemplate ?? null;
  const [party, setParty] = useState<{ id: string; name: string } | null>(saved?.contactId
    ? { id: saved.contactId, name: nameIn(contacts, saved.contactId, 'displayName') ?? translate('Customer') } : null);
  const [name, setName] = useState(saved?.name ?? '');
  const [cycle, setCycle] = useState(saved?.cycle ?? 'MONTHLY');
  const [nextRun, setNextRun] = useState((saved?.nextRunAt ?? '').slice(0, 10) || istDay());
  const [notes, setNotes] = useState(typeof template?.notes === 'string' ? template.notes : '');
  const [priceListId, setPriceListId] = useState(typeof template?.priceListId === 'string' ? template.priceListId : '');
  const [rows, setRows] = useState<Row[]>(() => [
    ...templateLines(template).filter((l) => l.productId).map((l): Row => ({
      ...blankLine(), productId: l.productId!, name: nameIn(products, l.productId, 'name') ?? translate('Item'), quantity: l.quantity,
      rate: typeof l.unitPricePaise === 'number' ? (l.unitPricePaise / 100).toFixed(2) : '',
      discountPct: typeof l.discountBps === 'number' && l.discountBps ? String(l.discountBps / 100) : '',
      discount: typeof l.discountPaise === 'number' && l.discountPaise ? (l.discountPaise / 100).toFixed(2) : '', extra: l,
    })),
    blankRow(),
  ]);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // Services on a saved plan are kept as they are: this grid lists items.
  const services = useMemo(() => templateLines(template).filter((l) => !l.productId), [template]);

  const used = rows.filter(isFilledLine);
  const invalid = used.some((r) => !isSentLine(r));
  const lines = [...used.filter(isSentLine).map(lineOf), ...services];
  const previewBody = party && lines.length > 0 && !invalid
    ? { contactId: party.id, lines, ...(priceListId ? { priceListId } : {}) } : null;
  const priced = usePricePreview(previewBody, online);
  const canSave = !!party && name.trim() !== '' && nextRun !== '' && lines.length > 0 && !invalid && !priced.refused && !saving;
  const cancel = () => go(saved ? { name: 'recurring', id: saved.id } : { name: 'recurring' });

  const save = async () => {
    if (!canSave) return;
    setSaving(true); setError(null);
    const invoiceTemplate = templateBody(template, lines, notes, priceListId || null);
    try {
      const reply = (saved
        ? await documentCalls.updateRecurringPlan(saved.id, { name: name.trim(), cycle, nextRunAt: nextRun, invoiceTemplate })
        : await documentCalls.createRecurringPlan({ contactId: party!.id, name: name.trim(), cycle, nextRunAt: nextRun, invoiceTemplate })) as RecurringPlan;
      go({ name: 'recurring', id: reply.id ?? saved?.id });
    } catch (e) {
      setError(e instanceof Error && e.message ? failureText(e) : translate('Could not save the plan'));
      setSaving(false);
    }
  };

  return (
    <div className="page doc-editor recurring-editor">
      <DocEditorHeader title={saved ? translate('Edit recurring plan') : translate('New Recurring Plan')} onCancel={cancel} draft={false}>
        <label className="row" style={{ gap: 6, fontSize: 13 }}>
          <span>{translate('Price list')}</span>
          <PriceListSelect label={translate('Price list')} value={priceListId} onChange={setPriceListId} />
        </label>
      </DocEditorHeader>
      <OnlineDocsNotice noun={translate('Recurring plans')} />
      <DocStrip party={<DocPartyPicker value={party} onChange={setParty} locked={!!saved} inputId="rp-party" nameTestId="rp-customer" />}>
        <DocCell label={translate('Plan name')} htmlFor="rp-name" required kind="wide">
          <input id="rp-name" value={name} maxLength={120} placeholder={translate('Monthly milk supply')} onChange={(e) => setName(e.target.value)} />
        </DocCell>
        <DocCell label={translate('How often')} htmlFor="rp-cycle">
          <select id="rp-cycle" value={cycle} onChange={(e) => setCycle(e.target.value)}>
            {RECURRING_CYCLES.map((c) => <option key={c} value={c}>{cycleText(c)}</option>)}
            {!(RECURRING_CYCLES as readonly string[]).includes(cycle) && <option value={cycle}>{cycle}</option>}
          </select>
        </DocCell>
        <DocCell label={translate('Next run')} htmlFor="rp-next" required>
          <input id="rp-next" type="date" value={nextRun} onChange={(e) => setNextRun(e.target.value)} />
        </DocCell>
      </DocStrip>
      <DocMain rail={
        <div className="card" style={{ padding: '14px 16px' }}>
          <p style={{ margin: 0, fontSize: 13 }}>{translate('Each run makes a draft invoice from these items. You issue it — it is never sent on its own.')}</p>
        </div>
      }>
        <DocLinesCard title={translate('Items on each invoice')} caption={translate('Leave the rate blank to bill the item\'s price on the day of each run.')}>
          <DocLineGrid rows={rows} onChange={setRows} blank={blankRow} idPrefix="rp" priced discount="both" preview={priced.preview}
            ratePlaceholder={translate('price on the day')} itemEditor={itemEditor} />
          {services.length > 0 && <p className="muted" style={{ padding: '0 12px' }}>{translateWith('{0} service lines stay on each invoice as they are.', services.length)}</p>}
        </DocLinesCard>
        <DocFoot summary={<PreviewTotalsCard title={translate('Each bill, at today\'s prices')} preview={priced.preview} pricing={priced.pricing}
          empty={priced.failed ?? translate('Choose a customer and add items to see the total.')} />}>
          <DocNoteField id="rp-notes" label={translate('Invoice notes')} value={notes} onChange={setNotes} placeholder={translate('Prints on each invoice')} />
        </DocFoot>
        <PartyFixAlert error={error} partyId={party?.id} onFixed={() => setError(null)} />
        <DocActions>
          <button type="button" className="btn primary" disabled={!canSave} onClick={() => void save()}>{saving ? translate('Saving…') : translate('Save plan')}</button>
          <button type="button" className="btn" onClick={cancel}>{translate('Cancel')}</button>
        </DocActions>
      </DocMain>
    </div>
  );
}
