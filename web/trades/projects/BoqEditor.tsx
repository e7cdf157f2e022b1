// The bill of quantities: one row per work with unit, contract quantity, rate, service and state,
// saved whole; billed lines keep their unit, rate, service and state. Rate-book rows add lines.
import { useEffect, useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { listServiceItems } from '../../cloud/endpoints/products';
import { itemsOf } from '../../cloud/endpoints/request';
import { GST_STATES } from '../../billing/settings';
import { translate, translateWith } from '../../i18n/translate';
import { toPaise } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { OfflineNotice } from '../desk/OfflineNotice';
import { BOQ_UNITS, boqDuplicates, parseMillis, rateBookLine, rupeesForForm, type RateBookItem } from './rules';
import { Head, PROJECTS, Section, errorText, money, type BoqLine, type ContractProject, type DeskProps } from './parts';

interface Row { key: string; id?: string; description: string; unit: string; qty: string; rate: string; serviceItemId: string; siteStateCode: string; locked: boolean; billedQty?: string }
interface Service { id: string; name: string; sacCode?: string | null }

let seq = 0;
const rowOf = (l: BoqLine): Row => ({
  key: l.id, id: l.id, description: l.description, unit: l.unit, qty: l.contractQty, rate: rupeesForForm(l.ratePaise),
  serviceItemId: l.serviceItemId ?? '', siteStateCode: l.siteStateCode ?? '', locked: !!l.locked, billedQty: l.billedQty,
});
const blank = (): Row => ({ key: `new-${++seq}`, description: '', unit: 'SQM', qty: '', rate: '', serviceItemId: '', siteStateCode: '', locked: false });

export function BoqEditor({ id, go, onSignedOut }: DeskProps & { id: string }) {
  const load = useLoad(async () => (await tradeCalls.getContractProject(id)) as ContractProject, [id], onSignedOut);
  return (
    <div className="projects-desk">
      <OfflineNotice what={translate(PROJECTS)} />
      <Loaded load={load}>{(p) => <BoqBody project={p} go={go} />}</Loaded>
    </div>
  );
}

function BoqBody({ project, go }: { project: ContractProject; go: DeskProps['go'] }) {
  const [rows, setRows] = useState<Row[]>(() => {
    const active = project.boq.filter((l) => l.isActive !== false).map(rowOf);
    return active.length ? active : [blank()];
  });
  const [services, setServices] = useState<Service[]>([]);
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  useEffect(() => {
    listServiceItems({ page: 1, search: '' }).then((r) => setServices(itemsOf<Service>(r))).catch(() => setServices([]));
  }, []);
  const closed = project.status === 'CLOSED';
  const set = (key: string, patch: Partial<Row>) => setRows((rs) => rs.map((r) => (r.key === key ? { ...r, ...patch } : r)));
  const savedTotal = project.figures?.boqTotalPaise ?? 0;
  const over = savedTotal - project.contractValuePaise;
  const repeats = boqDuplicates(rows.map((r) => ({ description: r.description, unit: r.unit, ratePaise: toPaise(r.rate) })));
  const rowOk = (r: Row) => r.description.trim() !== '' && (parseMillis(r.qty) ?? 0) > 0 && (toPaise(r.rate) ?? 0) > 0;
  const ok = !closed && rows.length > 0 && rows.every(rowOk);

  const save = async () => {
    if (!ok) return;
    const lines = rows.map((r) => {
      const l: Record<string, unknown> = { description: r.description.trim(), unit: r.unit, contractQty: r.qty.trim(), ratePaise: toPaise(r.rate) };
      if (r.id) l.id = r.id;
      if (r.serviceItemId) l.serviceItemId = r.serviceItemId;
      if (r.siteStateCode) l.siteStateCode = r.siteStateCode;
      return l;
    });
    setBusy(true); setErr(null);
    try {
      await tradeCalls.saveContractProjectBoq(project.id, { lines });
      go({ name: 'projects', id: project.id });
    } catch (e) { setErr(errorText(e, 'Could not save the bill of quantities')); } finally { setBusy(false); }
  };

  return (
    <>
      <Head title={translateWith('Bill of quantities — {0}', project.name)}
        sub={<>{translate('Contract value')}: <strong>{money(project.contractValuePaise)}</strong>
          {savedTotal > 0 && <> · {translate('Bill of quantities total (as saved)')}: <strong>{money(savedTotal)}</strong></>}</>}
        right={<button type="button" className="btn" onClick={() => go({ name: 'projects', id: project.id })}>{translate('← The project')}</button>} />
      {over > 0 && <div className="notice" style={{ marginBottom: 10 }}>{translateWith('The bill of quantities is {0} more than the contract value. Check the rates and quantities, or the contract value.', money(over))}</div>}
      {repeats.length > 0 && (
        <div className="notice" role="status" style={{ marginBottom: 10 }}>
          {repeats.map((d) => <div key={d.line}>{translateWith('Line {0} repeats line {1}: the same work, unit and rate are listed twice', d.line, d.sameAs)}</div>)}
          <div className="muted" style={{ fontSize: 12 }}>{translate('This is only a warning: the lines are saved as you typed them. Check it is not a typing slip.')}</div>
        </div>
      )}
      <Section title={null}>
        <div style={{ overflowX: 'auto' }}>
          <table className="table boq-table" style={{ width: '100%', fontSize: 12.5, minWidth: 1020 }}>
            <thead><tr>
              <th style={{ textAlign: 'left' }}>#</th><th style={{ textAlign: 'left' }}>{translate('Work')}</th><th>{translate('Unit')}</th>
              <th>{translate('Contract quantity')}</th><th>{translate('Rate (₹)')}</th><th>{translate('Billed on (GST by its SAC)')}</th>
              <th>{translate('Site state')}</th><th />
            </tr></thead>
            <tbody>
              {rows.map((r, i) => {
                const ratePaise = toPaise(r.rate);
                return (
                  <tr key={r.key} data-boq-row={i + 1}>
                    <td>{i + 1}</td>
                    <td style={{ minWidth: 220 }}>
                      <input aria-label={translate('Work')} value={r.description} maxLength={300} placeholder={translate('e.g. Brick masonry 230 mm')}
                        onChange={(e) => set(r.key, { description: e.target.value })} style={{ width: '100%' }} />
                      {r.locked && <div className="muted" style={{ fontSize: 11 }}>{translateWith('Billed so far: {0} — the rate and unit cannot change', r.billedQty ?? '')}</div>}
                    </td>
                    <td><select aria-label={translate('Unit')} value={r.unit} disabled={r.locked} style={{ minWidth: 104 }} onChange={(e) => set(r.key, { unit: e.target.value })}>
                      {BOQ_UNITS.map(([k, w]) => <option key={k} value={k}>{translate(w)}</option>)}</select></td>
                    <td><input aria-label={translate('Contract quantity')} inputMode="decimal" value={r.qty} style={{ width: 110 }} onChange={(e) => set(r.key, { qty: e.target.value })} /></td>
                    <td><input aria-label={translate('Rate (₹)')} inputMode="decimal" value={r.rate} style={{ width: 110 }} disabled={r.locked}
                      title={ratePaise === 0 ? translate('The rate must be more than ₹0') : undefined} onChange={(e) => set(r.key, { rate: e.target.value })} /></td>
                    <td><select aria-label={translate('Billed on (GST by its SAC)')} value={r.serviceItemId} disabled={r.locked} style={{ minWidth: 200 }} onChange={(e) => set(r.key, { serviceItemId: e.target.value })}>
                      <option value="">{translate('Works contract (made for you)')}</option>
                      {services.map((s) => <option key={s.id} value={s.id}>{`${s.name}${s.sacCode ? ` · SAC ${s.sacCode}` : ''}`}</option>)}
                    </select></td>
                    <td><select aria-label={translate('Site state')} value={r.siteStateCode} disabled={r.locked} style={{ minWidth: 170 }} onChange={(e) => set(r.key, { siteStateCode: e.target.value })}>
                      <option value="">{translate('The project\'s state')}</option>
                      {GST_STATES.map(([c, n]) => <option key={c} value={c}>{`${c} · ${n}`}</option>)}
                    </select></td>
                    <td><button type="button" className="btn" aria-label={translate('Remove')} disabled={r.locked}
                      title={r.locked ? translate('This line is billed: it stays.') : undefined}
                      onClick={() => setRows((rs) => rs.filter((x) => x.key !== r.key))}>×</button></td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
        <div className="row" style={{ gap: 8, marginTop: 10, flexWrap: 'wrap' }}>
          <button type="button" className="btn" disabled={closed} onClick={() => setRows((rs) => [...rs, blank()])}>{translate('+ Add a line')}</button>
        </div>
        <RateBookPicker onUse={(item) => {
          const l = rateBookLine(item);
          setNotice(l.notice);
          setRows((rs) => [...rs.filter((r) => r.description.trim() || r.qty || r.rate), { ...blank(), description: l.description, unit: l.unit, rate: l.rate, qty: l.qty }]);
        }} />
        {notice && <div className="notice" style={{ marginTop: 8 }}>{notice}</div>}
        <div className="muted" style={{ fontSize: 12, marginTop: 10 }}>{translate('The rate is per unit, before GST. The GST rate is the law\'s for the service\'s SAC code.')}</div>
        <div className="row" style={{ gap: 10, marginTop: 12 }}>
          <button type="button" className="btn primary" disabled={!ok || busy} onClick={() => void save()}>{translate('Save bill of quantities')}</button>
        </div>
        {err && <div className="error" role="alert" style={{ marginTop: 8 }}>{err}</div>}
      </Section>
    </>
  );
}

interface RateBook { id: string; name?: string; isActive?: boolean }

export function RateBookPicker({ onUse }: { onUse: (item: RateBookItem) => void }) {
  const [open, setOpen] = useState(false);
  const [books, setBooks] = useState<RateBook[] | null>(null);
  const [book, setBook] = useState('');
  const [q, setQ] = useState('');
  const [items, setItems] = useState<RateBookItem[] | null>(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    if (!open || books) return;
    tradeCalls.listContractProjectsGovRateBooks({ page: 1 }).then((r) => {
      const active = itemsOf<RateBook>(r).filter((b) => b.isActive !== false);
      setBooks(active);
      setBook(active[0]?.id ?? '');
    }).catch(() => setBooks([]));
  }, [open, books]);
  const search = async () => {
    if (!book) return;
    setBusy(true);
    try {
      const r = await tradeCalls.listContractProjectsGovRateBookItems(book, q.trim() ? { q: q.trim(), page: 1 } : { page: 1 });
      setItems(itemsOf<RateBookItem>(r).slice(0, 100));
    } catch { setItems([]); } finally { setBusy(false); }
  };
  if (!open) return <button type="button" className="btn" style={{ marginTop: 8 }} onClick={() => setOpen(true)}>{translate('Add from a rate book')}</button>;
  return (
    <div className="card" style={{ padding: 12, borderRadius: 12, marginTop: 10 }}>
      <button type="button" className="btn" onClick={() => setOpen(false)}>{translate('Close the rate book')}</button>
      {books === null ? <div className="muted">{translate('Loading…')}</div>
        : books.length === 0 ? <div className="muted" style={{ marginTop: 8 }}>{translate('No rate book is loaded yet. Paste your DSR or SOR book under Government works.')}</div>
          : (
            <>
              <div className="row" style={{ gap: 8, marginTop: 8, flexWrap: 'wrap', alignItems: 'flex-end' }}>
                <label className="field">{translate('Rate book')}
                  <select value={book} onChange={(e) => setBook(e.target.value)}>{books.map((b) => <option key={b.id} value={b.id}>{b.name ?? b.id}</option>)}</select></label>
                <label className="field">{translate('Code or words')}
                  <input value={q} onChange={(e) => setQ(e.target.value)} onKeyDown={(e) => { if (e.key === 'Enter') void search(); }} /></label>
                <button type="button" className="btn" disabled={busy} onClick={() => void search()}>{translate('Search')}</button>
              </div>
              {busy && <div className="muted">{translate('Loading…')}</div>}
              {items && items.length === 0 && <div className="muted">{translate('No rate matches.')}</div>}
              {items && items.length > 0 && (
                <table className="table" style={{ width: '100%', fontSize: 12, marginTop: 8 }}>
                  <thead><tr><th>{translate('Code')}</th><th>{translate('Description')}</th><th>{translate('Unit')}</th><th>{translate('Rate')}</th><th /></tr></thead>
                  <tbody>{items.map((it, i) => (
                    <tr key={`${it.code}-${i}`}><td>{it.code}</td><td>{it.description}</td><td>{it.unit}</td><td>{money(it.ratePaise ?? 0)}</td>
                      <td><button type="button" className="btn" onClick={() => onUse(it)}>{translate('Use')}</button></td></tr>
                  ))}</tbody>
                </table>
              )}
            </>
          )}
    </div>
  );
}
