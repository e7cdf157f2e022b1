// What a challan's paper shows: its details in their order, its lines with batch, serials and what
// came back, and its notes with the server's declaration. No prices and no totals.
import { formatDate } from '../../shell/format';
import { translate, translateWith, type LangCode } from '../../i18n/translate';
import type { TradeProfile } from '../../trades/profileTypes';
import type { Pair } from '../kit';
import type { PaperLine } from '../kit';
import { approvalBillBy, challanReasonLabel, leftOf, shipToLine, type Challan } from './challanRules';

/** A calendar day (YYYY-MM-DD) as the shop reads it. */
export const dayText = (day: string | null | undefined, lang: LangCode | string): string =>
  (day ? formatDate(`${day.slice(0, 10)}T12:00:00+05:30`, lang) : '');

export function paperDetails(c: Challan, profile: TradeProfile | null, lang: LangCode | string,
  tradeDetails: readonly Pair[] = [], now: number = Date.now()): Pair[] {
  const billBy = approvalBillBy(c, now);
  const back = c.receivedBackAt ? [formatDate(c.receivedBackAt, lang), c.receivedBackNote ?? ''].filter(Boolean).join(' · ') : '';
  return [
    [translate('Reason'), challanReasonLabel(profile, c.reason, lang)],
    [translate('Bill it by'), billBy ? dayText(billBy.date, lang) : ''],
    [translate('Goods received back'), back],
    [translate('Vehicle'), c.vehicleNumber],
    [translate('Transporter'), c.transporterName],
    [translate('LR no.'), c.lrNumber],
    [translate('E-way bill no.'), c.ewayBillNumber],
    [translate('PO no.'), c.poNumber],
    [translate('PO date'), dayText(c.poDate, lang)],
    [translate('Delivery date'), dayText(c.deliveryDate, lang)],
    [translate('Ship to'), shipToLine(c.shipTo)],
    ...tradeDetails,
    [translate('Cancelled'), c.status === 'CANCELLED' ? c.cancelReason ?? '' : ''],
  ];
}

export function paperLines(c: Challan): PaperLine[] {
  return c.lines.map((l) => {
    const returned = l.returnedQuantity && l.returnedQuantity !== '0' ? translateWith('Came back: {0}', l.returnedQuantity) : '';
    const note = [l.batchNo ? translateWith('Batch {0}', l.batchNo) : '', (l.serialNumbers ?? []).join(', '), returned]
      .filter(Boolean).join(' · ');
    return { key: l.id, name: l.sourceName, note: note || null, hsn: l.hsnCode ?? null, qty: [l.quantity, l.unit].filter(Boolean).join(' ') };
  });
}

export function paperNotes(c: Challan): string {
  return [c.notes, c.declaration].map((t) => (t ?? '').trim()).filter(Boolean).join('\n\n');
}

/** The lines still out, for the receive-back form. */
export const linesOut = (c: Challan) => c.lines.filter((l) => leftOf(l) !== '0');
