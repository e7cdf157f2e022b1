// Selling a lot, or part of it, at the auction: buyer, quantity, bags, the rate as called and the day.
import { useId, useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { isQueuedPlaceholder } from '../../cloud/keep/keep';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney, istDay } from '../../shell/format';
import { PartySearch } from '../../billing/editor/pickers';
import { millisText, parseMandiWeight, rateUnitLabel, rateUnitsFor, type MandiRateUnit } from '../rules/mandi';
import { errorText } from './parts';
import { RATE_HINT_CALLED, RATE_HINT_LOT, ratePaiseOf, saleFormProblems, salePayload } from './saleRules';
import type { MandiLot } from './types';

export function SellPanel({ lot, onSold }: { lot: MandiLot; onSold: (said: string) => void }) {
  const id = useId();
  const unit = lot.unit ?? '';
  const leftMillis = parseMandiWeight(lot.leftQty ?? lot.netQty) ?? 0;
  const [buyer, setBuyer] = useState<{ id: string; name: string } | null>(null);
  const [pickKey, setPickKey] = useState(0);
  const [q, setQ] = useState(() => millisText(leftMillis));
  const [bags, setBags] = useState(() => (typeof lot.bagsLeft === 'number' && lot.bagsLeft > 0 ? String(lot.bagsLeft) : ''));
  const [rate, setRate] = useState('');
  const [rateUnit, setRateUnit] = useState<MandiRateUnit>('LOT');
  const [day, setDay] = useState(() => istDay());
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const form = { qty: q, bags, rate, rateUnit, leftMillis, bagsLeft: lot.bagsLeft };
  const problems = saleFormProblems(form);
  const ok = !!buyer && !problems.qty && !problems.rate && ratePaiseOf(rate) !== null && !!day;
  const save = async () => {
    if (!ok || busy || !buyer) return;
    setBusy(true); setErr(null);
    try {
      const sale = await tradeCalls.addMandiLotSale(lot.id, salePayload({ ...form, contactId: buyer.id, saleDate: day })) as Record<string, unknown>;
      onSold(isQueuedPlaceholder(sale)
        ? translateWith('Saved on this computer: {0} {1} to {2}. The amount is worked out once you are back online.', q.trim(), unit, buyer.name)
        : translateWith('Sold {0} {1} to {2} for {3}.', String(sale.quantity ?? q), String(sale.unit ?? unit), String(sale.buyerName ?? buyer.name), formatMoney(Number(sale.amountPaise ?? 0))));
      setBuyer(null); setPickKey((k) => k + 1); setRate('');
    } catch (e) { setErr(errorText(e, 'Could not save the sale')); } finally { setBusy(false); }
  };
  return (
    <form className="card mandi-sell" style={{ padding: '14px 16px', borderRadius: 14, marginBottom: 14 }}
      onSubmit={(e) => { e.preventDefault(); void save(); }}>
      <div style={{ fontWeight: 600, marginBottom: 8 }}>{translate('Sell at the auction')}</div>
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(190px, 1fr))', gap: '10px 14px', alignItems: 'start' }}>
        <div className="field" style={{ gridColumn: 'span 2', minWidth: 0 }}>
          <span>{translate('Buyer (trader)')}</span>
          {buyer
            ? <div className="row mandi-chip" style={{ gap: 8 }}><span className="pill neutral">{buyer.name}</span>
              <button type="button" className="btn link" onClick={() => setBuyer(null)}>{translate('Change')}</button></div>
            : <PartySearch key={pickKey} id={`buyer-${id}`} side="CUSTOMER" onPick={(p) => setBuyer({ id: p.id, name: p.name })} />}
        </div>
        <label className="field">{translateWith('Quantity ({0})', unit)}
          <input name="sale-qty" inputMode="decimal" value={q} onChange={(e) => setQ(e.target.value)} />
          <span className={problems.qty ? 'error' : 'muted'} style={{ fontSize: 12 }}>{problems.qty ?? translateWith('{0} {1} left of this lot', millisText(leftMillis), unit)}</span>
        </label>
        <label className="field">{translate('Bags')}<input name="sale-bags" inputMode="numeric" value={bags} onChange={(e) => setBags(e.target.value)} /></label>
        <label className="field">{translate('Rate (₹)')}<input name="sale-rate" inputMode="decimal" placeholder={translate('e.g. 2450')} value={rate} onChange={(e) => setRate(e.target.value)} /></label>
        <label className="field">{translate('The rate is')}
          <select name="sale-rate-unit" value={rateUnit} onChange={(e) => setRateUnit(e.target.value as MandiRateUnit)}>
            {rateUnitsFor(unit).map((u) => <option key={u} value={u}>{rateUnitLabel(u, unit)}</option>)}</select></label>
        <label className="field">{translate('Sale day')}<input name="sale-day" type="date" value={day} onChange={(e) => setDay(e.target.value)} /></label>
      </div>
      <div className={problems.rate ? 'error' : 'muted'} style={{ fontSize: 12, marginTop: 6 }}>
        {problems.rate ?? (rateUnit === 'LOT' ? translate(RATE_HINT_LOT) : translateWith(RATE_HINT_CALLED, unit))}</div>
      <div className="row" style={{ gap: 10, marginTop: 10, flexWrap: 'wrap', alignItems: 'center' }}>
        <button type="submit" className="btn primary" disabled={!ok || busy}>{busy ? translate('Saving…') : translate('Save sale')}</button>
        {err && <span className="error" role="alert">{err}</span>}
      </div>
    </form>
  );
}
