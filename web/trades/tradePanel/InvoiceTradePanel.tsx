// The trade's own part under a saved bill: patient and doctor, the coupon and points used, the
// prescription photo of a chemist's bill, and the exchange of a garments shop's issued bill.
import { useState } from 'react';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { normaliseTrade } from '../trades';
import { PrescriptionCard } from '../pharmacy/PrescriptionCard';
import { ExchangeModal, type ExchangeBusiness } from '../exchange/ExchangeModal';
import type { ExchangeBill } from '../exchange/exchange';

export interface TradePanelBill extends ExchangeBill {
  patientName?: string | null; patientAge?: string | number | null; doctorName?: string | null; doctorRegNo?: string | null;
  couponCode?: string | null; couponDiscountPaise?: number | null; loyaltyPointsRedeemed?: number | null; loyaltyDiscountPaise?: number | null;
}

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
const paise = (v: unknown) => (typeof v === 'number' && v > 0 ? v : 0);

/** The panel's rows before the trade cards: [label, value] in the order they show. */
export function tradePanelRows(b: TradePanelBill): [string, string][] {
  const rows: [string, string][] = [];
  const patient = text(b.patientName), age = text(b.patientAge), doctor = text(b.doctorName), reg = text(b.doctorRegNo);
  if (patient || doctor) {
    if (patient) rows.push([markText('Patient'), age ? `${patient} (${age})` : patient]);
    if (doctor) rows.push([markText('Doctor'), reg ? `${doctor} · ${reg}` : doctor]);
  }
  const coupon = text(b.couponCode), points = paise(b.loyaltyPointsRedeemed);
  if (coupon) rows.push([markText('Coupon'), paise(b.couponDiscountPaise) ? `${coupon} · ${translateWith('{0} off', formatMoney(b.couponDiscountPaise))}` : coupon]);
  if (points) rows.push([markText('Points used'), paise(b.loyaltyDiscountPaise) ? `${points} · ${translateWith('{0} off', formatMoney(b.loyaltyDiscountPaise))}` : String(points)]);
  return rows;
}

export function InvoiceTradePanel({ invoice, business, go, onChanged }: {
  invoice: TradePanelBill; business: (ExchangeBusiness & { industryType?: unknown }) | null | undefined; go: (r: Route) => void; onChanged?: () => void;
}) {
  const [exchanging, setExchanging] = useState(false);
  const trade = normaliseTrade(business?.industryType);
  const rows = tradePanelRows(invoice);
  const pharmacy = trade === 'pharmacy';
  const exchange = trade === 'garments' && invoice.status === 'ISSUED';
  if (!rows.length && !pharmacy && !exchange) return null;
  return (
    <div className="trade-panel" data-testid="invoice-trade-panel" style={{ display: 'grid', gap: 10, maxWidth: 860, marginBottom: 12 }}>
      {rows.length > 0 && (
        <div className="card" style={{ padding: '12px 16px', borderRadius: 12 }}>
          {rows.map(([label, value]) => (
            <div key={label} className="between" style={{ gap: 10, padding: '2px 0' }}><span className="muted">{translate(label)}</span><span>{value}</span></div>
          ))}
        </div>
      )}
      {pharmacy && <PrescriptionCard invoiceId={invoice.id} />}
      {exchange && (
        <div>
          <button type="button" className="btn" onClick={() => setExchanging(true)}>{translate('Exchange — goods back, new goods out')}</button>
        </div>
      )}
      {exchanging && (
        <ExchangeModal invoice={invoice} business={business} onClose={() => setExchanging(false)}
          onDone={(id) => { setExchanging(false); onChanged?.(); go({ name: 'invoice', id }); }} />
      )}
    </div>
  );
}
