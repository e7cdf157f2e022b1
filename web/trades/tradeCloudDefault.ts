// The cloud calls over the one API client, until the endpoint catalogue offers them as wrappers.
import { apiRequest } from '../cloud/api';
import type { TradePrefsCloud } from './tradeCloud';

export const defaultCloud: TradePrefsCloud = {
  async getBusinessPreferences() {
    return apiRequest<{ tradePrefs?: unknown }>('/business-preferences');
  },
  async updateTradePrefs(changed) {
    const reply = await apiRequest<{ tradePrefs?: unknown } | null>('/business-preferences', {
      method: 'PUT',
      body: JSON.stringify({ tradePrefs: changed }),
    });
    return reply?.tradePrefs ?? {};
  },
};
