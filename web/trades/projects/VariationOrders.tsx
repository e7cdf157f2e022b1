// Variation orders: extra work and changed quantities the client orders; approved ones join the BOQ.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';
import { translate, translateWith } from '../../i18n/translate';
import { istDay, toPaise } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { BOQ_UNITS, orderLineOk, unitWord, type OrderLineForm } from './rules';
import { FigureRow, SheetPill, joinDot, money, useProjectAction, type ContractProject } from './parts';

interface OrderLine { lineNo: number; kind: 'ADD' | 'CHANGE'; boqLineId?: string | null; description: string; unit: string; qty: string; ratePaise: number; valuePaise: number }
interface Order {
  id: string; number: number; label?: string; title: string; reason?: string; clientRef?: string; orderedOn: string; status: string; valuePaise: number;
  decidedByName?: string | null; decisionNote?: string | null; lines: OrderLine[];
}
interface Reply { originalContractValuePaise: number; variationPaise: number; contractValuePaise: number; items: Order[] }

const signed = (paise: number) => (paise < 0 ? `− ${money(-paise)}` : money(paise));
const blankLine = (): OrderLineForm => ({ kind: 'ADD', boqLineId: '', description: '', unit: 'NOS', qty: '', rate: '' });

export function VariationOrders({ project, onChanged, onSignedOut }: { project: ContractProject; onChanged: () => void; onSignedOut?: () => void }) {
  const load = useLoad(async () => {
    const r = (await tradeCalls.listContractProjectVariations(project.id, { page: 1 })) as Reply;
    return { ...r, items: itemsOf<Order>(r) };
  }, [project.id], onSignedOut);
  const [editing, setEditing] = useState<Order | 'new' | null>(null);
  const [deciding, setDeciding] = useState<Order | null>(null);
  const closed = project.status === 'CLOSED';
  const done = () => { setEditing(null); setDeciding(null); load.reload(); onChanged(); };
  if (editing) return <OrderForm project={project} order={editing === 'new' ? null : editing} onDone={done} onCancel={() => setEditing(null)} />;
  if (deciding) return <DecisionForm order={deciding} onDone={done} onCancel={() => setDeciding(null)} />;
  return (
    <Loaded load={load}>{(r) => (
      <div className="variation-orders">
        <FigureRow label={translate('Contract value as signed')} value={money(r.originalContractValuePaise)} />
        <FigureRow label={translate('Approved variation orders')} value={r.variationPaise > 0 ? `+ ${money(r.variationPaise)}` : signed(r.variationPaise)} />
        <FigureRow label={translate('Contract value now')} value={money(r.contractValuePaise)} strong />
        <button type="button" className="btn primary" style={{ margin: '8px 0' }} disabled={closed} onClick={() => setEditing('new')}>{translate('+ New variation order')}</button>
        {r.items.length === 0 && <div className="muted">{translate('No variation orders yet. Extra work and changed quantities go here, and into the bill of quantities once the client approves them.')}</div>}
        {r.items.map((o) => (
          <div key={o.id} className="card" data-order={o.number} style={{ padding: 10, borderRadius: 10, marginTop: 8 }}>
            <div className="between" style={{ gap: 8, flexWrap: 'wrap' }}>
              <span className="row" style={{ gap: 8, alignItems: 'center' }}><strong>{joinDot([o.label ?? String(o.number), o.title])}</strong><SheetPill status={o.status} /></span>
              <strong>{signed(o.valuePaise)}</strong>
            </div>
            <div className="muted" style={{ fontSize: 12 }}>{joinDot([o.orderedOn, o.clientRef ? translateWith('Client ref. {0}', o.clientRef) : null,
              o.decidedByName ? translateWith('Decided by {0}', o.decidedByName) : null, o.decisionNote])}</div>
            {o.lines.map((l) => (
              <div key={l.lineNo} style={{ fontSize: 12.5 }}>{`${translate(l.kind === 'ADD' ? 'Extra' : 'Change')}: ${l.description}, ${l.qty} ${unitWord(l.unit)} ${translate('at')} ${money(l.ratePaise)} = ${signed(l.valuePaise)}`}</div>
            ))}
            {o.status === 'DRAFT' && !closed && (
              <div className="row" style={{ gap: 8, marginTop: 6 }}>
                <button type="button" className="btn" onClick={() => setEditing(o)}>{translate('Edit')}</button>
                <button type="button" className="btn" onClick={() => setDeciding(o)}>{translate('Client decision')}</button>
              </div>
            )}
          </div>
        ))}
      </div>
    )}</Loaded>
  );
}

function OrderForm({ project, order, onDone, onCancel }: { project: ContractProject; order: Order | null; onDone: () => void; onCancel: () => void }) {
  const lines = project.boq.filter((l) => l.isActive !== false);
  const [title, setTitle] = useState(order?.title ?? '');
  const [ref, setRef] = useState(order?.clientRef ?? '');
  const [day, setDay] = useState(order?.orderedOn ?? istDay());
  const [reason, setReason] = useState(order?.reason ?? '');
  const [rows, setRows] = useState<OrderLineForm[]>(() => (order?.lines.length
    ? order.lines.map((l) => ({ kind: l.kind, boqLineId: l.boqLineId ?? '', description: l.kind === 'ADD' ? l.description : '', unit: l.unit, qty: l.qty, rate: l.kind === 'ADD' ? (l.ratePaise / 100).toFixed(2) : '' }))
    : [blankLine()]));
  const act = useProjectAction();
  const set = (i: number, patch: Partial<OrderLineForm>) => setRows((rs) => rs.map((r, j) => (j === i ? { ...r, ...patch } : r)));
  const ok = title.trim() !== '' && rows.length > 0 && rows.every((r) => orderLineOk(r, toPaise)) && !!day && day <= istDay();
  const save = async () => {
    if (!ok) return;
    const body: Record<string, unknown> = {
      orderedOn: day, title: title.trim(),
      lines: rows.map((r) => (r.kind === 'ADD' ? { kind: 'ADD', description: r.description.trim(), unit: r.unit, qty: r.qty.trim(), ratePaise: toPaise(r.rate) }
        : { kind: 'CHANGE', boqLineId: r.boqLineId, qty: r.qty.trim() })),
    };
    if (reason.trim()) body.reason = reason.trim();
    if (ref.trim()) body.clientRef = ref.trim();
    const r = await act.run(() => (order ? tradeCalls.saveContractProjectsVariation(order.id, body) : tradeCalls.addContractProjectVariation(project.id, body)));
    if (r !== null) onDone();
  };
  return (
    <div className="order-form">
      <strong>{order ? order.label ?? String(order.number) : translate('New variation order')}</strong>
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', margin: '8px 0' }}>
        <label className="field" style={{ flex: '1 1 240px' }}>{translate('What is it for')}<input maxLength={200} value={title} onChange={(e) => setTitle(e.target.value)} /></label>
        <label className="field">{translate('Client letter or approval no.')}<input maxLength={80} value={ref} onChange={(e) => setRef(e.target.value)} /></label>
        <label className="field">{translate('Ordered on')}<input type="date" max={istDay()} value={day} onChange={(e) => setDay(e.target.value)} /></label>
        <label className="field" style={{ flex: '1 1 100%' }}>{translate('Reason')}<input maxLength={500} value={reason} onChange={(e) => setReason(e.target.value)} /></label>
      </div>
      {rows.map((r, i) => (
        <div key={i} className="row" style={{ gap: 6, flexWrap: 'wrap', alignItems: 'flex-end', marginBottom: 6 }}>
          <label className="field">{translate('Kind')}
            <select value={r.kind} onChange={(e) => set(i, { kind: e.target.value as OrderLineForm['kind'] })}>
              <option value="ADD">{translate('Extra item')}</option><option value="CHANGE">{translate('More or less of a line')}</option>
            </select></label>
          {r.kind === 'ADD' ? (
            <>
              <label className="field" style={{ flex: '1 1 200px' }}>{translate('Work')}<input maxLength={300} value={r.description} onChange={(e) => set(i, { description: e.target.value })} /></label>
              <label className="field">{translate('Unit')}<select value={r.unit} onChange={(e) => set(i, { unit: e.target.value })}>{BOQ_UNITS.map(([k, w]) => <option key={k} value={k}>{translate(w)}</option>)}</select></label>
              <label className="field">{translate('Quantity')}<input inputMode="decimal" value={r.qty} style={{ width: 90 }} onChange={(e) => set(i, { qty: e.target.value })} /></label>
              <label className="field">{translate('Rate (₹)')}<input inputMode="decimal" value={r.rate} style={{ width: 100 }} onChange={(e) => set(i, { rate: e.target.value })}
                onBlur={() => { const p = toPaise(r.rate); if (p !== null) set(i, { rate: (p / 100).toFixed(2) }); }} /></label>
            </>
          ) : (
            <>
              <label className="field" style={{ flex: '1 1 200px' }}>{translate('Work')}
                <select value={r.boqLineId} onChange={(e) => set(i, { boqLineId: e.target.value })}>
                  <option value="">{translate('Pick the work')}</option>
                  {lines.map((l) => <option key={l.id} value={l.id}>{`${l.lineNo}. ${l.description}`}</option>)}
                </select></label>
              <label className="field">{translate('Quantity added (minus to take away)')}<input inputMode="decimal" value={r.qty} style={{ width: 110 }} onChange={(e) => set(i, { qty: e.target.value })} /></label>
            </>
          )}
          <button type="button" className="btn" aria-label={translate('Remove')} disabled={rows.length === 1} onClick={() => setRows((rs) => rs.filter((_, j) => j !== i))}>×</button>
        </div>
      ))}
      <div className="muted" style={{ fontSize: 12 }}>{translate('An extra item gets its own rate. More or less of an existing line keeps that line\'s rate. Quorvel works out what the order is worth.')}</div>
      <div className="row" style={{ gap: 8, marginTop: 8 }}>
        <button type="button" className="btn" onClick={() => setRows((rs) => [...rs, blankLine()])}>{translate('+ Add line')}</button>
        <button type="button" className="btn primary" disabled={!ok || act.busy} onClick={() => void save()}>{translate('Save order')}</button>
        <button type="button" className="btn" onClick={onCancel}>{translate('Not now')}</button>
      </div>
      {act.error && <div className="error" role="alert">{act.error}</div>}
    </div>
  );
}

function DecisionForm({ order, onDone, onCancel }: { order: Order; onDone: () => void; onCancel: () => void }) {
  const [who, setWho] = useState('');
  const [day, setDay] = useState(istDay());
  const [note, setNote] = useState('');
  const act = useProjectAction();
  const ok = who.trim() !== '' && !!day && day <= istDay();
  const decide = async (decision: 'APPROVED' | 'REJECTED') => {
    if (!ok) return;
    const body: Record<string, unknown> = { decision, decidedByName: who.trim(), decidedOn: day };
    if (note.trim()) body.decisionNote = note.trim();
    const r = await act.run(() => tradeCalls.decideContractProjectsVariation(order.id, body));
    if (r !== null) onDone();
  };
  return (
    <div className="decision-form">
      <strong>{translateWith('{0}: the client decides', order.label ?? String(order.number))}</strong>
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', margin: '8px 0' }}>
        <label className="field">{translate('Who at the client decided')} *<input maxLength={120} value={who} onChange={(e) => setWho(e.target.value)} /></label>
        <label className="field">{translate('Decided on')}<input type="date" max={istDay()} value={day} onChange={(e) => setDay(e.target.value)} /></label>
        <label className="field" style={{ flex: '1 1 240px' }}>{translate('Note')}<input maxLength={300} value={note} onChange={(e) => setNote(e.target.value)} /></label>
      </div>
      <div className="muted" style={{ fontSize: 12 }}>{translate('Approving adds the lines to the bill of quantities and moves the contract value. A decided order cannot be changed; make another order the other way.')}</div>
      <div className="row" style={{ gap: 8, marginTop: 8 }}>
        <button type="button" className="btn primary" disabled={!ok || act.busy} onClick={() => void decide('APPROVED')}>{translate('Approved by the client')}</button>
        <button type="button" className="btn danger" disabled={!ok || act.busy} onClick={() => void decide('REJECTED')}>{translate('Refused by the client')}</button>
        <button type="button" className="btn" onClick={onCancel}>{translate('Not now')}</button>
      </div>
      {act.error && <div className="error" role="alert">{act.error}</div>}
    </div>
  );
}

