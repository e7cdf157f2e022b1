// One enrolment: its state and the actions that change it (first bill or renewal, plan change,
// freeze and resume, cancel), its details, the fee cards and its bills and payments.
import { useState, type ReactNode } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { isQueuedPlaceholder } from '../../cloud/keep/keep';
import { markText, translate, translateWith } from '../../i18n/translate';
import { istDay, formatMoney } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { TradeFieldGrid } from '../forms/TradeFieldGrid';
import { OfflineNotice } from '../desk/OfflineNotice';
import { addDays } from '../delivery/marks';
import { fieldsOfSection, renewalReminderText, validityText, type Enrolment, type FeePlan, type TradeFields } from './rules';
import { Card, RemindOnWhatsApp, StatusPill, errorText } from './parts';
import { ClassPicker } from './EnrolmentForm';
import { FeeCards } from './FeeCards';
import { AttendanceCard, PhotoBox, SessionsCard } from './MemberCards';
import type { DeskCtx } from './deskContext';

type Open = null | 'freeze' | 'plan' | 'cancel';
const KINDS: Readonly<Record<string, string>> = {
  REPEAT: markText('Repeat bill'), JOIN: markText('First bill'), INSTALMENT: markText('Fee instalment'), EXTRA: markText('Extra fee'),
};

export function EnrolmentPage({ id, ctx }: { id: string; ctx: DeskCtx }) {
  const { go, onSignedOut, words } = ctx;
  const [stamp, setStamp] = useState(0);
  const load = useLoad(() => tradeCalls.getEnrolment<Enrolment>(id), [id, stamp], onSignedOut);
  const [open, setOpen] = useState<Open>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [note, setNote] = useState<string | null>(null);
  const reload = () => setStamp((n) => n + 1);
  const run = async (work: () => Promise<unknown>, after?: (reply: unknown) => string | null) => {
    setBusy(true); setError(null); setNote(null);
    try { const r = await work(); setOpen(null); setNote(after ? after(r) : null); reload(); } catch (e) { setError(errorText(e)); } finally { setBusy(false); }
  };
  return (
    <Loaded load={load}>{(e) => {
      const cancelled = e.status === 'CANCELLED';
      const paused = e.status === 'PAUSED';
      const showBill = !cancelled && !paused && (e.bills.length === 0 || e.billingMode === 'pack');
      const renew = () => run(() => tradeCalls.renewEnrolment<{ validTill?: string | null }>(e.id, {}), (r) => (isQueuedPlaceholder(r)
        ? translate('Saved on this computer — the bill is made once you are back online.')
        : translateWith('Bill made as a draft: open it to check and issue. {0}', (r as { validTill?: string | null })?.validTill
          ? translateWith('Valid till {0}.', (r as { validTill: string }).validTill) : '').trim()));
      return (
        <div>
          <div className="between" style={{ gap: 12, flexWrap: 'wrap', marginBottom: 12 }}>
            <div style={{ minWidth: 0 }}>
              <h1 style={{ fontSize: 22, margin: 0 }}>{e.customerName ?? translate(words.one)}</h1>
              <div className="muted row" style={{ gap: 6, flexWrap: 'wrap', marginTop: 4, fontSize: 12.5 }}>
                <span>{[e.planName ?? '—', validityText(e)].join(' · ')}</span><span aria-hidden="true">·</span><StatusPill status={e.status} /></div>
            </div>
            <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
              <button type="button" className="btn" onClick={() => go({ name: 'memberships' })}>{translateWith('← All {0}', translate(words.list).toLowerCase())}</button>
              {showBill && <button type="button" className="btn primary" disabled={busy || e.billingNow} onClick={() => void renew()}>
                {translate(e.bills.length === 0 ? 'Make the first bill' : 'Renew (make the next bill)')}</button>}
              {!cancelled && e.billingMode === 'recurring' && <button type="button" className="btn" onClick={() => setOpen('plan')}>{translate('Change plan')}</button>}
              {!cancelled && !paused && e.status !== 'EXPIRED' && e.billingMode !== 'once' && <button type="button" className="btn" onClick={() => setOpen('freeze')}>{translate('Freeze')}</button>}
              {paused && !e.disconnectedOn && <button type="button" className="btn" disabled={busy} onClick={() => void run(() => tradeCalls.resumeEnrolment(e.id, {}))}>{translate('Resume')}</button>}
              {!cancelled && <RemindOnWhatsApp phone={e.reminderPhone ?? e.customerPhone} text={() => renewalReminderText(e, ctx.shopName)} />}
              {!cancelled && <button type="button" className="btn danger" onClick={() => setOpen('cancel')}>{translate('Cancel enrolment')}</button>}
            </div>
          </div>
          <OfflineNotice what={translate('Memberships')} />
          {error && <div className="error" role="alert" style={{ marginBottom: 10 }}>{error}</div>}
          {note && <div className="notice" role="status" style={{ marginBottom: 10 }}>{note}</div>}
          {paused && e.pausedOn && <div className="notice" style={{ marginBottom: 10 }}>
            {translateWith(e.billingMode === 'pack' ? 'Paused since {0}. On resume, the days paused are added to the end.' : 'Paused since {0}. No bills are made while paused.', e.pausedOn)}
            {e.pausedUntil ? translateWith(' Frozen until {0}: it starts again by itself that day.', e.pausedUntil) : ''}
            {e.pauseReason ? translateWith(' Reason: {0}', e.pauseReason) : ''}</div>}
          {e.status === 'EXPIRED' && e.billingMode === 'pack' && <div className="notice warning" style={{ marginBottom: 10 }}>
            {translate('This pack has ended: renew it. A pack that has run out cannot be frozen.')}</div>}
          {open === 'freeze' && <FreezeCard busy={busy} onClose={() => setOpen(null)}
            onFreeze={(until, reason) => void run(() => tradeCalls.pauseEnrolment(e.id, { ...(until ? { until } : {}), ...(reason ? { reason } : {}) }))} />}
          {e.pendingPlanId && e.pendingFrom && <div className="notice" style={{ marginBottom: 10 }}>
            {translateWith('Moves to {0} from {1}. Bills made before that stay on the old plan.', e.pendingPlanName ?? translate('another plan'), e.pendingFrom)}</div>}
          {open === 'plan' && <ChangePlanCard e={e} onClose={() => setOpen(null)} onDone={() => { setOpen(null); reload(); }} />}
          {open === 'cancel' && <CancelCard busy={busy} onClose={() => setOpen(null)} onCancel={(reason) => void run(() => tradeCalls.cancelEnrolment(e.id, { reason }))} />}
          <DetailsCard e={e} busy={busy} onSave={(tf) => run(() => tradeCalls.updateEnrolment(e.id, { tradeFields: tf }))}
            photo={e.section === 'gym' ? <PhotoBox e={e} shopName={ctx.shopName} onChanged={(line) => { setNote(line); reload(); }} onError={setError} /> : null} />
          <SessionsCard e={e} shopName={ctx.shopName} onChanged={(line) => { setNote(line); reload(); }} onError={setError} />
          {(e.section === 'gym' || e.section === 'coaching') && <AttendanceCard e={e} shopName={ctx.shopName} onChanged={(line) => { setNote(line); reload(); }} onError={setError} />}
          <FeeCards e={e} ctx={ctx} onChanged={(line) => { setNote(line); reload(); }} onError={setError} />
          <Card title={translate('Bills')}>
            {e.bills.length === 0 ? <div className="muted">{translate('No bill yet.')}</div> : (
              <div style={{ overflowX: 'auto' }}><table className="table">
                <thead><tr>{[markText('Bill'), markText('For'), markText('Total'), markText('Due'), markText('Status')].map((h) => <th key={h}>{translate(h)}</th>)}</tr></thead>
                <tbody>{e.bills.map((b) => (
                  <tr key={b.id} className="clickable" tabIndex={0} data-bill={b.id} onClick={() => go({ name: 'invoice', id: b.id })}
                    onKeyDown={(k) => { if (k.key === 'Enter') go({ name: 'invoice', id: b.id }); }}>
                    <td>{b.invoiceNumber ?? translate('Draft')}<div className="muted" style={{ fontSize: 11.5 }}>{b.invoiceDate ?? ''}</div></td>
                    <td>{b.periodFrom ? [b.periodFrom, b.periodTo].filter(Boolean).join(' – ') : KINDS[b.kind] ? translate(KINDS[b.kind]!) : '—'}</td>
                    <td>{formatMoney(b.totalPaise)}</td>
                    <td>{b.status === 'ISSUED' ? formatMoney(b.balanceDuePaise) : '—'}</td>
                    <td><StatusPill status={b.status} /></td>
                  </tr>
                ))}</tbody>
              </table></div>
            )}
          </Card>
          <Card title={translate('Payments on these bills')}>
            {e.payments.length === 0 ? <div className="muted">{translate('No payment yet.')}</div> : (
              <table className="table">
                <thead><tr>{[markText('Received'), markText('Mode'), markText('Amount')].map((h) => <th key={h}>{translate(h)}</th>)}</tr></thead>
                <tbody>{e.payments.map((p) => <tr key={p.id}><td>{istDay(p.receivedAt)}</td><td>{p.source}</td><td>{formatMoney(p.amountPaise)}</td></tr>)}</tbody>
              </table>
            )}
          </Card>
        </div>
      );
    }}</Loaded>
  );
}

function FreezeCard({ busy, onClose, onFreeze }: { busy: boolean; onClose: () => void; onFreeze: (until: string, reason: string) => void }) {
  const today = istDay();
  const [until, setUntil] = useState('');
  const [reason, setReason] = useState('');
  return (
    <Card title={translate('Freeze this member')}>
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end' }}>
        <label className="field">{translate('Frozen until (optional)')}<input type="date" min={addDays(today, 1)} value={until} onChange={(e) => setUntil(e.target.value)} /></label>
        <label className="field" style={{ flex: '1 1 240px' }}>{translate('Reason (optional)')}
          <input value={reason} maxLength={200} placeholder={translate('e.g. Knee surgery')} onChange={(e) => setReason(e.target.value)} /></label>
      </div>
      <p className="muted" style={{ fontSize: 12.5 }}>{translate(until ? 'It starts again by itself on that day; a pack gets the frozen days back.' : 'No day: it stays frozen until you press Resume.')}</p>
      <div className="row" style={{ gap: 8 }}>
        <button type="button" className="btn primary" disabled={busy || (!!until && until <= today)} onClick={() => onFreeze(until, reason.trim())}>{translate('Freeze')}</button>
        <button type="button" className="btn" onClick={() => { setUntil(''); setReason(''); onClose(); }}>{translate('Not now')}</button>
      </div>
    </Card>
  );
}

function ChangePlanCard({ e, onClose, onDone }: { e: Enrolment; onClose: () => void; onDone: () => void }) {
  const today = istDay();
  const plans = useLoad(() => tradeCalls.listFeePlans<{ items: FeePlan[] }>({ page: 1, limit: 100, section: e.section, activeOnly: true }), [e.section]);
  const [planId, setPlanId] = useState('');
  const [from, setFrom] = useState(today);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const options = (plans.data?.items ?? []).filter((p) => p.billingMode === 'recurring' && p.id !== e.feePlanId);
  const send = async (feePlanId: string) => {
    setBusy(true); setError(null);
    try { await tradeCalls.changeEnrolmentPlan(e.id, { feePlanId, effectiveOn: from }); onDone(); } catch (x) { setError(errorText(x)); } finally { setBusy(false); }
  };
  return (
    <Card title={translate('Change plan')}>
      <p className="muted" style={{ fontSize: 12.5 }}>{translateWith('Now on {0}. Bills made on or after the day you choose use the new plan; bills already made are not changed.', e.planName ?? '—')}</p>
      {error && <div className="error" role="alert">{error}</div>}
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end' }}>
        <label className="field">{translate('New plan')}
          <select value={planId} onChange={(x) => setPlanId(x.target.value)}>
            <option value="">{translate('— pick a plan —')}</option>
            {options.map((p) => <option key={p.id} value={p.id}>{[p.name, formatMoney(p.pricePaise)].join(' · ')}</option>)}
          </select></label>
        <label className="field">{translate('From')}<input type="date" min={today} value={from} onChange={(x) => x.target.value && setFrom(x.target.value)} /></label>
      </div>
      <div className="row" style={{ gap: 8, marginTop: 10, flexWrap: 'wrap' }}>
        <button type="button" className="btn primary" disabled={busy || !planId || from < today} onClick={() => void send(planId)}>{translate('Change the plan')}</button>
        {e.pendingPlanId && <button type="button" className="btn" disabled={busy} onClick={() => void send(e.feePlanId)}>{translate('Take back the waiting change')}</button>}
        <button type="button" className="btn" onClick={onClose}>{translate('Not now')}</button>
      </div>
    </Card>
  );
}

function CancelCard({ busy, onClose, onCancel }: { busy: boolean; onClose: () => void; onCancel: (reason: string) => void }) {
  const [reason, setReason] = useState('');
  return (
    <Card title={translate('Cancel enrolment')}>
      <label className="field">{translate('Why is it cancelled?')} *
        <input value={reason} maxLength={300} placeholder={translate('e.g. Moved to another city')} onChange={(e) => setReason(e.target.value)} /></label>
      <p className="muted" style={{ fontSize: 12.5 }}>{translate('Bills already made stay as they are; no new bills are made.')}</p>
      <div className="row" style={{ gap: 8 }}>
        <button type="button" className="btn danger" disabled={busy || !reason.trim()} onClick={() => onCancel(reason.trim())}>{translate('Yes, cancel it')}</button>
        <button type="button" className="btn" onClick={onClose}>{translate('Not now')}</button>
      </div>
    </Card>
  );
}

function DetailsCard({ e, busy, onSave, photo }: { e: Enrolment; busy: boolean; onSave: (tf: TradeFields) => Promise<void>; photo: ReactNode }) {
  const [editing, setEditing] = useState(false);
  const [fields, setFields] = useState<TradeFields>(e.tradeFields);
  const pickKey = e.section === 'subscription' ? 'area' : 'classBatch';
  const [pick, setPick] = useState(e.tradeFields?.[pickKey] ?? '');
  const all = fieldsOfSection(e.section);
  const editable = all.filter((f) => f.key !== 'classBatch' && f.key !== 'area' && f.key !== 'packageName'
    && (f.key !== 'familyMembers' || (e.plan?.seats ?? 1) > 1 || !!e.tradeFields?.familyMembers));
  const save = async () => {
    const tf: Record<string, string> = { ...(fields ?? {}) };
    delete tf.classBatch; delete tf.area;
    if (pick && e.section !== 'gym') tf[pickKey] = pick;
    await onSave(Object.keys(tf).length ? tf : null);
    setEditing(false);
  };
  const cancelled = e.status === 'CANCELLED';
  return (
    <Card title={translate('Details')} aside={!cancelled && !editing ? <button type="button" className="btn" onClick={() => { setFields(e.tradeFields); setEditing(true); }}>{translate('Edit details')}</button> : null}>
      {editing ? (<>
        <TradeFieldGrid fields={editable} value={fields} onChange={(v) => setFields(v as TradeFields)} idPrefix="enr-edit" />
        {e.section === 'subscription' && <ClassPicker area value={pick} onChange={setPick} />}
        {e.section === 'coaching' && <ClassPicker area={false} value={pick} onChange={setPick} />}
        <div className="row" style={{ gap: 8, marginTop: 10 }}>
          <button type="button" className="btn primary" disabled={busy} onClick={() => void save()}>{translate('Save details')}</button>
          <button type="button" className="btn" onClick={() => setEditing(false)}>{translate('Cancel')}</button>
        </div>
      </>) : (<>
        {photo}
        <dl style={{ display: 'grid', gridTemplateColumns: 'minmax(140px, max-content) 1fr', gap: '4px 14px', margin: 0 }}>
          <dt className="muted">{translate('Who pays (customer)')}</dt><dd style={{ margin: 0 }}>{[e.customerName ?? '—', e.customerPhone].filter(Boolean).join(' · ')}</dd>
          <dt className="muted">{translate('Plan')}</dt><dd style={{ margin: 0 }}>{e.planName ?? '—'}</dd>
          <dt className="muted">{translate('Started')}</dt><dd style={{ margin: 0 }}>{e.startOn}</dd>
          {all.filter((f) => f.key !== 'packageName').map((f) => <div key={f.key} style={{ display: 'contents' }}>
            <dt className="muted">{translate(f.label[0])}</dt><dd style={{ margin: 0 }}>{e.tradeFields?.[f.key] || '—'}</dd></div>)}
          {e.cancelReason && <><dt className="muted">{translate('Cancelled because')}</dt><dd style={{ margin: 0 }}>{e.cancelReason}</dd></>}
        </dl>
      </>)}
    </Card>
  );
}
