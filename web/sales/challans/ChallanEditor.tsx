// The challan editor: customer, reason and transport details, the goods going out (items and
// quantities only), an optional delivery address, and the save of a draft.
import { useEffect, useMemo, useState } from 'react';
import { getLang, plural, translate, translateWith } from '../../i18n/translate';
import type { DeskBusiness, Route } from '../../shell/frame/route';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { todayLocal } from '../../shell/format';
import { currentBusinessId } from '../../cloud/session';
import { GST_STATES } from '../../billing/settings';
import { defaultTerms } from '../../billing/invoice/details/billDetails';
import {
  DocActions, DocCell, DocEditorHeader, DocFoot, DocLinesCard, DocMain, DocNoteField, DocNumberCell, DocStrip, SumCard, SumRow,
} from '../../billing/editor/layout';
import { DocPartyPicker } from '../../billing/editor/DocPartyPicker';
import { hasBox } from '../../auth/boxes';
import { ItemQuickEdit } from '../../items/editor/ItemQuickEdit';
import { DocLineGrid, type ItemEditorSlot } from '../../billing/editor/DocLineGrid';
import { PartyFixAlert } from '../../billing/editor/PartyFixAlert';
import { blankLine } from '../../billing/editor/lineRows';
import { TradeFieldsSlot } from '../../billing/editor/TradeFieldsSlot';
import { BatchSelect, SerialEntry } from '../../counter/lineParts';
import { useTradeFieldsOn } from '../../trades/forms/useTradeFieldsOn';
import { checkDocTradeFields, type TradeFieldValues } from '../../trades/fieldValues';
import { headerTradeFieldsBody } from '../../trades/fieldSending';
import { challanReasons } from '../../trades/tradeProfile';
import { OnlineDocsNotice, ProjectSelect } from '../kit';
import {
  EMPTY_SHIP_TO, canSaveChallan, challanBody, challanReasonLabel, editBlock, ewayBillOk, followTradeReason, rowState, serialsMatch,
  shipToChip, shipToComplete, shipToFormOf, type Challan, type ChallanForm, type EditorRow, type ShipToForm,
} from './challanRules';
import { getChallan, saveChallan } from './calls';
import { CHALLANS_NOUN } from './ChallanList';
import { challanWords } from './words';

/** A challan started from an invoice: its customer and goods lines. */
export interface ChallanFrom {
  customer?: { id: string; name: string } | null;
  lines?: ReadonlyArray<{ productId: string; sourceName: string; quantity: string }>;
}

// A challan's empty row has no quantity: a quantity alone would read as a line to fill in.
const blankRow = (): EditorRow => ({ ...blankLine(), quantity: '' });

function startForm(saved: Challan | null, from: ChallanFrom | null, notes: string): { form: ChallanForm; customer: string } {
  const lines: EditorRow[] = saved
    ? saved.lines.map((l) => ({
      ...blankLine(), productId: l.productId, name: l.sourceName, quantity: String(l.quantity),
      tracksBatches: !!l.batchId, batchId: l.batchId ?? null,
      tracksSerials: (l.serialNumbers ?? []).length > 0, serialNumbers: [...(l.serialNumbers ?? [])],
    }))
    : (from?.lines ?? []).map((l) => ({ ...blankLine(), productId: l.productId, name: l.sourceName, quantity: String(l.quantity) }));
  const s = saved;
  return {
    customer: s?.buyerSnapshot?.displayName ?? from?.customer?.name ?? '',
    form: {
      contactId: s?.contactId ?? from?.customer?.id ?? null, reason: s?.reason ?? 'SUPPLY_ON_APPROVAL',
      challanDate: s?.challanDate ?? todayLocal(), vehicleNumber: s?.vehicleNumber ?? '', transporterName: s?.transporterName ?? '',
      lrNumber: s?.lrNumber ?? '', ewayBillNumber: s?.ewayBillNumber ?? '', poNumber: s?.poNumber ?? '', poDate: s?.poDate ?? '',
      deliveryDate: s?.deliveryDate ?? '', shipTo: shipToFormOf(s?.shipTo), notes: s ? s.notes ?? '' : notes,
      projectId: s?.contractProjectId ?? null, rows: [...lines, blankRow()],
    },
  };
}

function ShipToFields({ value, onChange }: { value: ShipToForm; onChange: (f: ShipToForm) => void }) {
  const field = (k: keyof ShipToForm, label: string, extra: { maxLength?: number; digits?: boolean } = {}) => (
    <label className="field">
      <span>{label}</span>
      <input value={value[k]} maxLength={extra.maxLength} inputMode={extra.digits ? 'numeric' : undefined}
        onChange={(e) => onChange({ ...value, [k]: extra.digits ? e.target.value.replace(/\D/g, '') : e.target.value })} />
    </label>
  );
  return (
    <div className="challan-ship">
      {field('name', translate('Consignee name (optional — if not the customer)'))}
      {field('line1', translate('Address line 1'))}
      {field('line2', translate('Address line 2 (optional)'))}
      {field('city', translate('City'))}
      {field('pincode', translate('PIN code (optional)'), { maxLength: 6, digits: true })}
      <label className="field">
        <span>{translate('State')}</span>
        <select value={value.stateCode} onChange={(e) => onChange({ ...value, stateCode: e.target.value })}>
          <option value="">{translate('State —')}</option>
          {GST_STATES.map(([code, name]) => <option key={code} value={code}>{`${code} · ${name}`}</option>)}
        </select>
      </label>
      <div className="muted" style={{ fontSize: 12 }}>
        {shipToComplete(value) ? translate('Printed on the challan as the delivery address.')
          : translate('Needs an address line, a city and a state before it can go on the challan.')}
      </div>
    </div>
  );
}

/** "Edit item" on the grid's rows opens the item in a side panel; only users who may change items get it. */
const itemEditorFor = (business: DeskBusiness | null | undefined): ItemEditorSlot | undefined => (hasBox(business as { myBoxes?: unknown } | null | undefined, 'catalog.write')
  ? (id, onDone, onClose) => <ItemQuickEdit id={id} onDone={onDone} onClose={onClose} />
  : undefined);

export function ChallanEditor({ id, from, go, onSignedOut, hasVehicles, business }: {
  id: string | null; from: ChallanFrom | null; go: (r: Route) => void; onSignedOut?: () => void; hasVehicles: boolean; business?: DeskBusiness | null;
}) {
  const saved = useLoad(() => (id ? getChallan(id) : Promise.resolve(null)), [id], onSignedOut);
  if (id && !saved.data) {
    return (
      <div className="sales-desk">
        <OnlineDocsNotice noun={translate(CHALLANS_NOUN)} />
        {saved.loading ? <SkeletonRows count={4} /> : saved.error !== null && <ErrorCard error={saved.cause} onRetry={saved.reload} />}
      </div>
    );
  }
  const block = saved.data ? editBlock(saved.data) : null;
  if (block) {
    return (
      <div className="sales-desk">
        <div className="notice" role="alert">{block}</div>
        <button type="button" className="btn" style={{ marginTop: 12 }} onClick={() => go({ name: 'challans', id: id! })}>{translate('Cancel')}</button>
      </div>
    );
  }
  return <ChallanForm key={saved.data?.id ?? 'new'} saved={saved.data ?? null} from={from} go={go} hasVehicles={hasVehicles} itemEditor={itemEditorFor(business)} />;
}

function ChallanForm({ saved, from, go, hasVehicles, itemEditor }: {
  saved: Challan | null; from: ChallanFrom | null; go: (r: Route) => void; hasVehicles: boolean; itemEditor?: ItemEditorSlot;
}) {
  const header = useTradeFieldsOn('header', 'challan');
  const trade = header.trade;
  const lang = getLang();
  const start = useMemo(() => startForm(saved, from, defaultTerms('challan', {
    shop: currentBusinessId(), terms: trade.profile.terms, lang, priceIncludesTaxDefault: true,
  })), []); // eslint-disable-line react-hooks/exhaustive-deps
  const [form, setForm] = useState<ChallanForm>(start.form);
  const [customer, setCustomer] = useState(start.customer);
  const [picked, setPicked] = useState(!!saved);
  const [fields, setFields] = useState<TradeFieldValues | undefined>((saved?.tradeFields as TradeFieldValues | null) ?? undefined);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const set = (patch: Partial<ChallanForm>) => setForm((f) => ({ ...f, ...patch }));
  const codes = trade.ready ? challanReasons(trade.profile).map(([c]) => c) : null;

  // A new challan follows the trade until the clerk picks a reason himself.
  useEffect(() => {
    if (saved || picked) return;
    setForm((f) => ({ ...f, reason: followTradeReason(f.reason, codes, hasVehicles) }));
  }, [trade.ready, hasVehicles]); // eslint-disable-line react-hooks/exhaustive-deps

  const goods = form.rows.filter((r) => rowState(r) === 'ok').length;
  const reasonCodes = codes ? (codes.includes(form.reason) ? codes : [...codes, form.reason]) : [form.reason];
  const profile = trade.ready ? trade.profile : null;

  const save = async () => {
    const problem = checkDocTradeFields(trade.trade, trade.sections, 'header', 'challan', fields ?? null);
    if (problem) { setError(translate(problem)); return; }
    setSaving(true);
    setError(null);
    try {
      const tf = headerTradeFieldsBody(fields ?? null, { accepted: true, editing: !!saved, hadValues: !!saved?.tradeFields });
      const done = await saveChallan(saved?.id ?? null, challanBody(form, 'tradeFields' in tf ? tf.tradeFields : undefined, !!saved));
      go({ name: 'challans', id: done.id });
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : translate('Could not save the challan'));
    } finally {
      setSaving(false);
    }
  };
  const leave = () => go(saved ? { name: 'challans', id: saved.id } : { name: 'challans' });
  const text = (k: 'vehicleNumber' | 'transporterName' | 'lrNumber' | 'poNumber' | 'ewayBillNumber', label: string,
    opts: { max?: number; upper?: boolean; digits?: boolean; placeholder?: string } = {}) => (
    <DocCell label={label} htmlFor={`ch-${k}`}>
      <input id={`ch-${k}`} value={form[k]} maxLength={opts.max} placeholder={opts.placeholder} inputMode={opts.digits ? 'numeric' : undefined}
        onChange={(e) => {
          const v = opts.upper ? e.target.value.toUpperCase() : opts.digits ? e.target.value.replace(/\D/g, '') : e.target.value;
          set({ [k]: v } as Partial<ChallanForm>);
        }} />
    </DocCell>
  );
  const day = (k: 'challanDate' | 'poDate' | 'deliveryDate', label: string) => (
    <DocCell label={label} htmlFor={`ch-${k}`}>
      <input id={`ch-${k}`} type="date" value={form[k]} onChange={(e) => set({ [k]: e.target.value } as Partial<ChallanForm>)} />
    </DocCell>
  );

  return (
    <div className="sales-desk challan-editor">
      <DocEditorHeader title={saved ? translate('Edit draft challan') : challanWords(trade.trade).newTitle} onCancel={leave} />
      <OnlineDocsNotice noun={translate(CHALLANS_NOUN)} />
      <DocStrip
        party={<DocPartyPicker value={form.contactId && customer ? { id: form.contactId, name: customer } : null} inputId="ch-customer"
          onChange={(p) => { set({ contactId: p?.id ?? null }); setCustomer(p?.name ?? ''); }} />}
        below={(
          <>
            <TradeFieldsSlot idPrefix="ch-tf" fields={header.fields} values={fields} onChange={setFields} layout="chips" />
            <button type="button" className={`chip${form.shipTo ? ' on' : ''}`}
              onClick={() => set({ shipTo: form.shipTo ? null : { ...EMPTY_SHIP_TO } })}>
              {form.shipTo ? shipToChip(form.shipTo) : translate('Ship to a different address')}
            </button>
            {form.shipTo && <ShipToFields value={form.shipTo} onChange={(s) => set({ shipTo: s })} />}
          </>
        )}>
        <DocCell label={translate('Challan No')} kind="no"><DocNumberCell value={null} /></DocCell>
        {day('challanDate', translate('Challan date'))}
        <DocCell label={translate('Why the goods are moving')} htmlFor="ch-reason" required>
          <select id="ch-reason" value={form.reason} onChange={(e) => { setPicked(true); set({ reason: e.target.value }); }}>
            {reasonCodes.map((c) => <option key={c} value={c}>{challanReasonLabel(profile, c, lang)}</option>)}
          </select>
        </DocCell>
        {text('vehicleNumber', translate('Vehicle number'), { upper: true, max: 20, placeholder: 'GJ01AB1234' })}
        {text('transporterName', translate('Transporter'), { max: 100 })}
        {text('lrNumber', translate('LR no.'), { max: 30 })}
        <div>
          {text('ewayBillNumber', translate('E-way bill no.'), { max: 12, digits: true })}
          {!ewayBillOk(form.ewayBillNumber) && <div className="error-text">{translate('An e-way bill number has 12 digits.')}</div>}
        </div>
        {text('poNumber', translate('PO no.'), { max: 40 })}
        {day('poDate', translate('PO date'))}
        {day('deliveryDate', translate('Delivery date'))}
      </DocStrip>
      <DocMain rail={(
        <SumCard title={translate('Challan Summary')}>
          <SumRow label={translate('Lines')} value={String(goods)} strong />
          <div className="muted" style={{ fontSize: 12 }}>{translate('Items and quantities only — a challan carries no price. The bill, if any, comes when you convert it.')}</div>
        </SumCard>
      )}>
        <DocLinesCard title={translate('Goods going out')} caption={plural('{0} line', '{0} lines', goods)}>
          <DocLineGrid rows={form.rows} onChange={(rows) => set({ rows })} blank={blankRow} idPrefix="ch" renameable
            extraInvalid={(r) => !serialsMatch(r)} itemEditor={itemEditor}
            onPicked={(r, p) => ({ quantity: r.quantity || '1', tracksSerials: !!p.product.tracksSerials, tracksBatches: !!p.product.tracksBatches })}
            below={(r, setRow) => (
              <>
                {r.productId && r.tracksBatches && (
                  <BatchSelect productId={r.productId} value={r.batchId ?? ''} onChange={(b) => setRow({ batchId: b || null })} />
                )}
                {r.productId && r.tracksSerials && (
                  <SerialEntry productId={r.productId} mode="sell" chassis={form.reason === 'VEHICLE_DELIVERY'}
                    need={/^\d+$/.test(r.quantity.trim()) ? Number(r.quantity.trim()) : null}
                    value={r.serialNumbers ?? []} onChange={(list) => setRow({ serialNumbers: list })} />
                )}
              </>
            )} />
        </DocLinesCard>
        <DocFoot>
          <ProjectSelect id="ch-project" label={translate('Material goes to project / site')} value={form.projectId}
            onChange={(v) => set({ projectId: v })} />
          <DocNoteField id="ch-notes" label={translate('Notes')} value={form.notes} placeholder={translate('Prints on the challan')}
            onChange={(v) => set({ notes: v })} />
        </DocFoot>
        <DocActions note={translate('Saved as a draft. Stock moves only when you dispatch it.')}>
          <button type="button" className="btn primary" disabled={saving || !canSaveChallan(form)} onClick={save}>
            {saving ? translate('Saving…') : translate('Save draft')}
          </button>
          <button type="button" className="btn" onClick={leave}>{translate('Cancel')}</button>
        </DocActions>
        <PartyFixAlert error={error} partyId={form.contactId} onFixed={() => setError(null)} />
      </DocMain>
    </div>
  );
}
