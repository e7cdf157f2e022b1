// The new-load form: the customer, truck and day, the broker and commission, the chemical papers, and the goods rows.
import { useRef, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { newIdempotencyKey } from '../../cloud/ids';
import { currencySymbol } from '../../shell/format';
import { useOnline } from '../../shell/state/hooks';
import { useAction } from '../../shell/kit/useAction';
import { parseRupees } from '../desk/amounts';
import { ItemSearchPick, PartySearchPick, istToday, type Picked } from '../factory/factoryBits';
import { failureText } from '../tickets/ticketRules';
import { Field } from '../rentals/parts';
import { LOAD_KINDS, newLoadLine, PACK_KINDS, type LoadKind, type LoadLineDraft, type PackKind } from './mfgSections';
import { loadFormProblem, loadPayload, type LoadForm } from './loadRules';
import { createLoad, itemUnit } from './api';

const rupees = (text: string) => parseRupees(text);

const emptyForm = (kind: LoadKind): LoadForm => ({
  customer: null, truckNo: '', driverName: '', loadedOn: istToday(), ewayBillNumber: '', broker: null, commission: '',
  certificateNo: '', safetySheetRef: '', hazardNote: '', notes: '', lines: [newLoadLine(kind)],
});

function GoodsRow({ kind, line, n, many, onChange, onRemove }: {
  kind: LoadKind; line: LoadLineDraft; n: number; many: boolean; onChange: (over: Partial<LoadLineDraft>, forItem?: string) => void; onRemove: () => void;
}) {
  const set = (over: Partial<LoadLineDraft>) => onChange(over);
  const text = (key: keyof LoadLineDraft, label: string, max: number, hint?: string) => (
    <Field label={label}>
      <input maxLength={max} placeholder={hint} value={String(line[key] ?? '')} onChange={(e) => set({ [key]: e.target.value } as Partial<LoadLineDraft>)} />
    </Field>
  );
  // The unit comes with the item's record; it is dropped when another item was picked meanwhile.
  const pick = (p: Picked | null) => {
    set({ item: p, unit: '' });
    if (p) void itemUnit(p.id).then((unit) => onChange({ unit }, p.id)).catch(() => {});
  };
  return (
    <div className="tk-grid" data-goods-row={n} style={{ borderTop: n > 1 ? '1px solid var(--divider)' : undefined, paddingTop: n > 1 ? 10 : 0 }}>
      <Field label={translate('Item')}><ItemSearchPick label={translate('Item')} value={line.item} onPick={pick} /></Field>
      {text('quantity', line.unit ? translateWith('Quantity ({0})', line.unit) : translate('Quantity'), 16)}
      {text('rate', translateWith('Rate ({0})', currencySymbol()), 16)}
      {kind === 'TILES' ? (<>{text('shade', translate('Shade'), 30)}{text('calibre', translate('Calibre'), 30)}{text('grade', translate('Grade'), 30)}</>)
        : (<>{text('batchNo', translate('Batch'), 40)}{text('packSize', translate('Pack size (200 L drum)'), 40)}</>)}
      <Field label={translate('Packed in')}>
        <select value={line.packKind} onChange={(e) => set({ packKind: e.target.value as PackKind })}>
          {PACK_KINDS[kind].map((p) => <option key={p.value} value={p.value}>{translate(p.label)}</option>)}
        </select>
      </Field>
      {text('packCount', translate('How many'), 9)}
      {kind === 'TILES' && line.packKind === 'CARTON' && text('palletCount', translate('Pallets'), 9)}
      {many && <div><button type="button" className="btn link" onClick={onRemove}>{translate('Remove')}</button></div>}
    </div>
  );
}

export function LoadFormCard({ kind, onSaved }: { kind: LoadKind; onSaved: (id: string) => void }) {
  const online = useOnline();
  const [f, setF] = useState<LoadForm>(() => emptyForm(kind));
  const [problem, setProblem] = useState<string | null>(null);
  const key = useRef(newIdempotencyKey());
  const act = useAction({ describe: (e) => failureText(e) });
  const set = (over: Partial<LoadForm>) => { setProblem(null); setF((old) => ({ ...old, ...over })); };
  const setLine = (i: number, over: Partial<LoadLineDraft>, forItem?: string) => setF((old) => ({
    ...old, lines: old.lines.map((x, j) => (j === i && (forItem === undefined || x.item?.id === forItem) ? { ...x, ...over } : x)),
  }));
  const today = istToday();
  const tiles = kind === 'TILES';

  const save = async () => {
    const p = loadFormProblem(f, kind, rupees);
    setProblem(p);
    if (p) return;
    let id: string | null = null;
    const done = await act.run(async () => { id = (await createLoad(loadPayload(f, kind, rupees), key.current)).id; });
    if (done && id) {
      key.current = newIdempotencyKey();
      setF(emptyForm(kind));
      onSaved(id);
    }
  };

  return (
    <div className="card tk-card" data-load-form>
      <h3 style={{ margin: '0 0 10px' }}>{translate(LOAD_KINDS[kind].form)}</h3>
      {(problem || act.error) && <div className="error" role="alert" style={{ marginBottom: 10 }}>{problem ?? act.error}</div>}
      <div className="tk-grid">
        <Field label={translate('Customer')}>
          <PartySearchPick label={translate('Customer')} value={f.customer} onPick={(p) => set({ customer: p })} type="CUSTOMER" />
        </Field>
        <Field label={translate('Truck no.')}><input maxLength={20} value={f.truckNo} onChange={(e) => set({ truckNo: e.target.value })} /></Field>
        <Field label={translate('Driver')}><input maxLength={60} value={f.driverName} onChange={(e) => set({ driverName: e.target.value })} /></Field>
        <Field label={translate('Date')}>
          <input type="date" max={today} value={f.loadedOn} onChange={(e) => set({ loadedOn: e.target.value && e.target.value <= today ? e.target.value : today })} />
        </Field>
        <Field label={translate('E-way bill no. (if you have one)')}>
          <input inputMode="numeric" maxLength={12} value={f.ewayBillNumber} onChange={(e) => set({ ewayBillNumber: e.target.value })} />
        </Field>
        <Field label={tiles ? translate('Broker or agent (optional)') : translate('Agent (optional)')}>
          <PartySearchPick label={tiles ? translate('Broker or agent (optional)') : translate('Agent (optional)')} value={f.broker}
            onPick={(p) => set({ broker: p })} type="" />
        </Field>
        {f.broker && (
          <Field label={translate('Commission %')}>
            <input inputMode="decimal" maxLength={6} value={f.commission} onChange={(e) => set({ commission: e.target.value })} />
          </Field>
        )}
      </div>
      {!tiles && (
        <div className="tk-grid" style={{ marginTop: 10 }}>
          <Field label={translate('Test certificate no.')}><input maxLength={40} value={f.certificateNo} onChange={(e) => set({ certificateNo: e.target.value })} /></Field>
          <Field label={translate('Safety sheet (SDS) ref.')}><input maxLength={80} value={f.safetySheetRef} onChange={(e) => set({ safetySheetRef: e.target.value })} /></Field>
          <Field label={translate('Hazardous goods: class, UN no., handling')} wide>
            <input maxLength={240} value={f.hazardNote} onChange={(e) => set({ hazardNote: e.target.value })} />
          </Field>
        </div>
      )}
      <div className="muted" style={{ fontSize: 12.5, margin: '10px 0' }}>
        {tiles ? translate('Shade, calibre and grade come from the item when you leave them empty. Quantity is in the item\'s own unit (sq m).')
          : translate('Give the batch of what is loaded. The test certificate and the hazard note print on the loading list and the challan.')}
      </div>
      <div className="stack" style={{ gap: 10 }}>
        {f.lines.map((l, i) => (
          <GoodsRow key={i} kind={kind} line={l} n={i + 1} many={f.lines.length > 1} onChange={(over, forItem) => { if (forItem === undefined) setProblem(null); setLine(i, over, forItem); }}
            onRemove={() => setF((old) => ({ ...old, lines: old.lines.filter((_, j) => j !== i) }))} />
        ))}
      </div>
      <div className="tk-grid" style={{ marginTop: 10 }}>
        <Field label={translate('Note')} wide><input maxLength={240} value={f.notes} onChange={(e) => set({ notes: e.target.value })} /></Field>
      </div>
      <div className="row" style={{ gap: 8, marginTop: 12, flexWrap: 'wrap', alignItems: 'center' }}>
        <button type="button" className="btn" onClick={() => set({ lines: [...f.lines, newLoadLine(kind)] })}>{translate('Add goods')}</button>
        <button type="button" className="btn primary" disabled={!online || act.busy} title={online ? undefined : translate('Needs the internet: the load gets its number online')}
          onClick={() => void save()}>{translate('Save load')}</button>
        {!online && <span className="muted">{translate('Needs the internet: the load gets its number online')}</span>}
      </div>
    </div>
  );
}
