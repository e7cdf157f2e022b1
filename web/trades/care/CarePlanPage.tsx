// One care plan: its status card with the bills, the visits with "Record", the bill card for the
// visits done and not billed, and planning more visits or closing the plan. Every action reloads
// the plan and clears the page's edits.
import { useRef, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { DocPartyPicker, type DocParty } from '../../billing/editor/DocPartyPicker';
import { newIdempotencyKey } from '../../cloud/ids';
import { formatMoney, istDay } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { useLoad } from '../../shell/state/useLoad';
import { BillLines, TicketPage } from '../tickets/TicketPage';
import { failureText } from '../tickets/ticketRules';
import { useTicketAct } from '../tickets/useTicketAct';
import { billVisits, careProcedures, closePlan, getPlan, planMoreVisits, recordVisit } from './api';
import {
  billable, CARE_WORDS, isDayText, personOf, SPECIES, visitsOf, VISIT_STATUS, type CarePlan, type CareSection, type CareVisit, type VisitsForm,
} from './careRules';
import { VisitsFields } from './VisitsFields';
import { TkField } from '../tickets/TkField';

const freshVisits = (): VisitsForm => ({ procedure: '', price: '', tooth: '', firstDay: istDay(), every: '7', times: '1' });

function RecordVisit({ visit, dental, busy, onSave, onSkip, onCancel }: {
  visit: CareVisit; dental: boolean; busy: boolean;
  onSave: (b: Record<string, unknown>) => void; onSkip: (b: Record<string, unknown>) => void; onCancel: () => void;
}) {
  const [day, setDay] = useState(() => istDay());
  const [tooth, setTooth] = useState(visit.toothNo ?? '');
  const [note, setNote] = useState('');
  const ok = isDayText(day) && day <= istDay();
  const done = () => {
    const b: Record<string, unknown> = { status: 'DONE', doneOn: day };
    if (note.trim()) b.note = note.trim();
    if (dental && tooth.trim()) b.toothNo = tooth.trim();
    onSave(b);
  };
  return (
    <div className="card tk-card" data-record>
      <div style={{ fontWeight: 600, marginBottom: 10 }}>{translate('Record this visit')}</div>
      <div className="tk-grid">
        <TkField label={translate('Done on')}><input name="doneOn" type="date" max={istDay()} value={day} onChange={(e) => setDay(e.target.value)} /></TkField>
        {dental && <TkField label={translate('Tooth')}><input name="visitTooth" maxLength={20} value={tooth} onChange={(e) => setTooth(e.target.value)} /></TkField>}
        <label className="tk-field" style={{ gridColumn: '1 / -1' }}>
          <span className="field-label">{translate('Treatment note')}</span>
          <textarea name="note" maxLength={1000} rows={3} value={note} onChange={(e) => setNote(e.target.value)} style={{ width: '100%', boxSizing: 'border-box' }} />
        </label>
      </div>
      <div className="row" style={{ gap: 8, marginTop: 10, flexWrap: 'wrap' }}>
        <button type="button" className="btn primary" disabled={!ok || busy} onClick={done}>{translate('Save the visit')}</button>
        <button type="button" className="btn" disabled={busy} onClick={() => onSkip(note.trim() ? { status: 'SKIPPED', note: note.trim() } : { status: 'SKIPPED' })}>{translate('Skip this visit')}</button>
        <button type="button" className="btn link" onClick={onCancel}>{translate('Not now')}</button>
      </div>
    </div>
  );
}

export function CarePlanPage({ id, section, open, go }: { id: string; section: CareSection; open: (r: Partial<Route>) => void; go: (r: Route) => void }) {
  const words = CARE_WORDS[section];
  const { tick, busy, error, setError, act, reload } = useTicketAct(() => { setRecording(null); setTicked(new Set()); setMore(freshVisits()); });
  const plan = useLoad(() => getPlan(id), [id, tick]);
  const procedures = useLoad(() => careProcedures(section), [section]);
  const [recording, setRecording] = useState<string | null>(null);
  const [ticked, setTicked] = useState<ReadonlySet<string>>(new Set());
  const [account, setAccount] = useState<DocParty | null>(null);
  const [more, setMore] = useState<VisitsForm>(freshVisits);
  const [note, setNote] = useState<string | null>(null);
  const billKey = useRef(newIdempotencyKey());


  const p: CarePlan | null = plan.data ?? null;
  const heading = p?.number ?? translate(words.plans);
  const back = () => open({});
  if (!p) {
    return (
      <TicketPage heading={heading} backLabel={translate('All plans')} onBack={back} offlineWhat={translate(words.plans)} error={plan.error ? failureText(plan.cause) : null}>
        {!plan.error && <div className="muted">…</div>}
      </TicketPage>
    );
  }
  const isOpen = p.status === 'OPEN';
  const dental = section === 'dental';
  const species = SPECIES.find((s) => s.value === p.species);
  const toBill = p.visits.filter(billable);
  const moreBody = visitsOf(more, procedures.data ?? [], true);
  const billTo = p.contactId ?? account?.id ?? null;
  const makeBill = () => void act(async () => {
    const invoiceId = await billVisits(p.id, [...ticked], p.contactId ? null : billTo, billKey.current);
    billKey.current = newIdempotencyKey();
    setNote(translate('The bill is a draft: you issue it on the next screen.'));
    go({ name: 'invoice', id: invoiceId });
  });
  const closeIt = () => {
    if (!window.confirm(translate('Close this plan? Its planned visits are skipped.'))) return;
    void act(() => closePlan(p.id));
  };

  return (
    <TicketPage heading={heading} backLabel={translate('All plans')} onBack={back} offlineWhat={translate(words.plans)} error={error}>
      {note && <div className="muted">{note}</div>}
      <div className="card tk-card" data-status>
        <div className="row" style={{ gap: 10, alignItems: 'center', flexWrap: 'wrap' }}>
          <span className={`pill ${isOpen ? 'pending' : 'neutral'}`}>{isOpen ? translate('Open') : translate('Closed')}</span>
          <span className="muted">{p.startedOn}</span>
        </div>
        <dl className="tk-rows">
          <dt>{translate(words.patient)}</dt>
          <dd>{`${p.patientName}${p.ageText && section !== 'vet' ? `, ${p.ageText}` : ''}${p.phone ? ` · ${p.phone}` : ''}`}</dd>
          {section === 'vet' && p.animalName && (<><dt>{translate('Animal')}</dt>
            <dd>{[p.animalName, species ? translate(species.word) : null, p.breed].filter(Boolean).join(' · ')}</dd></>)}
          {p.diagnosis && (<><dt>{translate('Problem')}</dt><dd>{p.diagnosis}</dd></>)}
          <dt>{translate(words.visit)}</dt><dd data-counts>{translateWith('{0} done, {1} planned', p.done, p.planned)}</dd>
        </dl>
        <BillLines invoices={p.invoices} go={go} />
      </div>

      <div className="card tk-card">
        <div style={{ fontWeight: 600, marginBottom: 10 }}>{section === 'physio' ? translate('Sessions') : translate('Visits')}</div>
        <div className="tk-scroll">
          <table className="table" style={{ width: '100%', fontSize: 12.5 }} data-visits>
            <thead>
              <tr>
                <th aria-hidden="true" /><th>#</th><th>{translate('Day')}</th><th>{translate('Procedure')}</th>{dental && <th>{translate('Tooth')}</th>}
                <th>{translate('Price')}</th><th>{translate('Status')}</th><th>{translate('Note')}</th><th aria-hidden="true" />
              </tr>
            </thead>
            <tbody>
              {p.visits.map((v) => (
                <tr key={v.id}>
                  <td>{billable(v) && (
                    <input type="checkbox" aria-label={translateWith('Pick visit {0}', v.seq)} checked={ticked.has(v.id)}
                      onChange={(e) => { const s = new Set(ticked); if (e.target.checked) s.add(v.id); else s.delete(v.id); setTicked(s); }} />
                  )}</td>
                  <td>{v.seq}</td>
                  <td>{v.doneOn ?? v.plannedOn}</td>
                  <td>{v.procedure}</td>
                  {dental && <td>{v.toothNo ?? ''}</td>}
                  <td>{formatMoney(v.ratePaise)}</td>
                  <td><span className={`pill ${v.status === 'DONE' ? 'success' : v.status === 'SKIPPED' ? 'neutral' : 'pending'}`}>{translate(VISIT_STATUS[v.status] ?? v.status)}</span>
                    {v.invoiceId ? ` · ${translate('Billed')}` : ''}</td>
                  <td>{v.note ?? ''}</td>
                  <td>{isOpen && v.status === 'PLANNED' && (
                    <button type="button" className="btn" disabled={busy} onClick={() => setRecording(v.id)}>{translate('Record')}</button>
                  )}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      </div>
      {recording && (() => {
        const v = p.visits.find((x) => x.id === recording);
        return v ? (
          <RecordVisit key={v.id} visit={v} dental={dental} busy={busy} onCancel={() => setRecording(null)}
            onSave={(b) => void act(() => recordVisit(v.id, b))} onSkip={(b) => void act(() => recordVisit(v.id, b))} />
        ) : null;
      })()}

      {toBill.length > 0 && (
        <div className="card tk-card" data-bill-card>
          <div style={{ fontWeight: 600, marginBottom: 6 }}>{translate('Bill')}</div>
          <div className="muted" style={{ fontSize: 12.5, marginBottom: 10 }}>{translate('Tick the visits that are done and not billed, then make one bill for them.')}</div>
          {!p.contactId && (
            <div style={{ maxWidth: 420, marginBottom: 10 }}>
              <DocPartyPicker value={account} onChange={setAccount} label={translate('Account to bill')} inputId="care-bill-to" />
            </div>
          )}
          <button type="button" className="btn primary" disabled={busy || ticked.size === 0 || !billTo} onClick={makeBill}>
            {translateWith('Make one bill for {0} visits', ticked.size)}</button>
        </div>
      )}

      {isOpen && (
        <div className="card tk-card">
          <div style={{ fontWeight: 600, marginBottom: 10 }}>{translate('Plan more visits')}</div>
          <VisitsFields section={section} form={more} set={setMore} procedures={procedures.data ?? []} />
          <div className="row" style={{ gap: 8, marginTop: 12, flexWrap: 'wrap', justifyContent: 'space-between' }}>
            <button type="button" className="btn primary" disabled={busy || !moreBody || moreBody === 'none'}
              onClick={() => { if (moreBody && moreBody !== 'none') void act(() => planMoreVisits(p.id, moreBody)); }}>{translate('Plan the visits')}</button>
            <button type="button" className="btn danger" disabled={busy} onClick={closeIt}>{translate('Close the plan')}</button>
          </div>
        </div>
      )}
    </TicketPage>
  );
}
