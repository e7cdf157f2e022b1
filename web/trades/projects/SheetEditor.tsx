// One measurement sheet: rows typed and worked out live while it is a draft, the engineer's
// signature, and the read-only sheet once signed or cancelled.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { saveFile } from '../../cloud/desktop';
import { SignaturePad } from '../../print/picture/SignaturePad';
import { translate, translateWith } from '../../i18n/translate';
import { istDay } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { measurementRowQty, millisText, rowQtyProblem, unitWord } from './rules';
import { SheetPill, useProjectAction, type ContractProject } from './parts';

interface SheetLine { rowNo?: number; boqLineId: string; particulars: string; nos?: string | null; length?: string | null; breadth?: string | null; height?: string | null; qty?: string; unit?: string; lineNo?: number; description?: string }
interface Sheet {
  id: string; number: number; measuredOn: string; notes?: string | null; status: string; editable?: boolean; rows: SheetLine[];
  abstract?: { boqLineId: string; lineNo: number; description: string; qty: string; unit: string }[];
  signedByName?: string | null; signedByRole?: string | null; signedOn?: string | null; signatureImage?: string | null; cancelReason?: string | null;
}
interface EditRow { key: number; boqLineId: string; particulars: string; nos: string; length: string; breadth: string; height: string }

let seq = 0;
const editRow = (r: Partial<SheetLine> & { boqLineId: string }): EditRow => ({
  key: ++seq, boqLineId: r.boqLineId, particulars: r.particulars ?? '', nos: r.nos ?? '', length: r.length ?? '', breadth: r.breadth ?? '', height: r.height ?? '',
});

export function SheetEditor({ project, sheetId, onBack, onSaved }: {
  project: ContractProject; sheetId: string | null; onBack: () => void; onSaved: (id: string | null) => void;
}) {
  const load = useLoad(async () => ({ sheet: sheetId ? (await tradeCalls.getContractProjectsMeasurement(sheetId)) as Sheet : null }), [sheetId]);
  return <Loaded load={load}>{({ sheet }) => <SheetBody key={sheet?.id ?? 'new'} project={project} sheet={sheet} onBack={onBack}
    onSaved={(id) => { if (id && id === sheet?.id) load.reload(); onSaved(id); }} />}</Loaded>;
}

function SheetBody({ project, sheet, onBack, onSaved }: { project: ContractProject; sheet: Sheet | null; onBack: () => void; onSaved: (id: string | null) => void }) {
  const lines = project.boq.filter((l) => l.isActive !== false);
  const editable = !sheet || sheet.editable === true;
  const [day, setDay] = useState(sheet?.measuredOn ?? istDay());
  const [notes, setNotes] = useState(sheet?.notes ?? '');
  const [rows, setRows] = useState<EditRow[]>(() => (sheet?.rows.length ? sheet.rows.map(editRow) : [editRow({ boqLineId: lines[0]?.id ?? '' })]));
  const [signing, setSigning] = useState(false);
  const [engineer, setEngineer] = useState('');
  const [post, setPost] = useState('');
  const [cancelling, setCancelling] = useState(false);
  const [reason, setReason] = useState('');
  const act = useProjectAction();
  const today = istDay();
  const unitOf = (id: string) => lines.find((l) => l.id === id)?.unit ?? '';
  const set = (key: number, patch: Partial<EditRow>) => setRows((rs) => rs.map((r) => (r.key === key ? { ...r, ...patch } : r)));
  const rowOk = (r: EditRow) => !!r.boqLineId && r.particulars.trim() !== '' && !rowQtyProblem(r);
  const ok = editable && rows.length > 0 && rows.every(rowOk) && !!day && day <= today;

  const save = async () => {
    if (!ok) return;
    const sent = rows.map((r) => {
      const o: Record<string, string> = { boqLineId: r.boqLineId, particulars: r.particulars.trim() };
      for (const k of ['nos', 'length', 'breadth', 'height'] as const) if (r[k].trim()) o[k] = r[k].trim();
      return o;
    });
    if (sheet) {
      const r = await act.run(() => tradeCalls.saveContractProjectsMeasurement(sheet.id, { measuredOn: sheet.measuredOn, notes: notes.trim(), rows: sent }));
      if (r !== null) onSaved(sheet.id);
    } else {
      const body: Record<string, unknown> = { measuredOn: day, rows: sent };
      if (notes.trim()) body.notes = notes.trim();
      const r = await act.run(() => tradeCalls.addContractProjectMeasurement(project.id, body));
      if (r !== null) onSaved(null);
    }
  };
  const sign = async (signatureImage: string) => {
    if (!sheet || !engineer.trim()) return;
    const body: Record<string, unknown> = { signedByName: engineer.trim(), signatureImage };
    if (post.trim()) body.signedByRole = post.trim();
    const r = await act.run(() => tradeCalls.signContractProjectsMeasurement(sheet.id, body));
    if (r !== null) { setSigning(false); onSaved(sheet.id); }
  };
  const printPdf = async () => {
    if (!sheet) return;
    await act.run(async () => saveFile(await tradeCalls.downloadContractProjectsMeasurementPdf(sheet.id) as Blob, `${project.code}-${sheet.number}.pdf`));
  };
  const cancel = async () => {
    if (!sheet || !reason.trim()) return;
    const r = await act.run(() => tradeCalls.cancelContractProjectsMeasurement(sheet.id, { reason: reason.trim() }));
    if (r !== null) { setCancelling(false); onSaved(sheet.id); }
  };

  return (
    <div className="sheet-editor">
      <div className="between" style={{ gap: 8, flexWrap: 'wrap', marginBottom: 10 }}>
        <div className="row" style={{ gap: 8, alignItems: 'center' }}>
          <button type="button" className="btn" onClick={onBack}>{translate('← Back')}</button>
          <strong>{sheet ? translateWith('Sheet {0}', sheet.number) : translate('New sheet')}</strong>
          {sheet && <SheetPill status={sheet.status} />}
        </div>
        {sheet && (
          <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
            <button type="button" className="btn" disabled={act.busy} onClick={() => void printPdf()}>{translate('Print / PDF')}</button>
            {sheet.status !== 'CANCELLED' && <>
            {editable && <button type="button" className="btn primary" onClick={() => setSigning(true)}>{translate('Client engineer signs')}</button>}
            <button type="button" className="btn danger" onClick={() => setCancelling(true)}>{translate('Cancel sheet')}</button>
            </>}
          </div>
        )}
      </div>
      {act.error && <div className="error" role="alert" style={{ marginBottom: 8 }}>{act.error}</div>}
      {act.note && <div className="notice" role="status" style={{ marginBottom: 8 }}>{act.note}</div>}
      {cancelling && (
        <div className="notice" role="dialog" style={{ marginBottom: 10 }}>
          <label className="field">{translate('Why?')}<input autoFocus maxLength={300} value={reason} onChange={(e) => setReason(e.target.value)} /></label>
          <div className="row" style={{ gap: 8, marginTop: 8 }}>
            <button type="button" className="btn danger" disabled={!reason.trim() || act.busy} onClick={() => void cancel()}>{translate('Cancel this sheet')}</button>
            <button type="button" className="btn" onClick={() => setCancelling(false)}>{translate('Not now')}</button>
          </div>
        </div>
      )}
      {signing && sheet && (
        <div className="card" role="dialog" aria-label={translate('Signature of the client engineer')} style={{ padding: 12, borderRadius: 12, marginBottom: 10 }}>
          <strong>{translate('Signature of the client engineer')}</strong>
          <div className="muted" style={{ fontSize: 12 }}>{translate('Save the sheet first. Once signed it cannot be changed.')}</div>
          <div className="row" style={{ gap: 8, flexWrap: 'wrap', margin: '8px 0' }}>
            <label className="field">{translate('Name of the engineer')}<input name="engineer-name" maxLength={120} value={engineer} onChange={(e) => setEngineer(e.target.value)} /></label>
            <label className="field">{translate('Post, for example Executive Engineer')}<input name="engineer-post" maxLength={80} value={post} onChange={(e) => setPost(e.target.value)} /></label>
          </div>
          {engineer.trim() ? <SignaturePad busy={act.busy} onSave={(url) => void sign(url)} onCancel={() => setSigning(false)} />
            : <div className="muted">{translate('Type the name of the engineer first.')}</div>}
        </div>
      )}
      {editable ? (
        <>
          <div className="row" style={{ gap: 10, flexWrap: 'wrap', marginBottom: 10 }}>
            <label className="field">{translate('Measured on')}
              <input type="date" value={day} max={today} disabled={!!sheet} onChange={(e) => setDay(e.target.value)} /></label>
            <label className="field" style={{ flex: '1 1 260px' }}>{translate('Notes')}
              <input value={notes} maxLength={500} onChange={(e) => setNotes(e.target.value)} /></label>
          </div>
          <div style={{ overflowX: 'auto' }}>
            <table className="table sheet-rows" style={{ width: '100%', fontSize: 12.5, minWidth: 820 }}>
              <thead><tr>
                <th style={{ textAlign: 'left' }}>{translate('Work')}</th><th style={{ textAlign: 'left' }}>{translate('Particulars')}</th>
                <th>{translate('Nos')}</th><th>{translate('Length')}</th><th>{translate('Breadth')}</th><th>{translate('Height')}</th><th>{translate('Quantity')}</th><th />
              </tr></thead>
              <tbody>{rows.map((r, i) => {
                const q = measurementRowQty(r);
                const problem = r.boqLineId && r.particulars.trim() ? rowQtyProblem(r) : null;
                return (
                  <tr key={r.key} data-row={i + 1}>
                    <td><select aria-label={translate('Work')} value={r.boqLineId} onChange={(e) => set(r.key, { boqLineId: e.target.value })} style={{ maxWidth: 220 }}>
                      <option value="">{translate('Pick the work')}</option>
                      {lines.map((l) => <option key={l.id} value={l.id}>{`${l.lineNo}. ${l.description}`}</option>)}
                    </select></td>
                    <td><input aria-label={translate('Particulars')} maxLength={200} value={r.particulars} onChange={(e) => set(r.key, { particulars: e.target.value })} /></td>
                    {(['nos', 'length', 'breadth', 'height'] as const).map((k) => (
                      <td key={k}><input aria-label={translate(k === 'nos' ? 'Nos' : k === 'length' ? 'Length' : k === 'breadth' ? 'Breadth' : 'Height')}
                        inputMode="decimal" value={r[k]} style={{ width: 80 }} onChange={(e) => set(r.key, { [k]: e.target.value })} /></td>
                    ))}
                    <td data-qty=""><span style={{ whiteSpace: 'nowrap' }}>{q === null ? '—' : `${millisText(q)} ${unitWord(unitOf(r.boqLineId))}`}</span>
                      {problem && <div className="error" style={{ fontSize: 11 }}>{problem}</div>}</td>
                    <td><button type="button" className="btn" aria-label={translate('Remove')} disabled={rows.length === 1} onClick={() => setRows((rs) => rs.filter((x) => x.key !== r.key))}>×</button></td>
                  </tr>
                );
              })}</tbody>
            </table>
          </div>
          <div className="row" style={{ gap: 8, marginTop: 8, flexWrap: 'wrap', alignItems: 'center' }}>
            <button type="button" className="btn" onClick={() => setRows((rs) => [...rs, editRow({ boqLineId: rs[rs.length - 1]?.boqLineId ?? lines[0]?.id ?? '' })])}>{translate('+ Add row')}</button>
            <button type="button" className="btn primary" disabled={!ok || act.busy} onClick={() => void save()}>{translate('Save sheet')}</button>
          </div>
          <div className="muted" style={{ fontSize: 12, marginTop: 6 }}>{translate('Fill what applies: nos, length, breadth, height. A deduction is a minus, like -2. Quorvel works the quantity out again when you save.')}</div>
        </>
      ) : sheet && (
        <>
          <div style={{ marginBottom: 8 }}>{translateWith('Measured on {0}', sheet.measuredOn)}{sheet.notes ? ` · ${sheet.notes}` : ''}</div>
          <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
            <thead><tr><th style={{ textAlign: 'left' }}>{translate('Work')}</th><th style={{ textAlign: 'left' }}>{translate('Particulars')}</th><th>{translate('Nos')}</th><th>{translate('Length')}</th><th>{translate('Breadth')}</th><th>{translate('Height')}</th><th>{translate('Quantity')}</th></tr></thead>
            <tbody>{sheet.rows.map((r) => (
              <tr key={r.rowNo}><td>{`${r.lineNo}. ${r.description}`}</td><td>{r.particulars}</td><td>{r.nos ?? ''}</td><td>{r.length ?? ''}</td><td>{r.breadth ?? ''}</td><td>{r.height ?? ''}</td>
                <td>{`${r.qty} ${unitWord(r.unit)}`}</td></tr>
            ))}</tbody>
          </table>
          <div style={{ fontWeight: 600, margin: '10px 0 4px' }}>{translate('Abstract')}</div>
          {(sheet.abstract ?? []).map((a) => <div key={a.boqLineId} data-sheet-abstract={a.lineNo}>{`${a.lineNo}. ${a.description}: ${a.qty} ${unitWord(a.unit)}`}</div>)}
          {sheet.status === 'SIGNED' && (
            <div style={{ marginTop: 10 }}>
              {sheet.signatureImage && <img src={sheet.signatureImage} alt={translate('Signature of the client engineer')} style={{ maxWidth: 260, maxHeight: 100, display: 'block' }} />}
              <div>{translateWith('Measured and accepted by {0}', [sheet.signedByName, sheet.signedByRole, sheet.signedOn].filter(Boolean).join(', '))}</div>
            </div>
          )}
          {sheet.status === 'CANCELLED' && <div className="notice" style={{ marginTop: 10 }}>{translateWith('Cancelled: {0}', sheet.cancelReason ?? '')}</div>}
        </>
      )}
    </div>
  );
}
