// A new job-work challan: out to a job worker (items of the list leave stock) or in from an owner
// (not the shop's goods, no stock moves), with its rows of goods. The cloud gives the number.
import { useRef, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { newIdempotencyKey } from '../../cloud/ids';
import { currencySymbol } from '../../shell/format';
import { useOnline } from '../../shell/state/hooks';
import { ItemSearchPick, PartySearchPick, istToday } from '../factory/factoryBits';
import { getProduct } from '../../cloud/endpoints/products';
import { createChallan } from './api';
import { blankRow, challanPayload, challanProblem, DIRECTIONS, GOODS_KINDS, type ChallanForm as Form, type Direction, type GoodsKind, type GoodsRow } from './jobChallanRules';
import { failureText, Field } from './parts';

// The goods get the room; HSN, unit and quantity are short.
const TAIL = 'minmax(72px, .7fr) minmax(64px, .6fr) minmax(80px, .8fr) minmax(90px, .9fr) auto';
const OUT_ROW = `minmax(150px, 1.4fr) minmax(150px, 2fr) ${TAIL}`;
const IN_ROW = `minmax(180px, 2.5fr) ${TAIL}`;

const fresh = (): Form => ({
  direction: 'OUT', party: null, goodsKind: 'INPUTS', process: '', sentOn: istToday(), vehicleNo: '', ewayBillNumber: '', notes: '',
  declaredPlace: false, rows: [blankRow()],
});

// Picking an item fills the row's unit and HSN from the item.
async function itemFacts(id: string): Promise<{ unit?: string; hsn?: string }> {
  try {
    const p = await getProduct(id);
    return { unit: typeof p?.unit === 'string' ? p.unit : undefined, hsn: typeof p?.hsnCode === 'string' ? p.hsnCode : undefined };
  } catch {
    return {};
  }
}

export function ChallanForm({ onSaved, onClose }: { onSaved: (id: string) => void; onClose: () => void }) {
  const online = useOnline();
  const [f, setF] = useState<Form>(fresh);
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const key = useRef(newIdempotencyKey());
  const today = istToday();
  const out = f.direction === 'OUT';
  const set = (patch: Partial<Form>) => setF((v) => ({ ...v, ...patch }));
  const setRow = (i: number, patch: Partial<GoodsRow>) => setF((v) => ({ ...v, rows: v.rows.map((r, j) => (j === i ? { ...r, ...patch } : r)) }));
  const pickItem = (i: number, item: { id: string; name: string } | null) => {
    setRow(i, { item });
    if (item) void itemFacts(item.id).then((facts) => setRow(i, { ...(facts.unit ? { unit: facts.unit } : {}), ...(facts.hsn ? { hsn: facts.hsn } : {}) }));
  };
  const save = async () => {
    const p = challanProblem(f);
    setProblem(p);
    if (p) return;
    setBusy(true);
    try {
      const { id } = await createChallan(challanPayload(f), key.current);
      key.current = newIdempotencyKey();
      setF(fresh());
      onSaved(id);
    } catch (e) {
      setProblem(failureText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="card tk-card" data-challan-form>
      <div className="between" style={{ marginBottom: 10 }}>
        <h3 style={{ margin: 0 }}>{translate('New job-work challan')}</h3>
        <button type="button" className="btn link" onClick={onClose}>{translate('Close')}</button>
      </div>
      {problem && <div className="error" role="alert">{problem}</div>}
      <div className="tk-grid">
        <Field label={translate('Direction')}>
          <select value={f.direction} onChange={(e) => set({ direction: e.target.value as Direction, party: null })}>
            {DIRECTIONS.map((d) => <option key={d.value} value={d.value}>{translate(d.label)}</option>)}
          </select>
        </Field>
        <Field label={(out ? translate('Job worker') : translate('Owner of the goods'))}>
          <PartySearchPick key={f.direction} label={(out ? translate('Job worker') : translate('Owner of the goods'))} value={f.party}
            onPick={(party) => set({ party })} type={out ? 'VENDOR' : 'CUSTOMER'} />
        </Field>
        <Field label={translate('Kind of goods')}>
          <select value={f.goodsKind} onChange={(e) => set({ goodsKind: e.target.value as GoodsKind })}>
            {GOODS_KINDS.map((k) => <option key={k.value} value={k.value}>{translate(k.label)}</option>)}
          </select>
        </Field>
        <Field label={translate('Process (dyeing, plating…)')}><input value={f.process} maxLength={80} onChange={(e) => set({ process: e.target.value })} /></Field>
        <Field label={translate('Date')}><input type="date" max={today} value={f.sentOn} onChange={(e) => set({ sentOn: e.target.value > today ? today : e.target.value })} /></Field>
        <Field label={translate('Vehicle no.')}><input value={f.vehicleNo} maxLength={20} onChange={(e) => set({ vehicleNo: e.target.value })} /></Field>
        <Field label={translate('E-way bill no. (if you have one)')}><input inputMode="numeric" value={f.ewayBillNumber} maxLength={12} onChange={(e) => set({ ewayBillNumber: e.target.value })} /></Field>
        <Field label={translate('Note')}><input value={f.notes} maxLength={500} onChange={(e) => set({ notes: e.target.value })} /></Field>
      </div>
      <div className="muted" style={{ margin: '14px 0 8px', fontSize: 13 }}>
        {out ? translate('The goods you send. An item from your list leaves your stock and comes back when the goods return.')
          : translate('The goods you receive. They are not yours, so no stock moves.')}
      </div>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 10 }} data-goods-rows>
        {f.rows.map((r, i) => (
          <div key={i} className="tk-grid" style={{ gridTemplateColumns: out ? OUT_ROW : IN_ROW }} data-goods-row={i}>
            {out && <Field label={translate('Item (optional)')}><ItemSearchPick label={translate('Item (optional)')} value={r.item} onPick={(item) => pickItem(i, item)} /></Field>}
            <Field label={translate('Goods')}><input aria-label={translate('Goods')} value={r.description} maxLength={200} onChange={(e) => setRow(i, { description: e.target.value })} /></Field>
            <Field label={translate('HSN')}><input value={r.hsn} maxLength={8} inputMode="numeric" onChange={(e) => setRow(i, { hsn: e.target.value })} /></Field>
            <Field label={translate('Unit')}><input value={r.unit} maxLength={10} onChange={(e) => setRow(i, { unit: e.target.value })} /></Field>
            <Field label={translate('Quantity')}><input aria-label={translate('Quantity')} inputMode="decimal" value={r.quantity} onChange={(e) => setRow(i, { quantity: e.target.value })} /></Field>
            <Field label={translateWith('Value ({0})', currencySymbol())}><input inputMode="decimal" value={r.value} onChange={(e) => setRow(i, { value: e.target.value })} /></Field>
            {f.rows.length > 1 && (
              <span className="tk-field" style={{ justifyContent: 'flex-end' }}>
                <button type="button" className="btn link" onClick={() => set({ rows: f.rows.filter((_, j) => j !== i) })}>{translate('Remove')}</button>
              </span>
            )}
          </div>
        ))}
      </div>
      <div className="row" style={{ gap: 8, marginTop: 10 }}>
        <button type="button" className="btn" onClick={() => set({ rows: [...f.rows, blankRow()] })}>{translate('Add goods')}</button>
      </div>
      {out && (
        <label className="row" style={{ gap: 8, marginTop: 12, alignItems: 'center' }}>
          <input type="checkbox" checked={f.declaredPlace} onChange={(e) => set({ declaredPlace: e.target.checked })} />
          <span>{translate('The job worker is not registered: I declare his place as my additional place of business')}</span>
        </label>
      )}
      <div className="row" style={{ gap: 10, marginTop: 14, alignItems: 'center', flexWrap: 'wrap' }}>
        <button type="button" className="btn primary" disabled={!online || busy} onClick={() => void save()}>{translate('Save challan')}</button>
        {!online && <span className="muted">{translate('Needs the internet: the challan gets its number online')}</span>}
      </div>
    </div>
  );
}
