// A new RA bill, or a change to the latest one: quantities to date per BOQ line, the advance to
// recover and the damages; the cloud's preview shows how it will be billed while the user types.
import { useEffect, useRef, useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { isQueuedPlaceholder } from '../../cloud/keep/keep';
import { plural, translate, translateWith } from '../../i18n/translate';
import { istDay, toBps, toPaise } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { OfflineNotice } from '../desk/OfflineNotice';
import { escalationPayload, parseMillis, qtyToDateProblem, rupeesForForm, unitWord, type EscalationFormula, type EscalationTyped } from './rules';
import { readBook } from './MeasurementBook';
import { RaFiguresRows } from './RaFiguresRows';
import { Head, RA_BILLS, Section, errorText, money, type ContractProject, type DeskProps, type RaFigures } from './parts';

export interface RaLine { boqLineId: string; lineNo: number; description: string; unit: string; ratePaise: number; cumulativeQty: string; previousQty: string; thisQty: string }
export interface RaBill {
  id: string; ra: string; number: number; projectId: string; project?: { name: string; code?: string }; clientName?: string; measuredOn: string;
  certifiedOn?: string | null; status: string; cancelReason?: string | null; lines: RaLine[]; editable?: boolean; cancellable?: boolean;
  lockedBecause?: string | null; invoice?: { id: string; status: string; invoiceNumber?: string | null; balanceDuePaise?: number | null } | null;
  figures?: RaFigures | null; draft?: { figures?: RaFigures | null; totals?: { totalTaxPaise?: number }; problems?: string[]; retentionBps?: number } | null;
  retentionBps?: number; advanceRecoveredPaise?: number; liquidatedDamagesPaise?: number; isFinal?: boolean; notes?: string | null;
  lateInvoiceWarning?: number; advanceBlockedBecause?: string | null; advanceAppliedPaise?: number;
  escalation?: RaEscalation | null;
}
export interface RaEscalation {
  kind?: string; billed: boolean; paise: number;
  rows: { name: string; currentIndex?: string; qty?: string; currentRatePaise?: number; paise: number }[];
}
interface Preview {
  lines: { boqLineId: string; previousQty: string; thisQty: string }[]; problems: string[];
  warnings: { code: string; line?: number; measuredQty?: string; signedQty?: string; overPaise?: number }[];
  figures: RaFigures; totals?: { totalTaxPaise?: number }; retentionBps?: number; advanceLeftPaise?: number; suggestedAdvancePaise?: number | null;
  escalation?: RaEscalation | null;
}

// What a stored bill asked, back into the fields: an index, or a quantity and a rate.
function typedFrom(e: RaEscalation | null | undefined): Record<string, EscalationTyped> {
  return Object.fromEntries((e?.rows ?? []).map((r) => [r.name, {
    index: r.currentIndex ?? '', qty: r.qty ?? '', rate: typeof r.currentRatePaise === 'number' ? rupeesForForm(r.currentRatePaise) : '',
  }]));
}

export function RaBillEditor({ projectId, raId, go, onSignedOut }: DeskProps & { projectId: string; raId?: string }) {
  const load = useLoad(async () => {
    const ra = raId ? (await tradeCalls.getContractRaBill(raId)) as RaBill : null;
    const project = (await tradeCalls.getContractProject(projectId)) as ContractProject;
    return { project, ra };
  }, [projectId, raId], onSignedOut);
  return (
    <div className="projects-desk">
      <OfflineNotice what={translate(RA_BILLS)} />
      <Loaded load={load}>{({ project, ra }) => (ra && !ra.editable
        ? <div className="notice">{translate('Only the latest RA bill with no bill yet can be changed.')}</div>
        : <EditorBody project={project} ra={ra} go={go} />)}</Loaded>
    </div>
  );
}

function EditorBody({ project, ra, go }: { project: ContractProject & { escalationFormula?: EscalationFormula | null }; ra: RaBill | null; go: DeskProps['go'] }) {
  const lines = project.boq.filter((l) => l.isActive !== false);
  const abstract = new Map((project.abstract ?? []).map((a) => [a.boqLineId, a]));
  const billedOf = (id: string) => abstract.get(id)?.billedToDate ?? '0';
  const [day, setDay] = useState(ra?.measuredOn ?? istDay());
  const [certified, setCertified] = useState(ra?.certifiedOn ?? '');
  const [qty, setQty] = useState<Record<string, string>>(() => Object.fromEntries((ra?.lines ?? []).map((l) => [l.boqLineId, l.cumulativeQty])));
  const [advance, setAdvance] = useState(ra?.advanceRecoveredPaise ? rupeesForForm(ra.advanceRecoveredPaise) : '');
  const [percent, setPercent] = useState('');
  const [damages, setDamages] = useState(ra?.liquidatedDamagesPaise ? rupeesForForm(ra.liquidatedDamagesPaise) : '');
  const [final, setFinal] = useState(!!ra?.isFinal);
  const [notes, setNotes] = useState(ra?.notes ?? '');
  const formula = project.escalationFormula ?? null;
  const [esc, setEsc] = useState<Record<string, EscalationTyped>>(() => typedFrom(ra?.escalation));
  const setPart = (name: string, patch: EscalationTyped) => setEsc((e) => ({ ...e, [name]: { ...e[name], ...patch } }));
  const escalation = escalationPayload(formula, esc, toPaise);
  const [preview, setPreview] = useState<Preview | null>(null);
  const [waiting, setWaiting] = useState(false);
  const [said, setSaid] = useState<string | null>(null);
  const [working, setWorking] = useState(false);
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const asked = useRef(0);

  const statusOk = ra ? project.status !== 'CLOSED' : project.status === 'ACTIVE' || project.status === 'COMPLETED';
  const statusText = project.status === 'ON_HOLD' ? translate('This project is on hold: take it off hold to measure a new RA bill.') : translate('This project is closed: no more RA bills.');
  const typedLines = lines.filter((l) => (qty[l.id] ?? '').trim() !== '');
  const allRead = typedLines.every((l) => parseMillis(qty[l.id]) !== null);
  const advancePaise = advance.trim() ? toPaise(advance) : 0;
  const damagesPaise = damages.trim() ? toPaise(damages) : 0;
  const certBad = !!certified && !!day && certified < day;
  const canPreview = typedLines.length > 0 && allRead && advancePaise !== null && damagesPaise !== null && !!day;

  const payload = (extra: Record<string, unknown> = {}, withAdvance = true): Record<string, unknown> => {
    const body: Record<string, unknown> = { measuredOn: day, lines: typedLines.map((l) => ({ boqLineId: l.id, cumulativeQty: qty[l.id].trim() })) };
    if (certified) body.certifiedOn = certified;
    if (withAdvance && advancePaise) body.advanceRecoveredPaise = advancePaise;
    if (damagesPaise) body.liquidatedDamagesPaise = damagesPaise;
    if (notes.trim()) body.notes = notes.trim();
    if (final || ra?.isFinal) body.isFinal = final;
    if (escalation) body.escalation = escalation;
    if (ra) body.raBillId = ra.id;
    return { ...body, ...extra };
  };

  const key = JSON.stringify([qty, day, advance, damages, escalation]);
  useEffect(() => {
    if (!canPreview) { setPreview(null); setWaiting(false); return undefined; }
    setWaiting(true);
    const n = ++asked.current;
    const t = setTimeout(() => {
      tradeCalls.previewContractProjectRaBills(project.id, payload())
        .then((r) => { if (n === asked.current) setPreview(r as Preview); })
        .catch(() => { if (n === asked.current) setPreview(null); })
        .finally(() => { if (n === asked.current) setWaiting(false); });
    }, 500);
    return () => clearTimeout(t);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, canPreview, project.id]);

  const takeSigned = async () => {
    try {
      const book = await readBook(project.id);
      let filled = 0;
      const next = { ...qty };
      for (const t of book.signedTotals) {
        const signed = parseMillis(t.signedQty) ?? 0, billed = parseMillis(billedOf(t.boqLineId)) ?? 0;
        if (signed > billed && lines.some((l) => l.id === t.boqLineId)) { next[t.boqLineId] = t.signedQty; filled += 1; }
      }
      setQty(next);
      setSaid(filled ? plural('{0} line filled from the signed sheets.', '{0} lines filled from the signed sheets.', filled) : translate('Nothing more is signed than what is billed already.'));
    } catch (e) { setSaid(errorText(e, 'That did not work')); }
  };

  const pctBps = percent.trim() ? toBps(percent) : null;
  const pctOk = pctBps !== null && pctBps >= 1 && pctBps <= 10000 && canPreview;
  const workOut = async () => {
    if (!pctOk) return;
    setWorking(true);
    try {
      const r = (await tradeCalls.previewContractProjectRaBills(project.id, payload({ advancePercentBps: pctBps }, false))) as Preview;
      const s = r.suggestedAdvancePaise;
      if (s === null || s === undefined) setSaid(translate('Measure the work first; then the share of this bill can be worked out.'));
      else if (s > 0) { setAdvance(rupeesForForm(s)); setSaid(translateWith('{0}% of this bill (after retention) is {1}.', percent.trim(), money(s))); }
      else { setAdvance(''); setSaid(translate('No advance is left to recover.')); }
    } catch (e) { setSaid(errorText(e, 'That did not work')); } finally { setWorking(false); }
  };

  const previewShown = !!preview && !waiting;
  const ok = canPreview && statusOk && !certBad && previewShown && (preview?.problems.length ?? 1) === 0;
  const save = async () => {
    if (!ok) return;
    setBusy(true); setErr(null);
    try {
      const body = payload();
      delete body.raBillId;
      const saved = (ra ? await tradeCalls.updateContractRaBill(ra.id, body) : await tradeCalls.addContractProjectRaBill(project.id, body)) as { id?: string };
      if (isQueuedPlaceholder(saved)) go({ name: 'projects', id: project.id });
      else go({ name: 'projects', raId: ra?.id ?? saved.id });
    } catch (e) { setErr(errorText(e, 'Could not save the RA bill')); } finally { setBusy(false); }
  };

  const previewLine = new Map((preview?.lines ?? []).map((l) => [l.boqLineId, l]));
  const f = preview?.figures;
  return (
    <>
      <Head title={ra ? translateWith('Change {0} — {1}', ra.ra, project.name) : translateWith('New RA bill — {0}', project.name)}
        right={<button type="button" className="btn" onClick={() => go(ra ? { name: 'projects', raId: ra.id } : { name: 'projects', id: project.id })}>{translate('Not now')}</button>} />
      {!statusOk && <div className="notice" role="alert" style={{ marginBottom: 10 }}>{statusText}</div>}
      <Section title={null}>
        <div className="row" style={{ gap: 12, flexWrap: 'wrap', alignItems: 'flex-end' }}>
          <div className="field"><span>{translate('Project')}</span><strong>{`${project.code} · ${project.name}`}</strong></div>
          <label className="field">{translate('Measured on')} *
            <input type="date" name="ra-measured" value={day} max={istDay()} onChange={(e) => setDay(e.target.value)} /></label>
          <label className="field">{translate('Client certified on')}
            <input type="date" value={certified} onChange={(e) => setCertified(e.target.value)} />
            {certBad && <span className="error" style={{ fontSize: 11.5 }}>{translate('The certification day cannot be before the day the work was measured.')}</span>}</label>
          {!ra && lines.length > 0 && (
            <div style={{ display: 'flex', flexDirection: 'column', gap: 4, alignItems: 'flex-start' }}><button type="button" className="btn" onClick={() => void takeSigned()}>{translate('Use signed quantities')}</button>
              <span className="muted" style={{ fontSize: 11.5 }}>{translate('Takes the quantity the client engineer has signed in the measurement book.')}</span></div>
          )}
        </div>
        {said && <div className="notice" role="status" style={{ marginTop: 8 }}>{said}</div>}
      </Section>
      <Section title={null}>
        {lines.length === 0 ? <div className="muted">{translate('Add the bill of quantities first: the work, its unit, the contract quantity and the rate.')}</div> : (
          <div style={{ overflowX: 'auto' }}>
            <table className="table ra-lines" style={{ width: '100%', fontSize: 12.5, minWidth: 720 }}>
              <thead><tr>
                <th style={{ textAlign: 'left' }}>{translate('Work')}</th><th>{translate('Contract quantity')}</th><th>{translate('Billed before')}</th>
                <th>{translate('Quantity to date')}</th><th>{translate('This bill')}</th>
              </tr></thead>
              <tbody>{lines.map((l) => {
                const typed = qty[l.id] ?? '';
                const problem = !ra && typed.trim() ? qtyToDateProblem(typed, billedOf(l.id), l.contractQty, project.overrunBps ?? 0) : null;
                const pl = previewLine.get(l.id);
                return (
                  <tr key={l.id} data-ra-line={l.lineNo}>
                    <td>{translateWith('{0}. {1}', l.lineNo, l.description)}
                      <div className="muted" style={{ fontSize: 11.5 }}>{translateWith('{0} at {1} a {2}', unitWord(l.unit), money(l.ratePaise), unitWord(l.unit))}</div></td>
                    <td>{l.contractQty}</td>
                    <td>{pl?.previousQty ?? (ra ? '—' : billedOf(l.id))}</td>
                    <td><input aria-label={translateWith('Quantity to date, line {0}', l.lineNo)} inputMode="decimal" value={typed} placeholder={billedOf(l.id)} style={{ width: 110 }}
                      onChange={(e) => setQty((q) => ({ ...q, [l.id]: e.target.value }))} />
                      {problem && <div className="error" style={{ fontSize: 11 }}>{problem}</div>}</td>
                    <td data-this="">{pl?.thisQty ?? '—'}</td>
                  </tr>
                );
              })}</tbody>
            </table>
          </div>
        )}
      </Section>
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fit, minmax(320px, 1fr))', gap: 14, alignItems: 'start' }}>
        <Section title={null}>
          <label className="field">{translate('Mobilisation advance recovered on this bill (₹)')}
            <input name="ra-advance" inputMode="decimal" value={advance} onChange={(e) => setAdvance(e.target.value)} />
            <span className="muted" style={{ fontSize: 11.5 }}>{translateWith('Left to recover: {0}', money(preview?.advanceLeftPaise ?? project.figures?.advanceLeftPaise ?? 0))}</span></label>
          <div className="row" style={{ gap: 6, alignItems: 'center', marginTop: 6, flexWrap: 'wrap' }}>
            <span>{translate('Or recover')}</span>
            <input aria-label={translate('Or recover')} inputMode="decimal" value={percent} style={{ width: 70 }} onChange={(e) => setPercent(e.target.value)} />
            <span>{translate('% of this bill')}</span>
            <button type="button" className="btn" disabled={!pctOk || working} title={!canPreview ? translate('Measure the work first; then the share of this bill can be worked out.') : undefined}
              onClick={() => void workOut()}>{working ? translate('Working it out…') : translate('Work it out')}</button>
          </div>
          <label className="field" style={{ marginTop: 10 }}>{translate('Liquidated damages for delay (₹)')}
            <input inputMode="decimal" value={damages} onChange={(e) => setDamages(e.target.value)} />
            <span className="muted" style={{ fontSize: 11.5 }}>{translate('The client deducts this from what he pays. The GST on the bill is not reduced.')}</span></label>
          <label className="row" style={{ gap: 8, marginTop: 10, alignItems: 'center' }}>
            <input type="checkbox" role="switch" checked={final} onChange={(e) => setFinal(e.target.checked)} />
            <span>{translate('This is the final bill')}</span></label>
          <div className="muted" style={{ fontSize: 11.5 }}>{translate('After the final bill no more RA bills are measured, unless it is cancelled.')}</div>
          {formula && formula.parts.length > 0 && (
            <div className="ra-escalation" style={{ marginTop: 12 }}>
              <div style={{ fontWeight: 600, marginBottom: 4 }}>{translate('Price escalation')}</div>
              {formula.parts.map((p) => (
                <div key={p.name} className="row" style={{ gap: 8, flexWrap: 'wrap', alignItems: 'flex-end', marginBottom: 6 }}>
                  {formula.kind === 'INDEX' ? (
                    <label className="field" style={{ flex: '1 1 160px' }}>{translateWith('Index now: {0}', p.name)}
                      <input inputMode="decimal" value={esc[p.name]?.index ?? ''} placeholder={translateWith('Index now (base {0})', p.baseIndex ?? '')}
                        onChange={(e) => setPart(p.name, { index: e.target.value })} /></label>
                  ) : (<>
                    <label className="field" style={{ flex: '1 1 130px' }}>{translateWith('Quantity used: {0}', p.name)}
                      <input inputMode="decimal" value={esc[p.name]?.qty ?? ''} placeholder={translate('Quantity used')}
                        onChange={(e) => setPart(p.name, { qty: e.target.value })} /></label>
                    <label className="field" style={{ flex: '1 1 130px' }}>{translateWith('Rate now: {0}', p.name)}
                      <input inputMode="decimal" value={esc[p.name]?.rate ?? ''} placeholder={translateWith('Rate now (₹, base {0})', money(p.baseRatePaise ?? 0))}
                        onChange={(e) => setPart(p.name, { rate: e.target.value })} /></label>
                  </>)}
                </div>
              ))}
              <div className="muted" style={{ fontSize: 11.5 }}>{translate('Type today\'s figures to add the price escalation to this bill. Leave them empty for no escalation. Quorvel works the amount out.')}</div>
            </div>
          )}
          <label className="field" style={{ marginTop: 10 }}>{translate('Notes')}
            <textarea rows={2} maxLength={1000} value={notes} onChange={(e) => setNotes(e.target.value)} /></label>
        </Section>
        <Section title={translate('This RA bill, as it will be billed')}>
          {typedLines.length === 0 ? <div className="muted">{translate('Type the quantity to date on the lines measured.')}</div>
            : waiting ? <div className="muted">{translate('Working it out…')}</div>
              : preview && f ? (
                <>
                  {preview.problems.map((p) => <div key={p} className="error">{p}</div>)}
                  {preview.warnings.map((w, i) => (
                    <div key={i} className="notice" style={{ fontSize: 12 }}>{w.code === 'RA_ABOVE_SIGNED'
                      ? translateWith('Line {0}: {1} is measured, but the client engineer signed only {2}. You can still save it.', w.line ?? '', w.measuredQty ?? '', w.signedQty ?? '')
                      : translateWith('The work billed with this bill would be {0} more than the contract value. A variation order or a wrong measurement? You can still save it.', money(w.overPaise ?? 0))}</div>
                  ))}
                  <RaFiguresRows f={f} taxPaise={preview.totals?.totalTaxPaise} retentionBps={preview.retentionBps} escalation={preview.escalation} />
                </>
              ) : null}
          <button type="button" className="btn primary" style={{ marginTop: 10 }} disabled={!ok || busy} onClick={() => void save()}>{translate('Save RA bill')}</button>
          <div className="muted" style={{ fontSize: 11.5, marginTop: 6 }}>{translate('Saving keeps the measurement. Make the bill from the RA bill: it is a draft for you to check and issue.')}</div>
          {err && <div className="error" role="alert" style={{ marginTop: 8 }}>{err}</div>}
        </Section>
      </div>
    </>
  );
}
