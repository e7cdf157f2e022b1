// A lot's auction sales: who bought how much at what rate, its bill, and the rate's correction or
// the sale's cancelling while the cloud allows it.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { rateText, rateUnitLabel, rateUnitsFor, type MandiRateUnit } from '../rules/mandi';
import { errorText, joinDot, qty, type Go } from './parts';
import { ratePaiseOf } from './saleRules';
import type { MandiSale } from './types';

const COLUMNS = [markText('Day'), markText('Lot'), markText('Buyer'), markText('Quantity'), markText('Rate'), markText('Amount'), markText('Bill')];

export function saleRateText(s: MandiSale): { main: string; sub: string | null } {
  return rateText({ rateUnit: (s.rateUnit ?? null) as MandiRateUnit | null, rateTypedPaise: s.rateTypedPaise ?? null, ratePaise: s.ratePaise, unit: s.unit ?? '' }, formatMoney);
}

function BillCell({ s, go }: { s: MandiSale; go: Go }) {
  if (s.status === 'CANCELLED') return <span className="pill neutral">{translate('Cancelled')}</span>;
  if (s.invoice) return <button type="button" className="btn link" onClick={() => go({ name: 'invoice', id: s.invoice!.id })}>{s.invoice.invoiceNumber ?? translate('Draft bill')}</button>;
  return <span className="pill warning">{translate('Not billed')}</span>;
}

function SaleEdit({ s, kind, onDone, onClose }: { s: MandiSale; kind: 'rate' | 'cancel'; onDone: () => void; onClose: () => void }) {
  const [rate, setRate] = useState('');
  const [unit, setUnit] = useState<MandiRateUnit>('LOT');
  const [why, setWhy] = useState('');
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const lotUnit = s.unit ?? '';
  const ok = kind === 'rate' ? ratePaiseOf(rate) !== null : !!why.trim();
  const save = async () => {
    if (!ok || busy) return;
    setBusy(true); setErr(null);
    try {
      if (kind === 'rate') {
        const body: Record<string, unknown> = { ratePaise: ratePaiseOf(rate) };
        if (unit !== 'LOT') body.rateUnit = unit;
        if (why.trim()) body.reason = why.trim();
        await tradeCalls.updateMandiSaleRate(s.id, body);
      } else await tradeCalls.cancelMandiSale(s.id, { reason: why.trim() });
      onDone();
    } catch (e) { setErr(errorText(e, kind === 'rate' ? 'Could not change the rate' : 'Could not cancel the sale')); } finally { setBusy(false); }
  };
  return (
    <form className="notice" style={{ marginTop: 8 }} onSubmit={(e) => { e.preventDefault(); void save(); }}>
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end' }}>
        {kind === 'rate' && <>
          <label className="field">{translate('New rate (₹)')}<input autoFocus name="new-rate" inputMode="decimal" value={rate} onChange={(e) => setRate(e.target.value)} /></label>
          <label className="field">{translate('The rate is')}
            <select value={unit} onChange={(e) => setUnit(e.target.value as MandiRateUnit)}>
              {rateUnitsFor(lotUnit).map((u) => <option key={u} value={u}>{rateUnitLabel(u, lotUnit)}</option>)}</select></label>
        </>}
        <label className="field" style={{ flex: '1 1 200px' }}>{translate(kind === 'rate' ? 'Why? (optional)' : 'Why is it cancelled?')}
          <input autoFocus={kind === 'cancel'} maxLength={300} value={why} onChange={(e) => setWhy(e.target.value)} /></label>
        <button type="submit" className={`btn ${kind === 'cancel' ? 'danger' : 'primary'}`} disabled={!ok || busy}>{translate(kind === 'rate' ? 'Save the rate' : 'Cancel sale')}</button>
        <button type="button" className="btn" onClick={onClose}>{translate('Not yet')}</button>
      </div>
      {err && <div className="error" role="alert" style={{ marginTop: 6 }}>{err}</div>}
    </form>
  );
}

export function LotSalesTable({ sales, go, showLot = false, onChanged }: { sales: readonly MandiSale[]; go: Go; showLot?: boolean; onChanged: () => void }) {
  const [open, setOpen] = useState<{ id: string; kind: 'rate' | 'cancel' } | null>(null);
  const cols = showLot ? COLUMNS : COLUMNS.filter((c) => c !== 'Lot');
  if (!sales.length) return <div className="muted" style={{ fontSize: 12.5 }}>{translate('Nothing sold yet.')}</div>;
  return (
    <div style={{ overflowX: 'auto' }}>
      <table className="table mandi-sales" style={{ width: '100%' }}>
        <thead><tr>{cols.map((c) => <th key={c} style={c === 'Amount' || c === 'Rate' ? { textAlign: 'right' } : undefined}>{translate(c)}</th>)}<th /></tr></thead>
        <tbody>
          {sales.map((s) => {
            const r = saleRateText(s);
            return (
              <tr key={s.id} data-sale={s.id}>
                <td style={{ whiteSpace: 'nowrap' }}>{s.saleDate}</td>
                {showLot && <td><button type="button" className="btn link" onClick={() => go({ name: 'mandi', id: s.lotId })}>{translateWith('Lot {0} · {1}', s.lotNo ?? '', s.produce ?? '')}</button>
                  <div className="muted" style={{ fontSize: 11.5 }}>{joinDot([s.arrivalDate, s.farmerName])}</div></td>}
                <td>{s.buyerName}</td>
                <td style={{ whiteSpace: 'nowrap' }}>{qty(s.quantity, s.unit)}{s.bags ? <div className="muted" style={{ fontSize: 11.5 }}>{translateWith('{0} bags', s.bags)}</div> : null}</td>
                <td style={{ textAlign: 'right' }}>{r.main}{r.sub && <div className="muted" style={{ fontSize: 11.5 }}>{r.sub}</div>}</td>
                <td style={{ textAlign: 'right', fontWeight: 600 }} data-amount={s.amountPaise}>{formatMoney(s.amountPaise)}</td>
                <td><BillCell s={s} go={go} /></td>
                <td style={{ whiteSpace: 'nowrap' }}>
                  {open?.id === s.id
                    ? <SaleEdit s={s} kind={open.kind} onClose={() => setOpen(null)} onDone={() => { setOpen(null); onChanged(); }} />
                    : <>
                      {s.canEditRate && <button type="button" className="btn link" onClick={() => setOpen({ id: s.id, kind: 'rate' })}>{translate('Change rate')}</button>}
                      {s.canCancel && <button type="button" className="btn link" onClick={() => setOpen({ id: s.id, kind: 'cancel' })}>{translate('Cancel')}</button>}
                    </>}
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}
