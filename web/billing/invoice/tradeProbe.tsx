// Reads the shop's trade for the invoice editor and hands it up: its code, whether bills may be
// held, whether loose goods sell by amount, and the plan of its document fields. Loaded beside the editor, with the trade tables.
import { useEffect } from 'react';
import { useTrade, type TradeContext } from '../../trades/useTrade';
import { docFieldPlan, type DocFieldGroups } from '../editor/docFieldPlan';

export interface EditorTrade { trade: string | null; holdOn: boolean; byAmountOn: boolean; sellsFood?: boolean; plan: DocFieldGroups; scheduleHRx?: boolean; context: TradeContext }

export function TradeProbe({ values, onTrade }: { values: Record<string, unknown> | null; onTrade: (t: EditorTrade) => void }) {
  const ctx = useTrade();
  useEffect(() => {
    onTrade({ trade: ctx.trade, holdOn: ctx.prefOn('bill.hold'), byAmountOn: ctx.prefOn('bill.byAmount'), sellsFood: ctx.prefOn('shop.sellsFood'),
      plan: docFieldPlan(ctx, values), scheduleHRx: ctx.prefOn('bill.scheduleHRx'), context: ctx });
  }, [ctx, values, onTrade]);
  return null;
}
