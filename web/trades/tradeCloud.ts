// The two cloud calls the toggle values need, behind one seam: the endpoint catalogue is
// plugged in at start, and tests put a fake in its place.
export interface TradePrefsCloud {
  /** GET /business-preferences: the reply's data object (its `tradePrefs` is read). */
  getBusinessPreferences(): Promise<{ tradePrefs?: unknown } | null | undefined>;
  /** PUT /business-preferences {tradePrefs}: the stored tradePrefs of the reply. */
  updateTradePrefs(changed: Record<string, boolean>): Promise<unknown>;
}

let cloud: TradePrefsCloud | null = null;

export function setTradePrefsCloud(next: TradePrefsCloud | null): void {
  cloud = next;
}

export function tradePrefsCloud(): TradePrefsCloud {
  if (cloud) return cloud;
  return {
    async getBusinessPreferences() { return (await import('./tradeCloudDefault')).defaultCloud.getBusinessPreferences(); },
    async updateTradePrefs(changed) { return (await import('./tradeCloudDefault')).defaultCloud.updateTradePrefs(changed); },
  };
}
