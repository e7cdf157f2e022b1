// One job-work challan: its status and due day, the legal notes, what was sent and what became of
// it, the movement form, moving the due day, the PDF and cancelling.
import { useRef, useState } from 'react';
import { markText, translate } from '../../i18n/translate';
import { newIdempotencyKey } from '../../cloud/ids';
import { formatMoney } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { useLoad } from '../../shell/state/useLoad';
import { useOnline } from '../../shell/state/hooks';
import { OfflineNotice } from '../desk/OfflineNotice';
import { useTicketAct } from '../tickets/useTicketAct';
import { istToday, qtyWithUnit } from '../factory/factoryBits';
import { qtyThousandths } from '../factory/mfgJobs';
import { addEntry, cancelChallan, declarePlace, getChallan, moveDueDay, saveChallanPdf, voidEntry, type JobWorkChallan } from './api';
import { jobWorkReturnProblem, kindLabel, movementLabel, movementsFor, type MovementKind } from './jobChallanRules';
import { dayText, Field, StatusText, Warning } from './parts';

const LINE_HEADS = [markText('Goods'), markText('HSN'), markText('Sent'), markText('Value'), markText('Came back'), markText('Lost'), markText('Sold'), markText('Still out')];
const ENTRY_HEADS = [markText('Date'), markText('Goods'), markText('What happened'), markText('Quantity'), ''];

/** A reason asked in the web view's own box; an empty or declined answer is none. */
function askReason(question: string): string | null {
  const answer = window.prompt(question);
  return answer && answer.trim() ? answer.trim() : null;
}

function MovementForm({ c, busy, online, onSave }: { c: JobWorkChallan; busy: boolean; online: boolean; onSave: (b: { lineId: string; kind: string; quantity: string; returnedOn: string }) => Promise<boolean> }) {
  const open = c.lines.filter((l) => (qtyThousandths(l.left) ?? 0) > 0);
  const [lineId, setLineId] = useState(open.length === 1 ? open[0].id : '');
  const [kind, setKind] = useState<MovementKind>('RETURNED');
  const [quantity, setQuantity] = useState('');
  const [day, setDay] = useState(istToday());
  const [problem, setProblem] = useState<string | null>(null);
  const today = istToday();
  const save = async () => {
    const line = open.find((l) => l.id === lineId);
    const p = !line ? translate('Pick the goods') : jobWorkReturnProblem(line.left, quantity);
    setProblem(p);
    if (p) return;
    if (await onSave({ lineId, kind, quantity: quantity.trim(), returnedOn: day })) {
      setLineId(open.length === 1 ? open[0].id : ''); setKind('RETURNED'); setQuantity(''); setDay(istToday());
    }
  };
  return (
    <div className="card tk-card" data-movement-form>
      {problem && <div className="error" role="alert">{problem}</div>}
      <div className="tk-grid">
        <Field label={translate('Goods')}>
          <select value={lineId} onChange={(e) => setLineId(e.target.value)}>
            <option value="">—</option>
            {open.map((l) => <option key={l.id} value={l.id}>{`${l.description} (${qtyWithUnit(l.left, l.unit)})`}</option>)}
          </select>
        </Field>
        <Field label={translate('What happened')}>
          <select value={kind} onChange={(e) => setKind(e.target.value as MovementKind)}>
            {movementsFor(c.direction).map((m) => <option key={m.value} value={m.value}>{translate(m.label)}</option>)}
          </select>
        </Field>
        <Field label={translate('Quantity')}><input aria-label={translate('Quantity')} inputMode="decimal" value={quantity} onChange={(e) => setQuantity(e.target.value)} /></Field>
        <Field label={translate('Date')}><input type="date" min={c.sentOn} max={today} value={day} onChange={(e) => setDay(e.target.value)} /></Field>
        <span className="tk-field"><button type="button" className="btn primary" disabled={busy || !online} onClick={() => void save()}>{translate('Save entry')}</button></span>
      </div>
    </div>
  );
}

function DueMove({ c, busy, online, onSave }: { c: JobWorkChallan; busy: boolean; online: boolean; onSave: (day: string, reason: string) => void }) {
  const [asking, setAsking] = useState(false);
  const current = c.dueOn ?? '';
  const [day, setDay] = useState(current);
  const [reason, setReason] = useState('');
  if (!asking) return <div><button type="button" className="btn link" onClick={() => setAsking(true)}>{translate('Move the due day (owner or admin)')}</button></div>;
  const ok = !!day && day >= current && !!reason.trim();
  return (
    <div className="card tk-card" data-due-move>
      <Warning>{translate('This breaks the one-year / three-year limit for goods to come back (CGST Act s.143). Only the Commissioner can extend it by law. You are responsible, and your CA will see this.')}</Warning>
      <div className="tk-grid" style={{ marginTop: 10 }}>
        <Field label={translate('New due day')}><input type="date" min={current} value={day} onChange={(e) => setDay(e.target.value)} /></Field>
        <Field label={translate('Why (the Commissioner’s order, etc.)')}><input value={reason} maxLength={300} onChange={(e) => setReason(e.target.value)} /></Field>
        <span className="tk-field"><button type="button" className="btn primary" disabled={!ok || busy || !online} onClick={() => onSave(day, reason.trim())}>{translate('Move the due day')}</button></span>
      </div>
    </div>
  );
}

export function ChallanPage({ id, open }: { id: string; open: (r: Partial<Route>) => void }) {
  const online = useOnline();
  const [form, setForm] = useState(0);
  const { tick, busy, error, act } = useTicketAct(() => {});
  const load = useLoad(() => getChallan(id), [id, tick]);
  const entryKey = useRef(newIdempotencyKey());
  const c = load.data;
  const back = <button type="button" className="btn link" onClick={() => open({})}>{translate('All challans')}</button>;
  if (!c) return <>{back}{load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <div className="muted">…</div>}</>;
  const out = c.direction === 'OUT';
  const lineName = (lineId: string) => c.lines.find((l) => l.id === lineId)?.description ?? '';
  const canMove = c.status === 'OPEN' && c.lines.some((l) => (qtyThousandths(l.left) ?? 0) > 0);
  const canCancel = c.status !== 'CANCELLED' && c.entries.every((e) => e.voided);
  const moved = !!c.extendedTo;
  const head = [out ? translate('Goods sent out') : translate('Goods received to process'), dayText(c.sentOn), c.process, kindLabel(c.goodsKind)].filter(Boolean).join(' · ');
  const saveEntry = async (b: { lineId: string; kind: string; quantity: string; returnedOn: string }) => {
    const done = await act(() => addEntry(c.id, b, entryKey.current));
    if (done) { entryKey.current = newIdempotencyKey(); setForm((n) => n + 1); }
    return done;
  };
  const cancelEntry = (entryId: string) => {
    const reason = askReason(translate('Why is this entry cancelled?'));
    if (reason) void act(() => voidEntry(c.id, entryId, reason));
  };
  const cancel = () => {
    const reason = askReason(translate('Why is this challan cancelled? Stock is put back.'));
    if (reason) void act(() => cancelChallan(c.id, reason));
  };
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 12 }} data-challan={c.id}>
      <div>{back}</div>
      <OfflineNotice what={translate('Job-work challans')} serverFigures />
      {error && <div className="error" role="alert">{error}</div>}
      <div className="card tk-card">
        <div className="between" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'center' }}>
          <h2 style={{ margin: 0 }}>{[c.number, c.workerName].join(' · ')}</h2>
          <StatusText c={c} />
        </div>
        <div className="muted" style={{ marginTop: 4 }}>{head}</div>
        <div style={{ marginTop: 8 }} data-due-line>
          {c.dueOn ? (
            <>{(out ? translate('To come back by') : translate('To go back by'))} <b>{dayText(c.dueOn)}</b>
              {moved && <> {translate('moved')} ({c.extendReason})</>}</>
          ) : translate('No time limit for this kind of goods')}
        </div>
        <div style={{ display: 'flex', flexDirection: 'column', gap: 6, marginTop: 8 }}>
          {c.deemedSupply?.note && <Warning>{c.deemedSupply.note}</Warning>}
          {c.dueSoon && !c.overdue && <div>{translate('Goods are due back within 30 days.')}</div>}
          {out && c.workerUnregistered && !c.declaredPlace && (
            <Warning>
              {translate('The job worker has no GSTIN. Before goods are sold from his place, declare it as your additional place of business.')}{' '}
              <button type="button" className="btn link" disabled={busy || !online} onClick={() => void act(() => declarePlace(c.id, newIdempotencyKey()))}>{translate('Declare it')}</button>
            </Warning>
          )}
          {c.ewayNeeded && (
            <div style={{ fontSize: 13 }}>
              {translate('The goods cross a state line: an e-way bill is needed whatever the value (not for gems and jewellery). It is made on the government portal; making it from here is Available after registration.')}
              {c.ewayBillNumber && <> {translate('E-way bill')} <b>{c.ewayBillNumber}</b></>}
            </div>
          )}
        </div>
      </div>

      <div className="card tk-card">
        <div className="tk-scroll">
          <table className="table" style={{ width: '100%', fontSize: 12.5 }} data-lines>
            <thead><tr>{LINE_HEADS.map((h) => <th key={h} style={{ textAlign: 'left' }}>{translate(h)}</th>)}</tr></thead>
            <tbody>
              {c.lines.map((l) => (
                <tr key={l.id}>
                  <td>{l.description}</td><td>{l.hsn || '—'}</td><td>{qtyWithUnit(l.quantity, l.unit)}</td>
                  <td>{l.valuePaise ? formatMoney(l.valuePaise) : '—'}</td><td>{l.returned}</td><td>{l.waste}</td><td>{l.sold}</td>
                  <td data-left={l.id}><b>{l.left}</b></td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
        {c.entries.length > 0 && (
          <div className="tk-scroll" style={{ marginTop: 12 }}>
            <table className="table" style={{ width: '100%', fontSize: 12.5 }} data-entries>
              <thead><tr>{ENTRY_HEADS.map((h) => <th key={h} style={{ textAlign: 'left' }}>{h ? translate(h) : ''}</th>)}</tr></thead>
              <tbody>
                {c.entries.map((e) => (
                  <tr key={e.id}>
                    <td>{dayText(e.returnedOn)}</td><td>{lineName(e.lineId)}</td><td>{movementLabel(e.kind)}</td>
                    <td>{e.quantity}{e.voided && <> ({translate('Cancelled')})</>}</td>
                    <td>{!e.voided && c.status !== 'CANCELLED' && (
                      <button type="button" className="btn link" disabled={busy || !online} onClick={() => cancelEntry(e.id)}>{translate('Cancel')}</button>
                    )}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </div>

      {canMove && <MovementForm key={form} c={c} busy={busy} online={online} onSave={saveEntry} />}
      {c.status === 'OPEN' && c.dueOn && <DueMove key={`${c.dueOn}-${tick}`} c={c} busy={busy} online={online} onSave={(day, reason) => void act(() => moveDueDay(c.id, day, reason))} />}

      <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
        <button type="button" className="btn" disabled={!online} onClick={() => void act(() => saveChallanPdf(c.id, c.number))}>{translate('Download the challan (PDF)')}</button>
        {canCancel && <button type="button" className="btn danger" disabled={busy || !online} onClick={cancel}>{translate('Cancel the challan')}</button>}
      </div>
    </div>
  );
}
