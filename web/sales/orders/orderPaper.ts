// The order as its paper shows it: each saved line with its item's name and note, and the GST and
// amounts from today's preview only when the preview comes to the order's own total.
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney, percentText } from '../../shell/format';
import type { PaperLine } from '../kit';
import type { OrderLine, SalesOrder } from './orders';

export interface ItemFacts { name?: string | null; hsnCode?: string | null; sacCode?: string | null; unit?: string | null; sellingPricePaise?: number | null }
export interface PreviewFacts {
  totalPaise: number; roundOffPaise: number;
  /** The preview's item lines in the order's line order (charges left out). */
  lines: Array<{ gstRateBps: number; lineTotalPaise: number }>;
}

/** The preview counts for the paper only when it comes to what the order says. */
export function previewMatches(order: Pick<SalesOrder, 'totalPaise'>, preview: PreviewFacts | null): boolean {
  return !!preview && preview.totalPaise === (order.totalPaise ?? null);
}

const fieldTexts = (fields: Record<string, unknown> | null | undefined): string[] =>
  Object.entries(fields ?? {}).filter(([, v]) => v !== null && v !== undefined && v !== '' && typeof v !== 'object').map(([, v]) => String(v));

function lineNote(l: OrderLine, priced: Record<string, unknown> | null | undefined): string | null {
  const parts: string[] = [];
  if (l.priceIncludesTax) parts.push(translate('Price includes GST'));
  if (l.discountBps) parts.push(translateWith('{0} off', percentText(l.discountBps)));
  if (l.discountPaise) parts.push(translateWith('{0} off', formatMoney(l.discountPaise)));
  for (const t of [...fieldTexts(l.tradeFields), ...fieldTexts(priced)]) if (!parts.includes(t)) parts.push(t);
  return parts.length ? parts.join(' · ') : null;
}

export function orderPaperLines(order: SalesOrder, itemOf: (id: string) => ItemFacts | null, preview: PreviewFacts | null): PaperLine[] {
  const lines = order.lines ?? [];
  if (lines.length === 0) {
    return [{ key: 'summary', name: order.itemName || translate('No lines on this order.'), qty: '—' }];
  }
  const matched = previewMatches(order, preview);
  return lines.map((l, i) => {
    const item = itemOf(String(l.productId ?? l.serviceItemId ?? ''));
    const p = matched ? preview!.lines[i] : undefined;
    const rate = l.unitPricePaise ?? item?.sellingPricePaise ?? null;
    return {
      key: String(i),
      name: item?.name || translate('Item'),
      note: lineNote(l, order.pricedLines?.[i]?.tradeFields),
      hsn: item?.hsnCode || item?.sacCode || null,
      qty: [l.quantity, item?.unit].filter(Boolean).join(' '),
      rate: rate === null ? null : formatMoney(rate),
      gst: p ? percentText(p.gstRateBps) : null,
      amount: p ? formatMoney(p.lineTotalPaise) : null,
    };
  });
}

/** The totals box: taxable, GST, round off (from a matching preview), the advance and balance, and the total. */
export function orderPaperTotals(order: SalesOrder, preview: PreviewFacts | null): Array<[string, string | null]> {
  const rows: Array<[string, string | null]> = [
    [translate('Taxable value'), order.taxablePaise == null ? null : formatMoney(order.taxablePaise)],
    [translate('Total GST'), order.gstPaise == null ? null : formatMoney(order.gstPaise)],
  ];
  if (preview && previewMatches(order, preview) && preview.roundOffPaise !== 0) {
    rows.push([translate('Round off'), `${preview.roundOffPaise > 0 ? '+' : '−'} ${formatMoney(Math.abs(preview.roundOffPaise))}`]);
  }
  if ((order.advancePaise ?? 0) > 0) {
    rows.push([translate('Advance'), formatMoney(order.advancePaise)], [translate('Balance'), formatMoney(order.balancePaise ?? 0)]);
  }
  rows.push([translate('Total'), formatMoney(order.totalPaise ?? 0)]);
  return rows;
}
