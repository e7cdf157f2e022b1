// The contract's price-escalation formula, set once: weighted indices or material rates.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { translate, translateWith } from '../../i18n/translate';
import { toBps, toPaise } from '../../shell/format';
import { bpsText, escalationProblem, type EscalationFormula } from './rules';
import { FigureRow, money, useProjectAction, type ContractProject } from './parts';

interface PartRow { name: string; share: string; base: string }

export function EscalationTab({ project, onChanged }: { project: ContractProject & { escalationFormula?: EscalationFormula | null }; onChanged: () => void }) {
  const f = project.escalationFormula ?? null;
  const [editing, setEditing] = useState(false);
  const act = useProjectAction();
  const closed = project.status === 'CLOSED';
  const remove = async () => {
    const r = await act.run(() => tradeCalls.saveContractProjectEscalation(project.id, { formula: null }));
    if (r !== null) onChanged();
  };
  if (editing) return <FormulaEditor project={project} formula={f} onDone={() => { setEditing(false); onChanged(); }} onCancel={() => setEditing(false)} />;
  return (
    <div className="escalation-tab">
      <div className="muted" style={{ fontSize: 12.5, marginBottom: 8 }}>{translate('Set the contract\'s price-escalation formula once. On an RA bill, type today\'s indices and Quorvel adds the escalation as a line of that bill. Bills already measured keep what they had.')}</div>
      {f ? (
        <>
          <FigureRow label={translate('Formula')} value={translate(f.kind === 'INDEX' ? 'Weighted indices' : 'Material rates')} />
          {f.kind === 'INDEX' && <FigureRow label={translate('Part that does not move')} value={`${bpsText(f.fixedBps ?? 0)}%`} />}
          {f.parts.map((p) => (
            <FigureRow key={p.name} label={p.name} value={f.kind === 'INDEX'
              ? translateWith('{0} share, base index {1}', `${bpsText(p.shareBps ?? 0)}%`, p.baseIndex ?? '') : translateWith('base rate {0}', money(p.baseRatePaise ?? 0))} />
          ))}
        </>
      ) : <div className="muted">{translate('No formula set. RA bills have no escalation.')}</div>}
      <div className="row" style={{ gap: 8, marginTop: 8 }}>
        <button type="button" className="btn" disabled={closed} onClick={() => setEditing(true)}>{translate(f ? 'Change formula' : 'Set formula')}</button>
        {f && <button type="button" className="btn danger" disabled={closed || act.busy} onClick={() => void remove()}>{translate('Remove formula')}</button>}
      </div>
      {act.error && <div className="error" role="alert">{act.error}</div>}
    </div>
  );
}

function FormulaEditor({ project, formula, onDone, onCancel }: { project: ContractProject; formula: EscalationFormula | null; onDone: () => void; onCancel: () => void }) {
  const [kind, setKind] = useState(formula?.kind ?? 'INDEX');
  const [fixed, setFixed] = useState(formula?.kind === 'INDEX' ? bpsText(formula.fixedBps ?? 0) : '15');
  const [parts, setParts] = useState<PartRow[]>(() => (formula?.parts.length
    ? formula.parts.map((p) => ({ name: p.name, share: p.shareBps ? bpsText(p.shareBps) : '', base: formula.kind === 'INDEX' ? p.baseIndex ?? '' : ((p.baseRatePaise ?? 0) / 100).toFixed(2) }))
    : [{ name: '', share: '', base: '' }]));
  const act = useProjectAction();
  const built: EscalationFormula = kind === 'INDEX'
    ? { kind, fixedBps: toBps(fixed) ?? -1, parts: parts.map((p) => ({ name: p.name.trim(), shareBps: toBps(p.share) ?? 0, baseIndex: p.base.trim() })) }
    : { kind, parts: parts.map((p) => ({ name: p.name.trim(), baseRatePaise: toPaise(p.base) ?? 0 })) };
  const problem = escalationProblem(built);
  const set = (i: number, patch: Partial<PartRow>) => setParts((ps) => ps.map((p, j) => (j === i ? { ...p, ...patch } : p)));
  const save = async () => {
    if (problem) return;
    const r = await act.run(() => tradeCalls.saveContractProjectEscalation(project.id, { formula: built }));
    if (r !== null) onDone();
  };
  return (
    <div className="formula-editor">
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', marginBottom: 8 }}>
        <label className="field">{translate('Formula')}
          <select value={kind} onChange={(e) => setKind(e.target.value)}>
            <option value="INDEX">{translate('Weighted indices (labour, material, fuel…)')}</option>
            <option value="MATERIAL">{translate('Material rates (steel, cement…)')}</option>
          </select></label>
        {kind === 'INDEX' && <label className="field">{translate('Part that does not move (%)')}<input inputMode="decimal" value={fixed} style={{ width: 90 }} onChange={(e) => setFixed(e.target.value)} /></label>}
      </div>
      {parts.map((p, i) => (
        <div key={i} className="row" style={{ gap: 6, flexWrap: 'wrap', alignItems: 'flex-end', marginBottom: 6 }}>
          <label className="field">{translate('Name')}<input maxLength={60} value={p.name} placeholder={translate(kind === 'INDEX' ? 'Labour' : 'Steel')} onChange={(e) => set(i, { name: e.target.value })} /></label>
          {kind === 'INDEX' && <label className="field">{translate('Share (%)')}<input inputMode="decimal" value={p.share} style={{ width: 80 }} onChange={(e) => set(i, { share: e.target.value })} /></label>}
          <label className="field">{translate(kind === 'INDEX' ? 'Base index' : 'Base rate (₹)')}<input inputMode="decimal" value={p.base} style={{ width: 110 }} onChange={(e) => set(i, { base: e.target.value })} /></label>
          <button type="button" className="btn" aria-label={translate('Remove')} disabled={parts.length === 1} onClick={() => setParts((ps) => ps.filter((_, j) => j !== i))}>×</button>
        </div>
      ))}
      {problem && <div className="notice" role="status" style={{ fontSize: 12 }}>{problem}</div>}
      <div className="row" style={{ gap: 8, marginTop: 8 }}>
        <button type="button" className="btn" disabled={parts.length >= 8} onClick={() => setParts((ps) => [...ps, { name: '', share: '', base: '' }])}>{translate('+ Add part')}</button>
        <button type="button" className="btn primary" disabled={!!problem || act.busy} onClick={() => void save()}>{translate('Save formula')}</button>
        <button type="button" className="btn" onClick={onCancel}>{translate('Not now')}</button>
      </div>
      {act.error && <div className="error" role="alert">{act.error}</div>}
    </div>
  );
}
