// The job form, new or editing an open job: the customer and promised day, what was handed in and
// what is wrong, the trade's sections, the parts and labour, and "Save job". Nothing is billed here.
import { ScannableField } from '../../items/ScannableField';
import { ServicePackagesCard, VehicleBlock, emptyVehicle, vehicleBody, vehicleDraftFromJob, type PackageLine, type VehicleDraft } from '../garage/GarageIntake';
import { useMemo, useRef, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import {
  DocActions, DocCell, DocEditorHeader, DocFoot, DocLinesCard, DocMain, DocNoteField, DocStrip, PreviewTotalsCard,
} from '../../billing/editor/layout';
import { DocLineGrid, isSentLine } from '../../billing/editor/DocLineGrid';
import { blankLine, docLineBody, isFilledLine, rowsOfSavedLines, type DocLineRow } from '../../billing/editor/lineRows';
import { linesCaption } from '../../billing/editor/status';
import { PartyFixAlert } from '../../billing/editor/PartyFixAlert';
import { PartySearch, type ServicePick } from '../../billing/editor/pickers';
import { usePricePreview } from '../../billing/editor/usePricePreview';
import { billingPrefs } from '../../billing/settings';
import { keptServiceItems } from '../../cloud/cache/shopLookups';
import { newIdempotencyKey } from '../../cloud/ids';
import { currentBusinessId } from '../../cloud/session';
import { istDay, rupeesText } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { useOnline } from '../../shell/state/hooks';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { OnlineDocsNotice } from '../../sales/kit';
import { parseRupees } from '../desk/amounts';
import { useTrade } from '../useTrade';
import { createJob, getJob, updateJob } from './api';
import {
  eventProblem, materialsFromRows, measurementsFromRows, printJobProblem, tailoringProblem,
  type EventForm, type MaterialRow, type MeasureRow, type PrintForm, type TailoringForm,
} from './formRules';
import { EventFields, MaterialsSection, MeasurementsSection, PrintJobFields, TailoringFields } from './JobSections';
import { jobKindsFor, jobLabelsFor, KIND_LABELS, type JobKind, type JobOrder } from './jobRules';
import { Field } from './parts';

const rupees = (p: number | null | undefined) => (p == null ? '' : rupeesText(p).replace(/,/g, ''));
const num = (n: number | null | undefined) => (n == null ? '' : String(n));

type PackageRow = DocLineRow & Record<string, unknown>;
/** A package keeps the form's own rows; a row made from it gets a key of its own. */
const packageRow = (l: PackageLine): PackageRow => ({ ...blankLine(), ...(l as Partial<DocLineRow>), key: blankLine().key }) as PackageRow;

export function JobForm({ id, open, onSignedOut }: { id: string | null; open: (r: Partial<Route>) => void; onSignedOut?: () => void }) {
  const saved = useLoad(async () => (id ? getJob(id) : null), [id], onSignedOut);
  if (id && !saved.data) return <div className="tk-desk">{saved.error ? <ErrorCard error={saved.cause} onRetry={saved.reload} /> : <SkeletonRows count={6} />}</div>;
  const job = saved.data ?? null;
  if (job && (job.status === 'DELIVERED' || job.status === 'CANCELLED')) {
    return (
      <div className="tk-desk">
        <div className="notice" role="status">{translate(job.status === 'DELIVERED' ? 'This job is delivered — it cannot be changed.' : 'This job is cancelled — it cannot be changed.')}</div>
        <div><button type="button" className="btn" onClick={() => open({ id: job.id })}>{translate('Cancel')}</button></div>
      </div>
    );
  }
  return <Form job={job} open={open} />;
}

const keptServices = () => (keptServiceItems(currentBusinessId()) ?? []) as unknown as ServicePick[];

function Form({ job, open }: { job: JobOrder | null; open: (r: Partial<Route>) => void }) {
  const trade = useTrade();
  const online = useOnline();
  const shop = currentBusinessId();
  const prefs = billingPrefs(shop);
  const services = useMemo(() => keptServices(), []);
  const kinds = jobKindsFor(trade.trade, trade.sections);
  const [kind, setKind] = useState<JobKind | ''>(job?.kind ?? (trade.trade === 'services' && kinds.length === 1 ? kinds[0] : ''));
  const labels = jobLabelsFor(trade.trade, trade.trade === 'services' ? kind || null : null);
  const [party, setParty] = useState<{ id: string; name: string } | null>(job ? { id: job.contactId, name: job.customerName || translate('Customer') } : null);
  const [due, setDue] = useState(job?.dueDate ?? '');
  const [item, setItem] = useState(job?.itemName ?? '');
  const [serial, setSerial] = useState(job?.serialNo ?? '');
  const [problem, setProblem] = useState(job?.problem ?? '');
  const [accessories, setAccessories] = useState(job?.accessories ?? '');
  const [technician, setTechnician] = useState(job?.technician ?? '');
  const [estimate, setEstimate] = useState(rupees(job?.estimatePaise));
  const [notes, setNotes] = useState(job?.notes ?? '');
  const [rows, setRows] = useState<DocLineRow[]>(() => [...rowsOfSavedLines(job?.lines ?? [], services), blankLine()]);
  const [vehicle, setVehicle] = useState<VehicleDraft>(() => (job ? vehicleDraftFromJob(job as unknown as Record<string, unknown>) : emptyVehicle()));
  // Retail device.
  const [lockCode, setLockCode] = useState(job?.lockCode ?? '');
  const [warrantyDays, setWarrantyDays] = useState(num(job?.warrantyDays));
  const [waiver, setWaiver] = useState(!!job?.dataWaiverAt);
  // Tailoring, event, print, materials.
  const [measures, setMeasures] = useState<MeasureRow[]>(() => Object.entries(job?.measurements ?? {}).map(([name, value]) => ({ name, value })));
  const [tailor, setTailor] = useState<TailoringForm>({ trialDate: job?.trialDate ?? '', pieces: num(job?.karigarPieces), rate: rupees(job?.karigarRatePaise) });
  const [event, setEvent] = useState<EventForm>(() => ({
    venue: job?.venue ?? '', slot: job?.eventSlot ?? '', guests: num(job?.guests), basis: job?.rateBasis ?? '', rate: rupees(job?.ratePaise),
    days: num(job?.eventDays), balanceDueOn: job?.balanceDueOn ?? '', deposit: rupees(job?.depositPaise),
    instalments: (job?.advancePlan ?? []).map((r) => ({ dueOn: r.dueOn, amount: rupees(r.amountPaise), note: r.note ?? '' })),
    vendors: (job?.vendorCosts ?? []).map((r) => ({ vendor: r.vendor, what: r.what ?? '', amount: rupees(r.amountPaise), paid: rupees(r.paidPaise) })),
    allowDoubleBooking: false,
  }));
  const [print, setPrint] = useState<PrintForm>(() => {
    const p = job?.printJob;
    return { sizeText: p?.sizeText ?? '', paperKind: p?.paperKind ?? '', gsm: num(p?.paperGsm), colours: p?.colours ?? '', qty: num(p?.printQty),
      plates: num(p?.plates), setup: rupees(p?.setupChargePaise), proofs: (p?.proofs ?? []).map((x) => ({ state: x.state, on: x.on ?? '', note: x.note ?? '' })) };
  });
  const [materials, setMaterials] = useState<MaterialRow[]>(() => (job?.materialsUsed ?? []).map((m) => ({ productId: m.productId, name: m.name, quantity: m.quantity })));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [booked, setBooked] = useState<string | null>(null);
  const key = useRef(newIdempotencyKey());

  const billed = !!job?.invoiceId && job.invoice?.status !== 'CANCELLED';
  const showRetail = trade.trade === 'retail';
  const showKind = trade.trade === 'services' && kinds.length > 1 && !job;
  const showTailor = trade.trade === 'garments' || kind === 'TAILOR';
  const showPrint = kind === 'PRINT';
  const showEvent = kind === 'EVENT';
  const showMaterials = trade.trade === 'other' || kind === 'PRINT';

  const filled = rows.filter(isFilledLine);
  const invalid = filled.some((r) => !isSentLine(r));
  const lineBodies = invalid ? [] : filled.map((r) => docLineBody(r, { inclusiveDefault: prefs.priceIncludesTaxDefault, tradeFields: false }) as unknown as Record<string, unknown>);
  const previewText = party && !billed && !invalid && lineBodies.length > 0 ? JSON.stringify({ contactId: party.id, invoiceDate: istDay(), lines: lineBodies }) : '';
  const previewBody = useMemo(() => (previewText ? JSON.parse(previewText) as Record<string, unknown> : null), [previewText]);
  const priced = usePricePreview(previewBody, online);

  const estimatePaise = estimate.trim() ? parseRupees(estimate) : null;
  const estimateBad = estimate.trim() !== '' && estimatePaise === null;
  const measured = measurementsFromRows(measures);
  const tailorChecked = tailoringProblem(tailor, due);
  const eventChecked = eventProblem(event, due);
  const printChecked = printJobProblem(print);
  const materialsChecked = materialsFromRows(materials);
  const warrantyBad = warrantyDays.trim() !== '' && !/^\d{1,4}$/.test(warrantyDays.trim());
  const showVehicle = trade.trade === 'automobile';
  const vehicleChecked = vehicleBody(vehicle);

  const canSave = !busy && !!party && !!item.trim() && !!problem.trim() && !invalid && !estimateBad
    && !(showTailor && (measured.problem || tailorChecked.problem)) && !(showEvent && eventChecked.problem) && !(showPrint && printChecked.problem)
    && !(showKind && !kind) && !(showMaterials && materialsChecked.problem) && !(showRetail && warrantyBad) && !(showVehicle && vehicleChecked.problem) && !(lineBodies.length > 0 && priced.refused);

  const body = (): Record<string, unknown> => {
    const b: Record<string, unknown> = { contactId: party!.id, itemName: item.trim().slice(0, 191), problem: problem.trim().slice(0, 1000) };
    if (serial.trim()) b.serialNo = serial.trim();
    if (accessories.trim()) b.accessories = accessories.trim();
    if (technician.trim()) b.technician = technician.trim();
    if (estimatePaise !== null) b.estimatePaise = estimatePaise;
    if (due) b.dueDate = due;
    if (notes.trim()) b.notes = notes.trim();
    if (trade.trade === 'services') b.kind = kind || null;
    if (billed) b.lines = job!.lines ?? [];
    else if (lineBodies.length > 0) b.lines = lineBodies;
    if (showRetail) {
      b.lockCode = lockCode.trim() || null;
      b.warrantyDays = warrantyDays.trim() ? Number(warrantyDays.trim()) : null;
      b.dataWaiver = waiver;
    }
    if (showTailor) {
      if (measured.value) b.measurements = measured.value;
      Object.assign(b, tailorChecked.body);
    }
    if (showEvent) Object.assign(b, eventChecked.body);
    if (showPrint) Object.assign(b, printChecked.body);
    if (showMaterials) b.materials = materialsChecked.value ?? [];
    if (showVehicle) Object.assign(b, vehicleChecked.body);
    return b;
  };
  const save = async () => {
    setBusy(true);
    setError(null);
    try {
      const reply = job ? await updateJob(job.id, body()) : await createJob(body(), key.current);
      open({ id: reply.id });
    } catch (e) {
      const text = e instanceof Error && e.message ? e.message : translate('Could not save the job');
      setError(text);
      if (text.includes('already booked')) setBooked(text);
      setBusy(false);
    }
  };

  return (
    <div className="tk-desk job-form">
      <DocEditorHeader title={job ? translateWith('Edit job {0}', job.number) : translate('New job')} onCancel={() => open(job ? { id: job.id } : {})} draft={false} />
      <OnlineDocsNotice noun={translate('Job orders')} />
      <PartyFixAlert error={error} partyId={party?.id} onFixed={() => void save()} />
      {error && <div className="notice error" role="alert">{error}</div>}
      <DocStrip party={
        <DocCell label={translate('Customer')} kind="party" required htmlFor="job-party">
          {party ? <div className="row" style={{ gap: 8 }}><b>{party.name}</b>
            {!billed && <button type="button" className="btn link" onClick={() => setParty(null)}>{translate('Change')}</button>}</div>
            : <PartySearch id="job-party" onPick={(p) => setParty({ id: p.id, name: p.name })} />}
        </DocCell>}>
        <DocCell label={translate('Job no.')} kind="no"><span>{job?.number ?? translate('On save')}</span></DocCell>
        <DocCell label={translate('Promised by')} htmlFor="job-due"><input id="job-due" type="date" value={due} onChange={(e) => setDue(e.target.value)} /></DocCell>
      </DocStrip>
      <section className="card tk-card" aria-label={translate('The job')}>
        {showKind && (
          <Field label={translate('This is a')}>
            <select value={kind} onChange={(e) => setKind(e.target.value as JobKind | '')}>
              <option value="">—</option>{kinds.map((k) => <option key={k} value={k}>{translate(KIND_LABELS[k])}</option>)}</select>
          </Field>
        )}
        <div className="tk-grid">
          <Field label={translateWith('{0} handed in', translate(labels.item))}>
            <input maxLength={191} placeholder={translate(labels.itemExample)} value={item} onChange={(e) => setItem(e.target.value)} /></Field>
          <Field label={translate(labels.serial)}>
            <ScannableField max={64} onValue={setSerial} render={(onKeyDown) => (
              <input maxLength={64} placeholder={translate(labels.serialExample)} value={serial} onChange={(e) => setSerial(e.target.value)} onKeyDown={onKeyDown} style={{ flex: 1, minWidth: 0 }} />
            )} />
          </Field>
          <Field label={translate(labels.accessories)}><input maxLength={300} placeholder={translate('e.g. Charger, back cover')} value={accessories} onChange={(e) => setAccessories(e.target.value)} /></Field>
          <Field label={translate(labels.technician)}><input maxLength={80} placeholder={translate('Who is doing the work')} value={technician} onChange={(e) => setTechnician(e.target.value)} /></Field>
          <Field label={translate('Estimate told to the customer (₹)')}>
            <input inputMode="decimal" placeholder={translate('e.g. 1500')} value={estimate} onChange={(e) => setEstimate(e.target.value)} /></Field>
        </div>
        <div className={estimateBad ? 'job-problem' : 'muted'} style={{ fontSize: 12, margin: '4px 0 12px' }}>
          {translate(estimateBad ? 'Type the estimate in rupees, like 1500 or 1500.50' : 'Shown to the customer only — the bill is priced from the parts and labour.')}</div>
        <Field label={translate(labels.problem)}>
          <textarea rows={3} maxLength={1000} placeholder={translate('e.g. Screen broken, does not charge')} value={problem} onChange={(e) => setProblem(e.target.value)}
            style={{ width: '100%', boxSizing: 'border-box' }} /></Field>
        {showRetail && (
          <div className="job-section">
            <div className="tk-grid">
              <Field label={translate('Lock code / pattern')}><input maxLength={40} autoComplete="off" placeholder={translate('Kept on the screen only, never printed')}
                value={lockCode} onChange={(e) => setLockCode(e.target.value)} /></Field>
              <Field label={translate('Repair warranty (days)')}><input maxLength={4} placeholder={translate('e.g. 30, counted from the day it is handed back')}
                value={warrantyDays} onChange={(e) => setWarrantyDays(e.target.value)} /></Field>
            </div>
            <label className="row" style={{ gap: 6, marginTop: 6 }}><input type="checkbox" checked={waiver} onChange={(e) => setWaiver(e.target.checked)} />
              {translate('The customer agrees that data on the device may be lost during the repair')}</label>
          </div>
        )}
        {showVehicle && (
          // Each piece of the block shows its own problem under its boxes.
          <div className="job-section"><VehicleBlock value={vehicle} onChange={setVehicle} /></div>
        )}
        {showTailor && <MeasurementsSection rows={measures} set={setMeasures} contactId={party?.id ?? null} itemName={item} />}
        {showTailor && <TailoringFields form={tailor} set={setTailor} problem={tailorChecked.problem} />}
        {showEvent && <EventFields form={event} set={setEvent} problem={eventChecked.problem} booked={booked} />}
        {showPrint && <PrintJobFields form={print} set={setPrint} problem={printChecked.problem} />}
        {showMaterials && <MaterialsSection rows={materials} set={setMaterials} problem={materialsChecked.problem} />}
      </section>
      <DocMain>
        <DocLinesCard title={translate('Parts & labour')} caption={filled.length ? linesCaption(filled.length) : translate('Optional — add them now or when the work is done')}>
          {billed ? <div className="muted">{translate('The parts and labour are on the bill now — change them on the bill.')}</div> : (
            <DocLineGrid rows={rows} onChange={setRows} blank={blankLine} idPrefix="job" priced discount="rupees" preview={priced.preview}
              inclusiveDefault={prefs.priceIncludesTaxDefault} billDay={istDay()} services={services} ratePlaceholder={translate('catalogue')} />
          )}
        </DocLinesCard>
        {showVehicle && !billed && (
          <ServicePackagesCard<PackageRow> lines={rows as PackageRow[]} onLines={setRows} warranty={vehicle.warranty}
            onWarranty={(warranty) => setVehicle((v) => ({ ...v, warranty }))} fromPackage={packageRow} blankLine={blankLine as () => PackageRow} />
        )}
      </DocMain>
      <DocFoot summary={<PreviewTotalsCard title={translate('Parts & labour')} preview={priced.preview} pricing={priced.pricing}
        empty={priced.failed ?? translate('Choose a customer and add items to see the total.')} />}>
        <DocNoteField id="job-notes" label={translate('Notes')} value={notes} onChange={setNotes} />
      </DocFoot>
      <DocActions note={translate('Nothing is billed when you save. Make the bill from the job when the work is done.')}>
        <button type="button" className="btn primary" disabled={!canSave} onClick={() => void save()}>{busy ? translate('Saving…') : translate('Save job')}</button>
        <button type="button" className="btn" onClick={() => open(job ? { id: job.id } : {})}>{translate('Cancel')}</button>
      </DocActions>
    </div>
  );
}
