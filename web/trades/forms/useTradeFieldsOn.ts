// The fields a form of the shop shows at a level: listed by the trade's profile (with its
// sections), allowed on the document kind and switched on by the shop's toggles.
import { useMemo } from 'react';
import { useTrade, type TradeContext } from '../useTrade';
import { tradeFieldsOf } from '../tradeProfile';
import type { FieldLevel, TradeFieldDef } from '../fieldTypes';

export function tradeFieldsOn(ctx: TradeContext, level: FieldLevel, docKind?: string): TradeFieldDef[] {
  return tradeFieldsOf(ctx.profile, level, docKind).filter((f) => ctx.fieldOn(`${level}.${f.key}`));
}

export function useTradeFieldsOn(level: FieldLevel, docKind?: string): { ready: boolean; fields: TradeFieldDef[]; trade: TradeContext } {
  const trade = useTrade();
  const fields = useMemo(() => tradeFieldsOn(trade, level, docKind), [trade, level, docKind]);
  return { ready: trade.ready, fields, trade };
}
