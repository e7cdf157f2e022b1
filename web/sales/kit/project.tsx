// The contract project or site an entry is charged to: a select of the shop's open projects, shown
// only in trades whose documents use projects.
import { useEffect, useState } from 'react';
import { translate } from '../../i18n/translate';
import { tradeCalls } from '../../cloud/endpoints/catalogueTrades';
import { docFeatureOn } from '../../shell/trade/docFeature';
import { useTrade } from '../../trades/useTrade';

export interface ProjectChoice { id: string; code?: string | null; name?: string | null }

export { projectPatch } from './projectPatch';

const projectText = (p: ProjectChoice) => [p.code, p.name].filter((s) => s && String(s).trim()).join(' · ') || p.id;

export async function listOpenProjects(): Promise<ProjectChoice[]> {
  const reply = await tradeCalls.listContractProjects<{ items?: ProjectChoice[] }>({ status: 'open' });
  return Array.isArray(reply?.items) ? reply.items.filter((p) => p && typeof p.id === 'string') : [];
}

export function ProjectSelect({ id, value, onChange, label }: {
  id: string; value: string | null; onChange: (projectId: string | null) => void; label?: string;
}) {
  const trade = useTrade();
  const shown = trade.ready && docFeatureOn(trade.trade, trade.sections, 'contractProject');
  // null while reading; a failed read (offline with nothing kept) leaves only the empty choice.
  const [projects, setProjects] = useState<ProjectChoice[] | null>(null);
  useEffect(() => {
    if (!shown) return;
    let live = true;
    listOpenProjects().then((list) => { if (live) setProjects(list); }, () => { if (live) setProjects([]); });
    return () => { live = false; };
  }, [shown]);
  if (!shown) return null;
  const list = projects ?? [];
  const missing = value && !list.some((p) => p.id === value) ? value : null;
  return (
    <label className="field" htmlFor={id}>
      <span>{label ?? translate('Project / site')}</span>
      <select id={id} value={value ?? ''} disabled={projects === null && !value} onChange={(e) => onChange(e.target.value || null)}>
        {missing && <option value={missing}>{missing}</option>}
        <option value="">{projects === null ? translate('Reading projects…') : translate('No project / site')}</option>
        {list.map((p) => <option key={p.id} value={p.id}>{projectText(p)}</option>)}
      </select>
    </label>
  );
}
