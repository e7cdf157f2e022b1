// Every RA bill of every project, newest first, by whether it has a bill.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';
import { markText, translate } from '../../i18n/translate';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { EmptyState } from '../../shell/kit/EmptyState';
import { OfflineNotice } from '../desk/OfflineNotice';
import { Head, RA_BILLS, RaPill, Tabs, joinDot, money, type DeskProps, type RaSummary } from './parts';

const TABS = [
  { key: '', word: markText('All') }, { key: 'unbilled', word: markText('No bill yet') }, { key: 'billed', word: markText('Billed') }, { key: 'cancelled', word: markText('Cancelled') },
];
const COLUMNS = [markText('RA bill'), markText('Project'), markText('Bill total'), markText('Retention'), markText('Net payable'), markText('Status')];

export function RaBillsList({ go, onSignedOut }: DeskProps) {
  const [status, setStatus] = useState('');
  const load = useLoad(async () => itemsOf<RaSummary>(await tradeCalls.listContractRaBills({ page: 1, limit: 50, status: status || undefined })), [status], onSignedOut);
  return (
    <div className="projects-desk">
      <Head title={translate(RA_BILLS)} sub={translate('Every running-account bill of every project, newest first.')}
        right={<button type="button" className="btn" onClick={() => go({ name: 'projects' })}>{translate('← All projects')}</button>} />
      <OfflineNotice what={translate(RA_BILLS)} />
      <Tabs tabs={TABS} value={status} onPick={setStatus} />
      <Loaded load={load}>{(rows) => rows.length === 0
        ? <EmptyState glyph="📐" title={translate('No RA bills yet')} body={translate('Open a project and measure the work done to date: that is an RA bill.')}
          cta={translate('Open projects')} onCta={() => go({ name: 'projects' })} />
        : (
          <div className="card" style={{ padding: '12px 14px', borderRadius: 14, overflowX: 'auto' }}>
            <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
              <thead><tr>{COLUMNS.map((h) => <th key={h} style={{ textAlign: 'left' }}>{translate(h)}</th>)}</tr></thead>
              <tbody>{rows.map((r) => (
                <tr key={r.id} className="clickable" tabIndex={0} onClick={() => go({ name: 'projects', raId: r.id })}
                  onKeyDown={(e) => { if (e.key === 'Enter') go({ name: 'projects', raId: r.id }); }}>
                  <td><strong>{r.ra}</strong><div className="muted" style={{ fontSize: 11.5 }}>{joinDot([String(r.number), r.measuredOn])}</div></td>
                  <td>{r.projectName}<div className="muted" style={{ fontSize: 11.5 }}>{joinDot([r.projectCode, r.clientName])}</div></td>
                  <td>{money(r.figures?.grossPaise)}</td><td>{money(r.figures?.retentionPaise)}</td><td>{money(r.figures?.netPayablePaise)}</td>
                  <td><RaPill ra={r} /></td>
                </tr>
              ))}</tbody>
            </table>
          </div>
        )}</Loaded>
    </div>
  );
}
