import { describe, expect, it } from 'vitest';
import { menuTabsOf, screenTitle, tradeEntry, tradeHasRefund, tradeHasScreen, tradeOffers } from './menus';
import { routeOfKey } from './registry';

describe('trade menus', () => {
  it('a retail shop with scrap titles its new-bill desk "Sell scrap by weight"', () => {
    expect(screenTitle('retail', { name: 'newInvoice' }, ['scrap'])).toBe('Sell scrap by weight');
    expect(screenTitle('retail', { name: 'newInvoice' }, ['general'])).toBe('Create Invoice');
  });
  it('gym and coaching merge into one memberships group', () => {
    const e = tradeEntry('services', ['gym', 'coaching']);
    expect(e.menu.own).toEqual({ key: 'memberships', items: ['memberships', 'memberships.plans', 'memberships.due', 'memberships.fees'] });
    expect(e.menu.moreOwn).toEqual([]);
  });
  it('the stock hub tabs follow the trade', () => {
    expect(menuTabsOf('kirana', 'stockPro', ['general'])).toEqual(['inout', 'count', 'reorder', 'reports', 'expiry']);
    expect(menuTabsOf('garments', 'stockPro', ['general'])).toEqual(['inout', 'count', 'reorder', 'reports']);
  });
  it('a restaurant has no credit note screen but does take refunds', () => {
    const e = tradeEntry('restaurant', ['general']);
    expect(e.menu.sell).not.toContain('creditNote');
    expect(tradeHasScreen('restaurant', 'creditNote', ['general'])).toBe(false);
    expect(tradeHasRefund('restaurant', 'creditNote', ['general'])).toBe(true);
    expect(e.menu.reports.at(-1)).toBe('restaurantReports');
  });
  it('a transport shop has no items, stock hub or labels; its stock group lists services only', () => {
    const e = tradeEntry('transport', ['general']);
    for (const s of ['items', 'stockPro', 'labels']) expect(e.screens).not.toContain(s);
    expect(e.menu.stock).toEqual(['serviceItems']);
    expect(tradeHasScreen('transport', 'items', ['general'])).toBe(false);
  });
  it('screens every list holds are open to every trade', () => {
    expect(tradeHasScreen('transport', 'invoices', ['general'])).toBe(true);
  });
  it('an unknown trade reads as other', () => {
    expect(tradeEntry('spaceships').code).toBe('other');
    expect(tradeEntry('general').code).toBe('other');
  });
  it('tradeOffers', () => {
    expect(tradeOffers('kirana', 'tds', ['general'])).toBe(false);
    expect(tradeOffers('retail', 'tds', ['general'])).toBe(true);
    expect(tradeOffers('transport', 'stock', ['general'])).toBe(false);
    expect(tradeOffers('automobile', 'expiry', ['vehicles'])).toBe(false);
    expect(tradeOffers('automobile', 'expiry', ['parts'])).toBe(true);
    expect(tradeOffers('restaurant', 'reminders', ['general'])).toBe(false);
  });
  it.each([
    ['jobOrders.stitching', { name: 'jobOrders', tab: 'tailoring' }],
    ['scrap.buy', { name: 'newPurchaseBill', scrap: true }],
    ['tiles.trucks', { name: 'loads', kind: 'TILES', tab: 'trucks' }],
    ['care.dental.due', { name: 'care', section: 'dental', tab: 'due' }],
    ['stockPro.inout', { name: 'stockPro', tab: 'inout' }],
  ])('route of %s', (key, want) => expect(routeOfKey(key)).toEqual(want));
});

describe('trade words in titles', () => {
  it('a coaching shop names its members list with the enrolment word', () => {
    const title = screenTitle('services', { name: 'memberships' }, ['coaching']);
    expect(title).toBe('Students');
  });
  it('the automobile trade calls serials "Serial numbers"', () => {
    expect(screenTitle('automobile', { name: 'stockPro', tab: 'serials' }, ['vehicles'])).toBe('Serial numbers');
  });
});
