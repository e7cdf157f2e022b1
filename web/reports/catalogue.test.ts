import { afterEach, describe, expect, it } from 'vitest';
import { tradeOffers } from '../shell/trade/menus';
import { tradeProfile } from '../trades/tradeProfile';
import { batchesAllowed } from '../trades/trades';
import {
  DEFAULT_REPORT_PINS, REPORT_CATALOGUE, readReportPins, reportEntryId, reportMatches, runnerOf, saveReportPins, shownPins, togglePin,
  visibleReportGroups, type ReportShop,
} from './catalogue';

const shopOf = (trade: string, registrationType: string | null = 'regular', sections: string[] | null = null): ReportShop => ({
  offers: (need) => tradeOffers(trade, need, sections),
  registrationType,
  tradeReports: tradeProfile(trade, sections).reports,
  batchesAllowed: batchesAllowed(trade, true, sections, false, false),
});
// A shop that sees every card: all needs offered and every trade report listed.
const everything: ReportShop = {
  offers: () => true, registrationType: 'regular', batchesAllowed: true,
  tradeReports: REPORT_CATALOGUE.flatMap((g) => g.entries.map((e) => e.report).filter((r): r is string => Boolean(r))),
};
const labels = (shop: ReportShop) => visibleReportGroups(shop).flatMap((g) => g.entries.map((e) => e.label));

afterEach(() => localStorage.clear());

describe('the catalogue', () => {
  it('holds 102 cards in eight groups, each with an identity of its own', () => {
    expect(REPORT_CATALOGUE.map((g) => [g.id, g.entries.length])).toEqual([
      ['sales', 8], ['party', 7], ['gst', 5], ['stock', 6], ['trade', 67], ['tax', 3], ['expense', 2], ['books', 4]]);
    const ids = REPORT_CATALOGUE.flatMap((g) => g.entries.map(reportEntryId));
    expect(new Set(ids).size).toBe(102);
    expect(ids.every((id) => typeof id === 'string' && id.length > 0)).toBe(true);
  });

  it('shows a composition shop no GST return card', () => {
    const seen = labels(shopOf('kirana', 'composition'));
    for (const gst of ['GSTR-1', 'GSTR-3B', 'GST Transaction Report', 'GSTR-9', 'Sale Summary by HSN']) expect(seen).not.toContain(gst);
    expect(seen).toContain('Sale Report');
  });

  it.each(['transport', 'mandi'])('shows a %s shop, which keeps no stock, none of the seven cards that need it', (trade) => {
    const seen = labels(shopOf(trade));
    for (const l of ['Bill-wise Profit', 'Party-wise Profit & Loss', 'Stock Summary', 'Category-wise sales & stock', 'Item-wise Profit & Loss',
      'Category-wise Profit', 'Item Batch Report']) expect(seen).not.toContain(l);
  });

  it('shows stock expiry only where batches are allowed and the profile lists it', () => {
    expect(labels(shopOf('kirana'))).toContain('Stock Expiry / Near-Expiry');
    expect(labels({ ...shopOf('kirana'), batchesAllowed: false })).not.toContain('Stock Expiry / Near-Expiry');
    expect(labels(shopOf('transport'))).not.toContain('Stock Expiry / Near-Expiry');
  });

  it('finds six cards for "gstr" where all are shown, searching label, hint and search words', () => {
    const found = visibleReportGroups(everything).flatMap((g) => g.entries.filter((e) => reportMatches(e, 'gstr')).map((e) => e.label));
    expect(found.sort()).toEqual(['Freight under reverse charge', 'GSTR-1', 'GSTR-3B', 'GSTR-9', 'Large bills to consumers', 'Sale Summary by HSN'].sort());
  });

  it.each([
    ['trade:dailyKhata', { kind: 'trade', id: 'dailyKhata' }], ['category-summary', { kind: 'category' }], ['top', { kind: 'insight', key: 'top' }],
    ['profit-bill', { kind: 'insight', key: 'profit-bill' }], ['hsn-summary', { kind: 'builtIn', key: 'hsn-summary' }], ['sale', { kind: 'builtIn', key: 'sale' }],
  ])('runs %s in its runner', (key, want) => expect(runnerOf(key)).toEqual(want));
});

describe('pins', () => {
  it('an unregistered kirana shop sees the defaults but GSTR-1', () => {
    const shown = shownPins(readReportPins('b1'), visibleReportGroups(shopOf('kirana', 'unregistered')));
    expect(shown.map((p) => p.entry.label)).toEqual(['Sale Report', 'Stock Summary', 'Profit & Loss']);
  });

  it.each([['not an array', '{"a":1}'], ['unreadable', 'not json']])('a stored value %s gives the defaults', (_w, raw) => {
    localStorage.setItem('vq.reports.pins.b1', raw);
    expect(readReportPins('b1')).toBeNull();
    expect(shownPins(readReportPins('b1'), visibleReportGroups(everything)).map((p) => reportEntryId(p.entry))).toEqual([...DEFAULT_REPORT_PINS]);
  });

  it('keeps pins per shop, drops what is not text, and a star takes out or puts last', () => {
    saveReportPins('b1', ['top', 'sale']);
    localStorage.setItem('vq.reports.pins.b2', JSON.stringify(['cash', 7, null]));
    expect(readReportPins('b1')).toEqual(['top', 'sale']);
    expect(readReportPins('b2')).toEqual(['cash']);
    saveReportPins(null, ['gstr1']);
    expect(localStorage.getItem('vq.reports.pins.shop')).toBe('["gstr1"]');
    expect(togglePin(['sale', 'top'], 'sale')).toEqual(['top']);
    expect(togglePin(['top'], 'sale')).toEqual(['top', 'sale']);
  });
});
