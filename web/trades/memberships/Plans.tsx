// The plans tab: the fee plans enrolments are made on, and the classes or areas students and
// subscribers are put in.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { listServiceItems } from '../../cloud/endpoints/products';
import { billingPrefs, refreshBillingPrefs } from '../../billing/settings';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { CYCLES, SECTION_NAMES, checkPlan, cycleLabel, emptyPlanForm, planBody, planFormOf, type FeePlan, type PlanForm } from './rules';
import { Card, errorText } from './parts';
import type { DeskCtx } from './deskContext';

interface Service { id: string; name: string; sacCode?: string | null }

export function PlansTab({ ctx }: { ctx: DeskCtx }) {
  const { sections, words, onSignedOut } = ctx;
  const [stamp, setStamp] = useState(0);
  const [form, setForm] = useState<{ id: string | null; f: PlanForm } | null>(null);
  const plans = useLoad(() => tradeCalls.listFeePlans<{ items: FeePlan[] }>({ page: 1, limit: 100 }), [stamp], onSignedOut);
  return (
    <div>
      {sections.includes('coaching') && <ClassesCard area={false} />}
      {sections.includes('subscription') && <ClassesCard area />}
      {!form && <button type="button" className="btn primary" style={{ marginBottom: 12 }} onClick={() => setForm({ id: null, f: emptyPlanForm(sections[0]!) })}>{translate(words.newPlan)}</button>}
      {form && <PlanFormCard key={form.id ?? 'new'} ctx={ctx} id={form.id} start={form.f} onClose={() => setForm(null)} onSaved={() => { setForm(null); setStamp((n) => n + 1); }} />}
      <Loaded load={plans}>{(r) => {
        const rows = (r.items ?? []).filter((p) => sections.includes(p.section));
        if (!rows.length) return form ? null : <div className="muted">{translate('No plan yet.')}</div>;
        return (
          <div style={{ overflowX: 'auto' }}><table className="table">
            <thead><tr>{[markText('Plan'), markText('How often'), markText('Fee'), markText('Enrolled'), ''].map((h) => <th key={h}>{h ? translate(h) : ''}</th>)}</tr></thead>
            <tbody>{rows.map((p) => (
              <tr key={p.id} data-plan={p.id}>
                <td>{p.name}<div className="muted" style={{ fontSize: 11.5 }}>{[p.isActive ? translate(SECTION_NAMES[p.section]) : translate('Switched off'),
                  p.seats > 1 ? translateWith('{0} people', p.seats) : null,
                  p.sessions ? translateWith(p.sessions === 1 ? '{0} session' : '{0} sessions', p.sessions) : null].filter(Boolean).join(' · ')}</div></td>
                <td>{p.durationDays ? translateWith('{0} days', p.durationDays) : cycleLabel(p.cycle)}</td>
                <td>{formatMoney(p.pricePaise)}</td>
                <td>{p.enrolled ?? '—'}</td>
                <td><button type="button" className="btn" onClick={() => setForm({ id: p.id, f: planFormOf(p) })}>{translate('Edit')}</button></td>
              </tr>
            ))}</tbody>
          </table></div>
        );
      }}</Loaded>
    </div>
  );
}

function PlanFormCard({ ctx, id, start, onClose, onSaved }: { ctx: DeskCtx; id: string | null; start: PlanForm; onClose: () => void; onSaved: () => void }) {
  const [f, setF] = useState(start);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const services = useLoad(() => listServiceItems({ page: 1 }), []);
  const list = ((services.data?.items ?? []) as unknown as Service[]);
  const check = checkPlan(f);
  const set = <K extends keyof PlanForm>(k: K, v: PlanForm[K]) => setF((o) => ({ ...o, [k]: v }));
  // The shop's preference as the cloud has it now: the bill prices the fee by it.
  const prefs = useLoad(() => refreshBillingPrefs(), []);
  const inclusive = (prefs.data ?? billingPrefs()).priceIncludesTaxDefault;
  const save = async () => {
    if (!check.ok || busy) return;
    setBusy(true); setError(null);
    try {
      if (id) await tradeCalls.updateFeePlan(id, planBody(f)); else await tradeCalls.createFeePlan(planBody(f));
      onSaved();
    } catch (e) { setError(errorText(e)); setBusy(false); }
  };
  const bad = (k: keyof PlanForm) => !!check.bad[k];
  const coachingOnce = f.section === 'coaching' && f.cycle === 'ONE_TIME';
  return (
    <Card title={translate(id ? 'Edit' : ctx.words.newPlan)}>
      {error && <div className="error" role="alert" style={{ marginBottom: 8 }}>{error}</div>}
      <div style={{ display: 'grid', gap: 12, gridTemplateColumns: 'repeat(auto-fit, minmax(220px, 1fr))' }}>
        <label className="field">{translate('Plan name')} *<input value={f.name} maxLength={120} aria-invalid={bad('name')} placeholder={translate('e.g. Monthly pack')} onChange={(e) => set('name', e.target.value)} /></label>
        {ctx.sections.length > 1 && <label className="field">{translate('For')}<select value={f.section} onChange={(e) => set('section', e.target.value as PlanForm['section'])}>
          {ctx.sections.map((s) => <option key={s} value={s}>{translate(SECTION_NAMES[s])}</option>)}</select></label>}
        <label className="field">{translate('Service it bills')} *<select value={f.serviceItemId} aria-invalid={bad('serviceItemId')} onChange={(e) => set('serviceItemId', e.target.value)}>
          <option value="">{translate('— pick a service —')}</option>
          {list.map((s) => <option key={s.id} value={s.id}>{s.name}{s.sacCode ? ` · SAC ${s.sacCode}` : ''}</option>)}</select>
          <span className="muted" style={{ fontSize: 11.5 }}>{translate('Its SAC code decides the GST: add the service under Services first. Ask your CA for the SAC code.')}</span></label>
        <label className="field">{translate('Fee (₹)')} *<input inputMode="decimal" value={f.fee} placeholder="1500" aria-invalid={bad('fee')} onChange={(e) => set('fee', e.target.value)} />
          <span className="muted" style={{ fontSize: 11.5 }}>{translate(inclusive ? 'What the customer pays, GST included - the bill works the GST out of it.' : 'Before GST — the bill adds the GST of the service.')}</span></label>
        <label className="field">{translate('How often')}<select value={f.cycle} onChange={(e) => set('cycle', e.target.value)}>
          {CYCLES.map((c) => <option key={c.value} value={c.value}>{translate(c.label)}</option>)}</select></label>
        <label className="field">{translate('Valid for (days) — a pack')}<input inputMode="numeric" value={f.days} placeholder="30" aria-invalid={bad('days')} onChange={(e) => set('days', e.target.value)} />
          <span className="muted" style={{ fontSize: 11.5 }}>{translate(f.days.trim() ? 'A pack: paid up front, renewed by hand when it ends.' : f.cycle === 'ONE_TIME' ? 'One fee, billed once.' : 'Empty = a bill is made every period for you to issue.')}</span></label>
        <label className="field">{translate('Joining / admission fee — service')}<select value={f.joiningServiceItemId} onChange={(e) => set('joiningServiceItemId', e.target.value)}>
          <option value="">{translate('— none —')}</option>
          {list.map((s) => <option key={s.id} value={s.id}>{s.name}</option>)}</select></label>
        {f.joiningServiceItemId && <label className="field">{translate('Joining fee (₹)')}<input inputMode="decimal" value={f.joiningFee} placeholder="500" aria-invalid={bad('joiningFee')} onChange={(e) => set('joiningFee', e.target.value)} /></label>}
        {f.section === 'gym' && <>
          <label className="field">{translate('People covered by one fee')}<select value={f.seats} onChange={(e) => set('seats', Number(e.target.value))}>
            {[1, 2, 3, 4, 5, 6].map((n) => <option key={n} value={n}>{n === 1 ? translate('1 — one person') : n === 2 ? translate('2 — couple plan') : translateWith('{0} — family plan', n)}</option>)}</select></label>
          <label className="field">{translate('Sessions included (personal training)')}<input inputMode="numeric" value={f.sessions} placeholder="10" aria-invalid={bad('sessions')} onChange={(e) => set('sessions', e.target.value)} />
            <span className="muted" style={{ fontSize: 11.5 }}>{translate(bad('sessions') ? 'Sessions go with a pack (give it days) or a one-time fee, as a whole number.' : 'Empty = no session count. The desk ticks each session off on the member.')}</span></label>
        </>}
        {f.section === 'coaching' && <label className="field">{translate('Sibling discount % (second child onwards)')}<input inputMode="decimal" value={f.sibling} placeholder="10" aria-invalid={bad('sibling')} onChange={(e) => set('sibling', e.target.value)} />
          <span className="muted" style={{ fontSize: 11.5 }}>{translate('Empty = none. It applies to a student whose parent already has another student; you can change it on the student.')}</span></label>}
        {coachingOnce && <>
          <label className="field">{translate('Term starts (optional)')}<input type="date" value={f.termFrom} onChange={(e) => set('termFrom', e.target.value)} /></label>
          <label className="field">{translate('Term ends')}<input type="date" value={f.termTill} min={f.termFrom || undefined} aria-invalid={bad('termTill')} onChange={(e) => set('termTill', e.target.value)} />
            <span className="muted" style={{ fontSize: 11.5 }}>{translate('A term plan: every student ends with the term, whenever they join in it. Make one plan for each term.')}</span></label>
        </>}
        {f.section === 'subscription' && <label className="field">{translate('Reconnection fee (₹)')}<input inputMode="decimal" value={f.reconnectFee} placeholder="300" aria-invalid={bad('reconnectFee')} onChange={(e) => set('reconnectFee', e.target.value)} />
          <span className="muted" style={{ fontSize: 11.5 }}>{translate('Billed on the joining service when a disconnected subscriber is put back. Empty = no fee.')}</span></label>}
      </div>
      <label className="row" style={{ gap: 8, marginTop: 10 }}><input type="checkbox" role="switch" checked={f.isActive} onChange={(e) => set('isActive', e.target.checked)} />{translate('Takes new enrolments')}</label>
      <div className="row" style={{ gap: 8, marginTop: 10 }}>
        <button type="button" className="btn primary" disabled={!check.ok || busy} onClick={() => void save()}>{translate(busy ? 'Saving…' : 'Save plan')}</button>
        <button type="button" className="btn" onClick={onClose}>{translate('Cancel')}</button>
      </div>
    </Card>
  );
}

interface ClassRow { id: string; name: string; isActive: boolean; students: number }

function ClassesCard({ area }: { area: boolean }) {
  const [stamp, setStamp] = useState(0);
  const [name, setName] = useState('');
  const [error, setError] = useState<string | null>(null);
  const load = useLoad(() => tradeCalls.listEnrolmentClasses<{ items: ClassRow[] }>(area ? { section: 'subscription' } : {}), [area, stamp]);
  const act = async (work: () => Promise<unknown>) => {
    setError(null);
    try { await work(); setStamp((n) => n + 1); } catch (e) { setError(errorText(e)); }
  };
  return (
    <Card title={translate(area ? 'Areas / routes' : 'Classes / batches')}>
      <p className="muted" style={{ fontSize: 12.5 }}>{translate(area ? 'A subscriber is put in one of these. Add each area once, so a spelling slip cannot split it in two.'
        : 'A student is put in one of these. Add each class once; switch one off when it ends.')}</p>
      {error && <div className="error" role="alert">{error}</div>}
      <div className="row" style={{ gap: 8, flexWrap: 'wrap', marginBottom: 8 }}>
        <input value={name} maxLength={area ? 60 : 40} aria-label={translate(area ? 'Area / route' : 'Class / batch')} placeholder={translate(area ? 'e.g. Ward 4' : 'e.g. Std 12 Sci - Batch B')}
          style={{ flex: '1 1 220px' }} onChange={(e) => setName(e.target.value)} />
        <button type="button" className="btn" disabled={!name.trim()} onClick={() => void act(async () => {
          await tradeCalls.createEnrolmentClass(area ? { name: name.trim(), section: 'subscription' } : { name: name.trim() }); setName('');
        })}>{translate(area ? 'Add area' : 'Add class')}</button>
      </div>
      <Loaded load={load}>{(r) => (r.items.length === 0 ? <div className="muted">{translate(area ? 'No area yet.' : 'No class yet.')}</div> : (
        <table className="table"><tbody>{r.items.map((k) => (
          <tr key={k.id}>
            <td>{k.name}{!k.isActive && <div className="muted" style={{ fontSize: 11.5 }}>{translate('Switched off')}</div>}</td>
            <td>{area ? translateWith(k.students === 1 ? '{0} subscriber' : '{0} subscribers', k.students) : translateWith(k.students === 1 ? '{0} student' : '{0} students', k.students)}</td>
            <td><button type="button" className="btn" onClick={() => void act(() => tradeCalls.updateEnrolmentClass(k.id, { isActive: !k.isActive }))}>{translate(k.isActive ? 'Switch off' : 'Switch on')}</button></td>
          </tr>
        ))}</tbody></table>
      ))}</Loaded>
    </Card>
  );
}
