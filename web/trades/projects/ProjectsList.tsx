// The projects list: one row per client site by status, searched as the user types.
import { useEffect, useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';
import { markText, translate, translateWith } from '../../i18n/translate';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { EmptyState } from '../../shell/kit/EmptyState';
import { OfflineNotice } from '../desk/OfflineNotice';
import { JobWorkRegister } from '../jobwork/JobWorkRegister';
import { Head, PROJECTS, StatusPill, Tabs, joinDot, money, type DeskProps } from './parts';

interface ProjectRow {
  id: string; name: string; code: string; workOrderNo?: string | null; clientName?: string; contractValuePaise: number;
  workBilledPaise?: number | null; raBills?: number; lastRa?: string | null; status: string;
}

const TABS = [
  { key: 'open', word: markText('Open') }, { key: 'ACTIVE', word: markText('Active') }, { key: 'ON_HOLD', word: markText('On hold') },
  { key: 'COMPLETED', word: markText('Completed') }, { key: 'CLOSED', word: markText('Closed') }, { key: '', word: markText('All') },
];
const COLUMNS = [markText('Project'), markText('Client'), markText('Contract value'), markText('Work billed'), markText('RA bills'), markText('Status')];

export function ProjectsList({ go, onSignedOut }: DeskProps) {
  const [status, setStatus] = useState('open');
  const [typed, setTyped] = useState('');
  const [search, setSearch] = useState('');
  useEffect(() => { const t = setTimeout(() => setSearch(typed.trim()), 300); return () => clearTimeout(t); }, [typed]);
  const load = useLoad(async () => itemsOf<ProjectRow>(await tradeCalls.listContractProjects({ page: 1, limit: 50, status: status || undefined, search: search || undefined })),
    [status, search], onSignedOut);
  const add = () => go({ name: 'projects', mode: 'new' });
  return (
    <div className="projects-desk">
      <Head title={translate(PROJECTS)}
        sub={translate('Each client site with its bill of quantities. Measure the work done to date, and the RA bill is made for you to check and issue.')}
        right={<>
          <button type="button" className="btn" onClick={() => go({ name: 'projects', tab: 'bills' })}>{translate('RA bills')}</button>
          <button type="button" className="btn primary" onClick={add}>{translate('+ New project')}</button>
        </>} />
      <OfflineNotice what={translate(PROJECTS)} />
      <Tabs tabs={TABS} value={status} onPick={setStatus} />
      <label className="field" style={{ maxWidth: 460, marginBottom: 12 }}>{translate('Search')}
        <input type="search" value={typed} placeholder={translate('Project, code, client, site or work order')} onChange={(e) => setTyped(e.target.value)} /></label>
      <Loaded load={load}>{(rows) => {
        if (rows.length === 0) {
          if (search) return <div className="card muted" style={{ padding: 18, borderRadius: 14 }}>{translateWith('No project matches "{0}".', search)}</div>;
          if (status !== 'open') return <div className="card muted" style={{ padding: 18, borderRadius: 14 }}>{translate('No projects here.')}</div>;
          return <EmptyState glyph="🏗️" title={translate('No projects yet')}
            body={translate('Make a project for each client site: its contract value, the bill of quantities, and then an RA bill each time the work is measured.')}
            example={translate('Gopi Park, block B · ₹48,00,000 · RA-3 measured')} cta={translate('+ New project')} onCta={add} />;
        }
        return (
          <div className="card" style={{ padding: '12px 14px', borderRadius: 14, overflowX: 'auto' }}>
            <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
              <thead><tr>{COLUMNS.map((h) => <th key={h} style={{ textAlign: 'left' }}>{translate(h)}</th>)}</tr></thead>
              <tbody>
                {rows.map((p) => (
                  <tr key={p.id} className="clickable" tabIndex={0} data-project={p.code} onClick={() => go({ name: 'projects', id: p.id })}
                    onKeyDown={(e) => { if (e.key === 'Enter') go({ name: 'projects', id: p.id }); }}>
                    <td><strong>{p.name}</strong><div className="muted" style={{ fontSize: 11.5 }}>{joinDot([p.code, p.workOrderNo])}</div></td>
                    <td>{p.clientName}</td>
                    <td>{money(p.contractValuePaise)}</td>
                    <td>{p.workBilledPaise ? money(p.workBilledPaise) : '—'}</td>
                    <td>{p.raBills ? (p.lastRa ? translateWith('{0} (latest {1})', p.raBills, p.lastRa) : String(p.raBills)) : translate('None yet')}</td>
                    <td><StatusPill status={p.status} /></td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        );
      }}</Loaded>
      <div style={{ marginTop: 16 }}><JobWorkRegister /></div>
    </div>
  );
}
