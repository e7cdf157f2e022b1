// The trade's own words for the challan desk.
import { TRADE_VOCABULARY } from '../../trades/tradeVocabularies';
import type { TradeCode } from '../../trades/trades';
import { translate } from '../../i18n/translate';

export function challanWords(trade: string | null | undefined): { title: string; newTitle: string } {
  const v = (TRADE_VOCABULARY as Readonly<Record<string, (typeof TRADE_VOCABULARY)[TradeCode]>>)[trade ?? 'other'] ?? TRADE_VOCABULARY.other;
  return { title: translate(v.challans), newTitle: translate(v.newChallan) };
}
