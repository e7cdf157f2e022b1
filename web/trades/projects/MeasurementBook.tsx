// The measurement book of a project: its sheets, what the engineer signed per line, and one sheet open.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';
import { markText, translate } from '../../i18n/translate';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { unitWord } from './rules';
import { SheetEditor } from './SheetEditor';
import { SheetPill, type ContractProject, type DeskProps } from './parts';

export interface SheetRow { id: string; number: number; notes?: string | null; measuredOn: string; rowCount?: number; signedByName?: string | null; signedByRole?: string | null; status: string }
export interface SignedTotal { boqLineId: string; lineNo: number; description: string; unit: string; signedQty: string; billedQty: string }
export interface Book { items: SheetRow[]; signedTotals: SignedTotal[] }

export async function readBook(projectId: string): Promise<Book> {
  const r = (await tradeCalls.listContractProjectMeasurements(projectId, { page: 1 })) as { signedTotals?: SignedTotal[] };
  return { items: itemsOf<SheetRow>(r), signedTotals: r?.signedTotals ?? [] };
}

const COLUMNS = [markText('Sheet'), markText('Measured on'), markText('Rows'), markText('Signed by'), markText('Status')];

export function MeasurementBook({ project, onSignedOut }: DeskProps & { project: ContractProject }) {
  const [open, setOpen] = useState<string | 'new' | null>(null);
  const load = useLoad(() => readBook(project.id), [project.id], onSignedOut);
  const active = project.boq.filter((l) => l.isActive !== false);
  const closed = project.status === 'CLOSED';
  if (open) {
    return <SheetEditor project={project} sheetId={open === 'new' ? null : open} onBack={() => { setOpen(null); load.reload(); }}
      onSaved={(id) => { if (id) setOpen(id); else { setOpen(null); load.reload(); } }} />;
  }
  return (
    <div className="measurement-book">
      <div className="between" style={{ gap: 10, flexWrap: 'wrap', marginBottom: 10 }}>
        <div className="muted" style={{ fontSize: 12.5, maxWidth: 620 }}>{translate('Measure the work in rows of nos, length, breadth and height. The client engineer signs a sheet; a signed sheet never changes.')}</div>
        <button type="button" className="btn primary" disabled={active.length === 0 || closed}
          title={active.length === 0 ? translate('Add the bill of quantities first.') : undefined} onClick={() => setOpen('new')}>{translate('+ New sheet')}</button>
      </div>
      <Loaded load={load}>{(book) => {
        const shown = book.signedTotals.filter((t) => t.signedQty !== '0' || t.billedQty !== '0');
        return (
          <>
            {book.items.length === 0 ? <div className="muted">{translate('No sheets yet.')}</div> : (
              <div style={{ overflowX: 'auto' }}>
                <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
                  <thead><tr>{COLUMNS.map((h) => <th key={h} style={{ textAlign: 'left' }}>{translate(h)}</th>)}</tr></thead>
                  <tbody>{book.items.map((s) => (
                    <tr key={s.id} className="clickable" tabIndex={0} data-sheet={s.number} onClick={() => setOpen(s.id)}
                      onKeyDown={(e) => { if (e.key === 'Enter') setOpen(s.id); }}>
                      <td><strong>{s.number}</strong>{s.notes && <div className="muted" style={{ fontSize: 11.5 }}>{s.notes}</div>}</td>
                      <td>{s.measuredOn}</td><td>{s.rowCount ?? 0}</td>
                      <td>{s.signedByName ? [s.signedByName, s.signedByRole].filter(Boolean).join(', ') : '—'}</td>
                      <td><SheetPill status={s.status} /></td>
                    </tr>
                  ))}</tbody>
                </table>
              </div>
            )}
            {book.signedTotals.some((t) => t.signedQty !== '0') && (
              <div style={{ marginTop: 12 }}>
                <div style={{ fontWeight: 600, marginBottom: 6 }}>{translate('Signed by the client engineer, per line')}</div>
                <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
                  <thead><tr><th style={{ textAlign: 'left' }}>{translate('Work')}</th><th>{translate('Signed quantity')}</th><th>{translate('Measured on RA bills')}</th></tr></thead>
                  <tbody>{shown.map((t) => (
                    <tr key={t.boqLineId} data-signed={t.lineNo}><td>{`${t.lineNo}. ${t.description}`}</td>
                      <td>{`${t.signedQty} ${unitWord(t.unit)}`}</td><td>{`${t.billedQty} ${unitWord(t.unit)}`}</td></tr>
                  ))}</tbody>
                </table>
                <div className="muted" style={{ fontSize: 12, marginTop: 6 }}>{translate('A new RA bill can take its quantities from here with "Use signed quantities".')}</div>
              </div>
            )}
          </>
        );
      }}</Loaded>
    </div>
  );
}
