// What every screen of the sale-order desk reads off the shop's trade: its words for orders, the
// step words, the header fields of an order, and the pill an order shows.
import { useMemo } from 'react';
import { translate } from '../../i18n/translate';
import { StatusPill } from '../../billing/editor/layout';
import { tradeFieldsOf } from '../../trades/tradeProfile';
import type { TradeFieldDef } from '../../trades/fieldTypes';
import { useTrade } from '../../trades/useTrade';
import { vocabularyFor } from '../../trades/vocabulary';
import { isOpenOrder, stepOf, stepPill, stepWordsOf, type SalesOrder, type StepWords } from './orders';

export interface OrderWords {
  /** The trade's plural, its new-order button, its empty title, its number words and its example. */
  plural: string; newOrder: string; none: string; numberWords: string; example: string;
  steps: StepWords;
  headerFields: TradeFieldDef[];
  hasFitting: boolean;
  hasMessage: boolean;
  trade: string | null;
  ready: boolean;
}

export function useOrderWords(): OrderWords {
  const t = useTrade();
  return useMemo(() => {
    const v = vocabularyFor(t.trade, t.sections) as unknown as Record<string, string>;
    const headerFields = tradeFieldsOf(t.profile, 'header', 'salesOrder').filter((f) => !f.hidden);
    return {
      plural: translate(v.salesOrders ?? 'Sale Orders'), newOrder: translate(v.newSalesOrder ?? '+ New Sale Order'),
      none: translate(v.noSalesOrders ?? 'No sale orders yet'), numberWords: v.salesOrderNo ?? 'Sale Order {0}',
      example: translate(v.salesOrderExample ?? ''),
      steps: stepWordsOf(t.trade, t.sections), headerFields,
      hasFitting: headerFields.some((f) => f.key === 'fittingOn'), hasMessage: headerFields.some((f) => f.key === 'orderMessage'),
      trade: t.trade, ready: t.ready,
    };
  }, [t.trade, t.sections, t.profile, t.ready]);
}

/** An open order shows its work step; a closed one its document status. */
export function OrderPill({ order, steps }: { order: SalesOrder; steps: StepWords }) {
  if (!isOpenOrder(order)) return <StatusPill status={order.status} />;
  const p = stepPill(stepOf(order), steps);
  return <span className={`pill ${p.tone}`}>{p.label}</span>;
}
