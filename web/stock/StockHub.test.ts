// The stock screens the desk opens: every stock tab a trade's menu offers is a tab of the hub, and
// the items and stock routes lead to built screens, not the empty desk.
import { describe, expect, it } from 'vitest';
import { menuTabsOf } from '../shell/trade/menus';
import { DESK_TABLE } from '../shell/routes/deskTable';
import { MAIN_SCREENS, SCREEN_MODULES } from '../shell/routes/screenSources';
import { STOCK_TABS, hubTabs, ordersOffered } from './StockHub';

const TRADES: Array<[string, string[] | null]> = [
  ['kirana', null], ['retail', ['electronics']], ['pharmacy', null], ['garments', null], ['automobile', ['parts', 'vehicles']],
  ['restaurant', null], ['jewellery', null], ['manufacturing', null],
];

describe('the stock hub on the desk', () => {
  it.each(TRADES)('%s: each stock tab its menu offers is built, and shown', (trade, sections) => {
    const offered = menuTabsOf(trade, 'stockPro', sections).filter(Boolean);
    expect(offered.filter((t) => !(STOCK_TABS as readonly string[]).includes(t))).toEqual([]);
    expect(hubTabs(trade, sections)).toEqual(STOCK_TABS.filter((t) => offered.includes(t)));
  });

  it('the items, stock and category routes name screens that exist', () => {
    for (const name of ['items', 'stockPro', 'editItem', 'newItem', 'serviceItems', 'itemCategories', 'godowns']) {
      const row = DESK_TABLE[name];
      expect([name, Boolean(row)]).toEqual([name, true]);
      expect([name, Boolean(MAIN_SCREENS[row!.screen] || (row!.module && SCREEN_MODULES[row!.module]))]).toEqual([name, true]);
    }
  });

  it('draft purchase orders are offered only to trades that keep purchase orders', () => {
    expect(TRADES.map(([t, s]) => [t, ordersOffered(t, s)]).filter(([, on]) => on).length).toBeGreaterThan(0);
    expect(ordersOffered('restaurant', null)).toBe(false);
  });
});
