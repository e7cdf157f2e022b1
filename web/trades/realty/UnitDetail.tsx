// One unit: its facts, the affordable-housing and TDS notices, then by status the booking with its
// schedule, or the payment schedule with a bill per stage (in order, each once), the schedule's
// change and the booking's cancel while nothing is billed, the completion certificate day and the
// hand-over once every stage is billed. Every action reads the unit again.
import { useRef, useState } from 'react';
import { getLang, translate, translateWith } from '../../i18n/translate';
import { DocPartyPicker } from '../../billing/editor/DocPartyPicker';
import { istDayOf } from '../../billing/day';
import { newIdempotencyKey } from '../../cloud/ids';
import { currencySymbol, formatDate, formatMoney } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { useLoad } from '../../shell/state/useLoad';
import { OfflineNotice } from '../desk/OfflineNotice';
import { percentTrimmed } from '../desk/amounts';
import { useTicketAct } from '../tickets/useTicketAct';
import { billStage, bookUnit, cancelBooking, getUnit, handOver, saveCompletion, saveSchedule } from './api';
import { failureText, Field, Figure, StatusPill } from './parts';
import { ScheduleEditor } from './ScheduleEditor';
import {
  areaText, billableStageId, checkStages, gstWord, kindWord, stageBody, stageRowsOf, templateRows, unitName, type RealtyUnit, type StageDraft,
} from './realtyRules';

type Act = (fn: () => Promise<unknown>) => Promise<boolean>;
const dayText = (d: string | null | undefined) => (d ? formatDate(d, getLang()) : '—');

function BookForm({ u, busy, act }: { u: RealtyUnit; busy: boolean; act: Act }) {
  const [buyer, setBuyer] = useState<{ id: string; name: string } | null>(null);
  const [on, setOn] = useState(() => istDayOf());
  const [rows, setRows] = useState<StageDraft[]>(() => templateRows('construction'));
  const key = useRef(newIdempotencyKey());
  const today = istDayOf();
  const dayOk = /^\d{4}-\d{2}-\d{2}$/.test(on) && on <= today;
  const ok = !!buyer && dayOk && !checkStages(rows);
  return (
    <div className="card tk-card" data-book>
      <h3 style={{ margin: '0 0 10px' }}>{translate('Book this unit')}</h3>
      <div className="tk-grid">
        <div style={{ gridColumn: 'span 2', minWidth: 0 }}>
          <DocPartyPicker value={buyer} inputId="realty-buyer" label={translate('Buyer (a customer)')}
            onChange={(p) => setBuyer(p ? { id: p.id, name: p.name } : null)} />
        </div>
        <Field label={translate('Booked on')}>
          <input type="date" name="bookedOn" max={today} value={on} onChange={(e) => setOn(e.target.value)} />
        </Field>
      </div>
      <h4 style={{ margin: '14px 0 8px' }}>{translate('Payment schedule by stage')}</h4>
      <ScheduleEditor rows={rows} onChange={setRows} />
      <div className="row" style={{ gap: 8, marginTop: 12 }}>
        <button type="button" className="btn primary" disabled={!ok || busy}
          onClick={() => buyer && void act(() => bookUnit(u.id, { buyerContactId: buyer.id, bookedOn: on, stages: stageBody(rows) }, key.current))}>
          {translate('Book the unit')}
        </button>
      </div>
    </div>
  );
}

function ScheduleTable({ u, busy, onBill, go }: { u: RealtyUnit; busy: boolean; onBill: (stageId: string) => void; go: (r: Route) => void }) {
  const stages = u.stages ?? [];
  const billable = billableStageId(u);
  const cur = currencySymbol();
  const tds = stages.some((s) => (s.tdsPaise ?? 0) > 0);
  const reviews = stages.filter((s) => s.gst?.review).map((s) => s.gst!.review!);
  return (
    <div className="card tk-card" data-schedule>
      <h3 style={{ margin: '0 0 10px' }}>{translate('Payment schedule')}</h3>
      <div className="tk-scroll">
        <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
          <thead>
            <tr>
              <th style={{ textAlign: 'left' }}>{translate('Stage')}</th>
              <th style={{ textAlign: 'left' }}>{translate('Due on')}</th>
              <th style={{ textAlign: 'right' }}>{translate('Share of the price')}</th>
              <th style={{ textAlign: 'right' }}>{translateWith('Amount ({0})', cur)}</th>
              <th style={{ textAlign: 'left' }}>{translate('GST')}</th>
              {tds && <th style={{ textAlign: 'right' }}>{translateWith('Buyer deducts TDS ({0})', cur)}</th>}
              <th style={{ textAlign: 'left' }}>{translate('Bill')}</th>
            </tr>
          </thead>
          <tbody>
            {stages.map((s) => (
              <tr key={s.id} data-stage={s.label} data-stage-status={s.status}>
                <td>{s.label}</td>
                <td style={s.overdue ? { fontWeight: 700 } : undefined}>
                  {s.dueOn ? dayText(s.dueOn) : ''}{s.overdue && <> <span className="pill danger">{translate('overdue')}</span></>}
                </td>
                <td style={{ textAlign: 'right' }}>{percentTrimmed(s.shareBps)}%</td>
                <td style={{ textAlign: 'right' }}>{formatMoney(s.amountPaise)}</td>
                <td title={s.gst?.review ?? s.gst?.why ?? undefined}>{gstWord(s.gst?.treatment)}{s.gst?.review ? '*' : ''}</td>
                {tds && <td style={{ textAlign: 'right' }}>{(s.tdsPaise ?? 0) > 0 ? formatMoney(s.tdsPaise ?? 0) : ''}</td>}
                <td>
                  {s.status === 'BILLED' ? (
                    <button type="button" className="btn link" data-open-bill disabled={!s.invoiceId}
                      onClick={() => s.invoiceId && go({ name: 'invoice', id: s.invoiceId })}>{s.invoiceNumber || translate('Open the bill')}</button>
                  ) : (
                    <button type="button" className="btn" data-make-bill disabled={busy || s.id !== billable} onClick={() => onBill(s.id)}>
                      {translate('Make the bill')}
                    </button>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {reviews.map((r, i) => <div key={i} className="muted" style={{ fontSize: 12.5, marginTop: 6 }}>* {r}</div>)}
    </div>
  );
}

function BookedActions({ u, busy, act }: { u: RealtyUnit; busy: boolean; act: Act }) {
  const stages = u.stages ?? [];
  const nothingBilled = stages.every((s) => s.status !== 'BILLED');
  const anyPending = stages.some((s) => s.status !== 'BILLED');
  const [editing, setEditing] = useState<StageDraft[] | null>(null);
  const [done, setDone] = useState(u.completionOn ?? '');
  const [handed, setHanded] = useState(() => istDayOf());
  const keys = useRef({ done: newIdempotencyKey(), handed: newIdempotencyKey() });
  const today = istDayOf();
  const isDay = (d: string) => /^\d{4}-\d{2}-\d{2}$/.test(d);
  const takeBack = () => {
    if (!window.confirm(translate('Take this booking back?'))) return;
    void act(() => cancelBooking(u.id));
  };
  return (
    <>
      {nothingBilled && (
        <div className="card tk-card" data-reschedule>
          {editing ? (
            <>
              <ScheduleEditor rows={editing} onChange={setEditing} />
              <div className="row" style={{ gap: 8, marginTop: 12 }}>
                <button type="button" className="btn primary" disabled={busy || !!checkStages(editing)}
                  onClick={() => void act(async () => { await saveSchedule(u.id, stageBody(editing)); setEditing(null); })}>{translate('Save the schedule')}</button>
                <button type="button" className="btn link" onClick={() => setEditing(null)}>{translate('Cancel')}</button>
              </div>
            </>
          ) : (
            <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
              <button type="button" className="btn" onClick={() => setEditing(stageRowsOf(stages))}>{translate('Change the schedule')}</button>
              <button type="button" className="btn danger" disabled={busy} onClick={takeBack}>{translate('Cancel the booking')}</button>
            </div>
          )}
        </div>
      )}
      <div className="card tk-card" data-completion>
        <div className="tk-grid">
          <div style={{ display: 'grid', gap: 8, alignContent: 'start' }}>
            <Field label={translate('Completion certificate issued on')}>
              <input type="date" name="completionOn" value={done} onChange={(e) => setDone(e.target.value)} />
            </Field>
            <div><button type="button" className="btn" disabled={busy || !isDay(done)}
              onClick={() => void act(() => saveCompletion(u.id, done, keys.current.done))}>{translate('Save the date')}</button></div>
          </div>
          <div style={{ display: 'grid', gap: 8, alignContent: 'start' }}>
            <Field label={translate('Handed over on')}>
              <input type="date" name="possessionOn" max={today} value={handed} onChange={(e) => setHanded(e.target.value)} />
            </Field>
            <div><button type="button" className="btn primary" data-hand-over disabled={busy || anyPending || !isDay(handed) || handed > today}
              onClick={() => void act(() => handOver(u.id, handed, keys.current.handed))}>{translate('Hand over the unit')}</button></div>
          </div>
        </div>
        <div className="muted" style={{ fontSize: 12.5, marginTop: 10 }}>
          {translate('Stages billed on or after the completion certificate day carry no GST (a completed building is outside GST). Hand-over needs every stage billed.')}
        </div>
      </div>
    </>
  );
}

export function UnitDetail({ id, open, go }: { id: string; open: (r: Partial<Route>) => void; go: (r: Route) => void }) {
  const { tick, busy, error, setError, act, reload } = useTicketAct(() => {});
  const load = useLoad(() => getUnit(id), [id, tick]);
  const billKeys = useRef(new Map<string, string>());
  const u = load.data;
  const back = <button type="button" className="btn" onClick={() => open({})}>{translate('All units')}</button>;
  if (!u) {
    return (
      <div className="tk-desk">
        <div className="between"><h2 style={{ margin: 0 }}>{translate('Units')}</h2>{back}</div>
        {load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <div className="muted">…</div>}
      </div>
    );
  }
  const bill = async (stageId: string) => {
    if (!billKeys.current.has(stageId)) billKeys.current.set(stageId, newIdempotencyKey());
    setError(null);
    try {
      const invoiceId = await billStage(stageId, billKeys.current.get(stageId)!);
      go({ name: 'invoice', id: invoiceId });
    } catch (e) {
      billKeys.current.delete(stageId);
      setError(failureText(e));
      reload();
    }
  };
  const breaks = u.affordable && u.affordableQualifies === false && !!u.affordableReason;
  return (
    <div className="tk-desk" data-unit-detail={u.status}>
      <div className="between" style={{ gap: 12, flexWrap: 'wrap' }}>
        <h2 style={{ margin: 0 }}>{unitName(u)}</h2>
        <div className="row" style={{ gap: 8 }}>
          <button type="button" className="btn" onClick={() => open({ id: u.id, mode: 'edit' })}>{translate('Change')}</button>
          {back}
        </div>
      </div>
      <OfflineNotice what={translate('Units')} />
      {error && <div className="error" role="alert">{error}</div>}
      <div className="card tk-card">
        <div className="row" style={{ gap: 10, alignItems: 'center', marginBottom: 10, flexWrap: 'wrap' }}>
          <strong>{kindWord(u.kind)}{u.floor ? `, ${translateWith('floor {0}', u.floor)}` : ''}</strong>
          <StatusPill status={u.status} />
        </div>
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fit, minmax(150px, 1fr))', gap: 12 }}>
          <Figure label={translate('Agreed value')}>{formatMoney(u.agreementPaise)}</Figure>
          {u.carpetSqftX100 != null && <Figure label={translate('Carpet area (sq ft)')}>{areaText(u.carpetSqftX100)}</Figure>}
          {u.buyerName && <Figure label={translate('Buyer')}>{u.buyerName}</Figure>}
          {u.bookedOn && <Figure label={translate('Booked on')}>{dayText(u.bookedOn)}</Figure>}
          <Figure label={translate('Billed so far')}>{formatMoney(u.billedPaise ?? 0)}</Figure>
          <Figure label={translate('Still to bill')}>{formatMoney(u.toBillPaise ?? 0)}</Figure>
          {u.completionOn && <Figure label={translate('Completion certificate')}>{dayText(u.completionOn)}</Figure>}
          {u.possessionOn && <Figure label={translate('Handed over on')}>{dayText(u.possessionOn)}</Figure>}
        </div>
      </div>
      {breaks && (
        <div className="notice" role="note">
          {translateWith('This breaks the affordable-housing rule ({0}). Reason given: {1}. You are responsible; the CA is told.',
            (u.affordableProblems ?? []).join('; '), u.affordableReason)}
        </div>
      )}
      {u.tdsApplies && (
        <div className="notice" role="note" data-tds>
          {translate('The amount is Rs 50 lakh or more, so the buyer deducts TDS of 1% (section 194-IA) from every payment, GST not included, and gives Form 16B. Each stage bill says so. Check this with your CA.')}
        </div>
      )}
      {u.status === 'AVAILABLE' ? <BookForm u={u} busy={busy} act={act} /> : (
        <>
          <ScheduleTable u={u} busy={busy} onBill={(sid) => void bill(sid)} go={go} />
          {u.status === 'BOOKED' && <BookedActions key={tick} u={u} busy={busy} act={act} />}
        </>
      )}
    </div>
  );
}
