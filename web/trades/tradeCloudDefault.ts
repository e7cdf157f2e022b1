// The toggle values' cloud calls, through the endpoint catalogue.
import { getBusinessPreferences, updateTradePrefs } from '../cloud/endpoints/businesses';
import type { TradePrefsCloud } from './tradeCloud';

export const defaultCloud: TradePrefsCloud = {
  getBusinessPreferences: () => getBusinessPreferences(),
  updateTradePrefs: (changed) => updateTradePrefs(changed),
};
