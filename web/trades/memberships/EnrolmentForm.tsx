// The enrolment form: who pays, the plan, the start day, the instalments of a fee paid in parts and
// the section's fields. Saving enrols and makes the first bill as a draft.
import { useEffect, useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { isQueuedPlaceholder } from '../../cloud/keep/keep';
import { ApiError } from '../../cloud/api';
import { markText, translate, translateWith } from '../../i18n/translate';
import { istDay, formatMoney } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { DocPartyPicker, type DocParty } from '../../billing/editor/DocPartyPicker';
import { TradeFieldGrid } from '../forms/TradeFieldGrid';
import { OfflineNotice } from '../desk/OfflineNotice';
import { cycleLabel, formFields, type FeePlan, type MemberSection, type TradeFields } from './rules';
import { Card, errorText } from './parts';
import type { DeskCtx } from './deskContext';

export interface PlannedRow { seq: number; dueOn: string; amountPaise: number }

export function planOptionText(p: FeePlan): string {
  return [p.name, formatMoney(p.pricePaise), p.durationDays ? translateWith('{0} days', p.durationDays) : cycleLabel(p.cycle)].join(' · ');
}

/** Whether a plan's fee may be paid in instalments here: a plan not billed every period. */
export const takesInstalments = (p: FeePlan | null | undefined) => !!p && p.billingMode !== 'recurring' && (p.section === 'coaching' || p.section === 'gym');

export function EnrolmentForm({ ctx }: { ctx: DeskCtx }) {
  const { go, onSignedOut, words, sections } = ctx;
  const plans = useLoad(() => tradeCalls.listFeePlans<{ items: FeePlan[] }>({ page: 1, limit: 100, activeOnly: true }), [], onSignedOut);
  const [payer, setPayer] = useState<DocParty | null>(null);
  const [planId, setPlanId] = useState('');
  const [startOn, setStartOn] = useState(() => istDay());
  const [fields, setFields] = useState<TradeFields>(null);
  const [klass, setKlass] = useState('');
  const [notes, setNotes] = useState('');
  const [rows, setRows] = useState<PlannedRow[] | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const list = (plans.data?.items ?? []).filter((p) => p.isActive && sections.includes(p.section));
  const plan = list.find((p) => p.id === planId) ?? null;
  const section: MemberSection | null = plan?.section ?? null;
  const term = plan?.termFrom && plan?.termTill ? plan : null;
  const save = async (confirmDuplicate = false) => {
    if (!payer || !plan || busy) return;
    setBusy(true); setError(null);
    const tf: Record<string, string> = { ...(fields ?? {}) };
    if (klass) tf[section === 'subscription' ? 'area' : 'classBatch'] = klass;
    const body: Record<string, unknown> = { contactId: payer.id, feePlanId: plan.id, startOn, tradeFields: Object.keys(tf).length ? tf : null };
    if (notes.trim()) body.notes = notes.trim();
    if (confirmDuplicate) body.confirmDuplicate = true;
    if (rows) body.instalments = rows.map((r) => ({ dueOn: r.dueOn, amountPaise: r.amountPaise }));
    try {
      const made = await tradeCalls.createEnrolment<{ id: string }>(body);
      if (isQueuedPlaceholder(made)) go({ name: 'memberships' });
      else go({ name: 'memberships', id: made.id });
    } catch (e) {
      setBusy(false);
      const code = e instanceof ApiError ? (e.details as { code?: string } | undefined)?.code : undefined;
      if (code === 'ALREADY_ENROLLED' && !confirmDuplicate) {
        if (window.confirm(`${errorText(e)}\n\n${translate('Enrol again anyway?')}`)) void save(true);
        return;
      }
      setError(errorText(e));
    }
  };
  const title = translate(words.enrol).replace(/^\+\s*/, '');
  return (
    <div style={{ maxWidth: 860 }}>
      <div className="between" style={{ marginBottom: 12, gap: 8 }}>
        <h1 style={{ fontSize: 22, margin: 0 }}>{title}</h1>
        <button type="button" className="btn" onClick={() => go({ name: 'memberships' })}>{translate('Cancel')}</button>
      </div>
      <OfflineNotice what={translate('Memberships')} />
      <Card>
        {error && <div className="error" role="alert" style={{ marginBottom: 10 }}>{error}</div>}
        <div style={{ display: 'grid', gap: 12, gridTemplateColumns: 'repeat(auto-fit, minmax(240px, 1fr))' }}>
          <DocPartyPicker value={payer} onChange={(p) => setPayer(p)} label={translate('Who pays (customer)')} inputId="member-payer" />
          <label className="field">{translate('Plan')} *
            {list.length === 0 && !plans.loading ? <span>{translate('No plan yet.')}{' '}
              <button type="button" className="btn link" onClick={() => go({ name: 'memberships', tab: 'plans' })}>{translate(words.newPlan)}</button></span>
              : <select name="plan" value={planId} onChange={(e) => { setPlanId(e.target.value); setFields(null); setRows(null); setKlass(''); }}>
                <option value="">{translate('— pick a plan —')}</option>
                {list.map((p) => <option key={p.id} value={p.id}>{planOptionText(p)}</option>)}
              </select>}
          </label>
          <label className="field">{translate('Starts on')}
            <input type="date" value={startOn} onChange={(e) => e.target.value && setStartOn(e.target.value)} /></label>
        </div>
        {plan && <PlanNotes plan={plan} />}
        {term && <p className="muted" style={{ fontSize: 12.5 }}>{translateWith('A term plan: every student ends on {0}. The start day must be inside the term ({1} to {0}).', term.termTill!, term.termFrom!)}</p>}
        {plan && takesInstalments(plan) && <InstalmentPlanner planId={plan.id} startOn={startOn} onRows={setRows} />}
        {section === 'gym' && <p className="muted" style={{ fontSize: 12.5 }}>{translate('Leave Member no. empty: the next number (GYM-0001, GYM-0002…) is given automatically.')}</p>}
        {plan && (plan.seats ?? 1) > 1 && <p className="muted" style={{ fontSize: 12.5 }}>{translateWith('A plan for {0} people: write the names of the others in "Others on this plan".', plan.seats)}</p>}
        {section && (
          <div onKeyDown={(e) => { if (e.key === 'Enter' && (e.target as HTMLElement).tagName === 'INPUT') e.preventDefault(); }}>
            <TradeFieldGrid fields={formFields(section, plan?.seats ?? 1, fields)} value={fields} onChange={(v) => setFields(v as TradeFields)} idPrefix="enr" />
          </div>
        )}
        {section === 'coaching' && <ClassPicker area={false} value={klass} onChange={setKlass} />}
        {section === 'subscription' && <ClassPicker area value={klass} onChange={setKlass} />}
        {plan?.sessions ? <p className="muted" style={{ fontSize: 12.5 }}>{translateWith(plan.sessions === 1 ? 'This pack includes {0} session. The desk ticks each one off.'
          : 'This pack includes {0} sessions. The desk ticks each one off.', plan.sessions)}</p> : null}
        <label className="field" style={{ marginTop: 10 }}>{translate('Notes')}
          <input value={notes} maxLength={300} onChange={(e) => setNotes(e.target.value)} /></label>
        <div className="row" style={{ gap: 8, marginTop: 12 }}>
          <button type="button" className="btn primary" disabled={!payer || !plan || busy} onClick={() => void save()}>
            {translate(busy ? 'Saving…' : 'Enrol and make the first bill')}</button>
          <button type="button" className="btn" onClick={() => go({ name: 'memberships' })}>{translate('Cancel')}</button>
        </div>
      </Card>
    </div>
  );
}

function PlanNotes({ plan }: { plan: FeePlan }) {
  let line = plan.billingMode === 'pack' ? translateWith('A {0}-day pack: the first bill is made now; renew it when it ends.', plan.durationDays ?? 0)
    : plan.billingMode === 'recurring' ? translateWith('Billed {0}: the first bill is made now, then one each period for you to issue.', cycleLabel(plan.cycle).toLowerCase())
      : translate('One fee: one bill is made now.');
  if (plan.joiningServiceItemId && plan.joiningFeePaise !== null) line += translateWith(' The joining fee ({0}) is on the first bill.', formatMoney(plan.joiningFeePaise));
  return <p className="muted" style={{ fontSize: 12.5 }}>{line}</p>;
}

const COUNTS = [2, 3, 4, 5, 6, 8, 10, 12];
const GAPS = [1, 2, 3, 6];

/** Sends the planned rows up while the switch is on and the preview came back; else none. */
function InstalmentPlanner({ planId, startOn, onRows }: { planId: string; startOn: string; onRows: (rows: PlannedRow[] | null) => void }) {
  const [on, setOn] = useState(false);
  const [count, setCount] = useState(3);
  const [gap, setGap] = useState(1);
  const [rows, setRows] = useState<PlannedRow[] | null>(null);
  const [total, setTotal] = useState(0);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    if (!on) { setRows(null); onRows(null); return; }
    let live = true;
    setError(null);
    tradeCalls.getFeePlanInstalmentsPreview<{ items: PlannedRow[]; totalPaise: number }>(planId, { count, gapMonths: gap, startOn })
      .then((r) => { if (live) { setRows(r.items); setTotal(r.totalPaise); onRows(r.items); } })
      .catch((e: unknown) => { if (live) { setRows(null); onRows(null); setError(errorText(e)); } });
    return () => { live = false; };
  }, [on, count, gap, startOn, planId, onRows]);
  const move = (i: number, day: string) => {
    if (!rows || !day) return;
    const next = rows.map((r, j) => (j === i ? { ...r, dueOn: day } : r));
    setRows(next); onRows(next);
  };
  return (
    <div style={{ margin: '10px 0' }}>
      <label className="row" style={{ gap: 8 }}><input type="checkbox" role="switch" checked={on} onChange={(e) => setOn(e.target.checked)} />{translate('Pay the fee in instalments')}</label>
      {on && <>
        <div className="row" style={{ gap: 10, flexWrap: 'wrap', marginTop: 8 }}>
          <label className="field">{translate('How many instalments')}
            <select value={count} onChange={(e) => setCount(Number(e.target.value))}>{COUNTS.map((n) => <option key={n} value={n}>{n}</option>)}</select></label>
          <label className="field">{translate('Gap between them')}
            <select value={gap} onChange={(e) => setGap(Number(e.target.value))}>
              {GAPS.map((n) => <option key={n} value={n}>{n === 1 ? translate('1 month') : translateWith('{0} months', n)}</option>)}</select></label>
        </div>
        {error && <div className="error" role="alert">{error}</div>}
        {rows && <table className="table" style={{ marginTop: 8, maxWidth: 520 }}>
          <thead><tr><th>#</th><th>{translate('Due on')}</th><th style={{ textAlign: 'right' }}>{translate('Amount')}</th></tr></thead>
          <tbody>{rows.map((r, i) => (
            <tr key={r.seq}><td>{r.seq}</td>
              <td>{i === 0 ? r.dueOn : <input type="date" aria-label={translateWith('Due on {0}', r.seq)} value={r.dueOn} min={rows[i - 1]!.dueOn} onChange={(e) => move(i, e.target.value)} />}</td>
              <td style={{ textAlign: 'right' }}>{formatMoney(r.amountPaise)}</td></tr>
          ))}</tbody>
          <tfoot><tr><td colSpan={2}>{translate('Fee in all')}</td><td style={{ textAlign: 'right' }}>{formatMoney(total)}</td></tr></tfoot>
        </table>}
        <p className="muted" style={{ fontSize: 12.5 }}>{translate('The first instalment is billed now, on the day of joining. Each later one is made into a draft bill when you press it.')}</p>
      </>}
    </div>
  );
}

const CLASS_WORDS = {
  klass: { label: markText('Class / batch'), pick: markText('— pick a class —'), fresh: markText('New class / batch'), add: markText('Add class'), max: 40 },
  area: { label: markText('Area / route'), pick: markText('— pick an area —'), fresh: markText('New area / route'), add: markText('Add area'), max: 60 },
};

export function ClassPicker({ area, value, onChange }: { area: boolean; value: string; onChange: (v: string) => void }) {
  const w = area ? CLASS_WORDS.area : CLASS_WORDS.klass;
  const [stamp, setStamp] = useState(0);
  const load = useLoad(() => tradeCalls.listEnrolmentClasses<{ items: { id: string; name: string }[] }>(area ? { activeOnly: true, section: 'subscription' } : { activeOnly: true }), [area, stamp]);
  const [typed, setTyped] = useState('');
  const [error, setError] = useState<string | null>(null);
  const names = (load.data?.items ?? []).map((k) => k.name);
  const shown = value && !names.includes(value) ? [value, ...names] : names;
  const add = async () => {
    const name = typed.trim();
    if (!name) return;
    setError(null);
    try {
      const made = await tradeCalls.createEnrolmentClass<{ name: string }>(area ? { name, section: 'subscription' } : { name });
      onChange(made?.name ?? name); setTyped(''); setStamp((n) => n + 1);
    } catch (e) { setError(errorText(e)); }
  };
  return (
    <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end', marginTop: 10 }}>
      <label className="field">{translate(w.label)}
        <select value={value} onChange={(e) => onChange(e.target.value)}>
          <option value="">{translate(w.pick)}</option>
          {shown.map((n) => <option key={n} value={n}>{n}</option>)}
        </select></label>
      <label className="field">{translate(w.fresh)}<input value={typed} maxLength={w.max} onChange={(e) => setTyped(e.target.value)} /></label>
      <button type="button" className="btn" disabled={!typed.trim()} onClick={() => void add()}>{translate(w.add)}</button>
      {error && <div className="error" role="alert">{error}</div>}
    </div>
  );
}
