// What a government client keeps from each payment: labour welfare cess and GST-TDS, up to 2 % each.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { translate } from '../../i18n/translate';
import { toBps } from '../../shell/format';
import { bpsText } from './rules';
import { Section, useProjectAction, type ContractProject } from './parts';

const shareOf = (t: string): number | null => (t.trim() === '' ? 0 : toBps(t));

export function DeductionsCard({ project, onChanged }: { project: ContractProject; onChanged: () => void }) {
  const [cess, setCess] = useState(project.labourCessBps ? bpsText(project.labourCessBps) : '');
  const [tds, setTds] = useState(project.gstTdsBps ? bpsText(project.gstTdsBps) : '');
  const act = useProjectAction();
  const c = shareOf(cess), t = shareOf(tds);
  const cBad = c === null || c > 200, tBad = t === null || t > 200;
  const save = async () => {
    if (cBad || tBad) return;
    const r = await act.run(() => tradeCalls.saveContractProjectDeductions(project.id, { labourCessBps: c, gstTdsBps: t }));
    if (r !== null) onChanged();
  };
  return (
    <Section title={translate('Deductions by the client')}>
      <div className="muted" style={{ fontSize: 12, marginBottom: 8 }}>{translate('A government client keeps some money from each payment and pays it to the government. Type what he keeps, as a share of the value of the work (before GST). It lowers the amount he pays you; the GST on the bill is not reduced.')}</div>
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end' }}>
        <label className="field">{translate('Labour welfare cess (%)')}
          <input inputMode="decimal" value={cess} placeholder="1" onChange={(e) => setCess(e.target.value)} style={{ width: 90 }} />
          {cBad && <span className="error" style={{ fontSize: 11.5 }}>{translate('Up to 2%')}</span>}</label>
        <label className="field">{translate('GST-TDS kept by the client (%)')}
          <input inputMode="decimal" value={tds} placeholder="2" onChange={(e) => setTds(e.target.value)} style={{ width: 90 }} />
          {tBad && <span className="error" style={{ fontSize: 11.5 }}>{translate('Up to 2%')}</span>}</label>
        <button type="button" className="btn" disabled={project.status === 'CLOSED' || cBad || tBad || act.busy} onClick={() => void save()}>{translate('Save')}</button>
      </div>
      <div className="muted" style={{ fontSize: 11.5, marginTop: 6 }}>{translate('Usual rates: labour welfare cess 1%; GST-TDS 2% (1% central and 1% state, or 2% integrated) when a government department pays more than ₹2,50,000 under a contract. RA bills already measured keep the rates they were measured with; the next bill takes these.')}</div>
      {act.error && <div className="error" role="alert">{act.error}</div>}
      {act.note && <div className="notice" role="status">{act.note}</div>}
    </Section>
  );
}
