// The toggle values' cloud calls, through the endpoint catalogue.
import { getBusinessPreferences, updateTradePrefs } from '../cloud/endpoints/businesses';

// Typed where it is used (tradeCloud.ts), which loads this module only on first use.
export const defaultCloud = {
  getBusinessPreferences: () => getBusinessPreferences(),
  updateTradePrefs: (changed: Record<string, boolean>) => updateTradePrefs(changed),
};
