// Feed & dues: cattle feed sold on credit and other recoveries, taken back from the farmer's next
// payment cycle; the open dues with their voids.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';
import { markText, translate, translateWith } from '../../i18n/translate';
import { currencySymbol, formatMoney, isoDateText } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { DUE_KINDS, dueBody, dueMore, parseAmount, quantityOk, wordOf, type DairyDue, type DueForm, type DueKind } from './dairyRules';
import { FarmerField, Field, GRID, askVoidReason, errorText, farmerIdOf, type DeskProps, type Farmer } from './parts';

const EMPTY = { kind: 'FEED' as DueKind, item: '', quantity: '', billRef: '', amount: '', note: '' };

export function Dues({ onSignedOut }: DeskProps) {
  const [farmer, setFarmer] = useState<Farmer | null>(null);
  const [f, setF] = useState<Omit<DueForm, 'farmerId'>>(EMPTY);
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const list = useLoad(async () => itemsOf<DairyDue>(await tradeCalls.listDairyEntries({ status: 'open' })), [], onSignedOut);
  const set = <K extends keyof typeof f>(k: K, v: (typeof f)[K]) => setF((o) => ({ ...o, [k]: v }));
  const body = dueBody({ ...f, farmerId: farmer?.id ?? null });
  const feed = f.kind === 'FEED';
  const amountBad = f.amount.trim() !== '' && parseAmount(f.amount) === null;
  const qtyBad = !quantityOk(f.quantity);

  const keep = async () => {
    if (!body || busy || !farmer) return;
    setBusy(true); setErr(null);
    try {
      await tradeCalls.createDairyEntry({ ...body, farmerContactId: await farmerIdOf(farmer) });
      setFarmer(null); setF(EMPTY);
      list.reload();
    } catch (e) { setErr(errorText(e)); } finally { setBusy(false); }
  };
  const voidDue = async (id: string) => {
    const reason = askVoidReason();
    if (!reason) return;
    setErr(null);
    try { await tradeCalls.voidDairyEntry(id, { reason }); list.reload(); } catch (e) { setErr(errorText(e)); }
  };

  return (
    <div>
      {err && <div className="error" role="alert" style={{ marginBottom: 10 }}>{err}</div>}
      <form className="card" style={{ padding: '14px 16px', borderRadius: 14, marginBottom: 14 }} onSubmit={(e) => { e.preventDefault(); void keep(); }}>
        <div style={{ fontWeight: 600, marginBottom: 10 }}>{translate('Feed on credit or another recovery')}</div>
        <div style={GRID}>
          <div style={{ gridColumn: '1 / -1' }}><FarmerField value={farmer} onPick={setFarmer} /></div>
          <Field label={translate('What')}>
            <select value={f.kind} onChange={(e) => set('kind', e.target.value as DueKind)}>{DUE_KINDS.map((k) => <option key={k.key} value={k.key}>{translate(k.word)}</option>)}</select>
          </Field>
          <Field label={translate(feed ? markText('Feed') : markText('Reason'))} req><input name="item" maxLength={80} value={f.item} onChange={(e) => set('item', e.target.value)} /></Field>
          {feed && (
            <Field label={translate('Quantity')} bad={qtyBad} hint={qtyBad ? translate('A number with up to 3 decimals') : undefined}>
              <input name="quantity" inputMode="decimal" value={f.quantity} onChange={(e) => set('quantity', e.target.value)} aria-invalid={qtyBad} /></Field>
          )}
          {feed && <Field label={translate('Bill no. (if made)')}><input name="billRef" maxLength={40} value={f.billRef} onChange={(e) => set('billRef', e.target.value)} /></Field>}
          <Field label={translateWith('Amount ({0})', currencySymbol())} req bad={amountBad} hint={amountBad ? translate('Type an amount above 0, like 1250') : undefined}>
            <input name="amount" inputMode="decimal" value={f.amount} onChange={(e) => set('amount', e.target.value)} aria-invalid={amountBad} /></Field>
          <Field label={translate('Note')}><input name="note" maxLength={120} value={f.note} onChange={(e) => set('note', e.target.value)} /></Field>
        </div>
        {feed && <div className="muted" style={{ fontSize: 12, marginTop: 10, maxWidth: 760 }}>{translate('Cattle feed sold on credit: make its tax bill in Create Invoice at the feed\'s own HSN rate (check the rate with your CA). This entry only carries the dues for recovery.')}</div>}
        <div className="row" style={{ marginTop: 12 }}>
          <button type="submit" className="btn primary" disabled={!body || busy}>{translate('Keep this due')}</button>
        </div>
      </form>

      <Loaded load={list}>{(rows) => (rows.length === 0
        ? <div className="card muted" style={{ padding: '18px 16px', borderRadius: 14 }}>{translate('No dues waiting to be recovered.')}</div>
        : (
          <div className="card" style={{ padding: '12px 14px', borderRadius: 14, overflowX: 'auto' }}>
            <table className="table dairy-dues">
              <thead><tr>{[markText('Date'), markText('Farmer'), markText('What'), markText('More')].map((h) => <th key={h}>{translate(h)}</th>)}<th className="num">{translate('Amount')}</th><th /></tr></thead>
              <tbody>{rows.map((d) => (
                <tr key={d.id} data-due={d.id}>
                  <td>{isoDateText(d.onDate)}</td><td>{d.farmerName ?? '—'}</td>
                  <td>{`${translate(wordOf(DUE_KINDS, d.kind))} · ${d.itemName}`}</td><td>{dueMore(d)}</td>
                  <td className="num">{formatMoney(d.amountPaise)}</td>
                  <td><button type="button" className="btn link" onClick={() => void voidDue(d.id)}>{translate('Void')}</button></td>
                </tr>
              ))}</tbody>
            </table>
          </div>
        ))}</Loaded>
    </div>
  );
}
