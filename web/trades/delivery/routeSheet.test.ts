import { describe, expect, it } from 'vitest';
import { routeGroups, routeLoad, routeSheetHtml } from './routeSheet';
import type { DeliverySheetRow } from './marks';

const row = (sub: string, route: string | null, q = '1', extra: Partial<DeliverySheetRow> = {}): DeliverySheetRow => ({
  subscriptionId: sub, customerName: `C ${sub}`, customerPhone: null, productName: 'Milk', unit: 'LTR', usualQuantity: q, route, note: null,
  tracksCans: false, cansOut: null, mark: null, ...extra,
});

describe('the route sheet', () => {
  it('groups rows by the trimmed route in order of first appearance and filters without regard to case', () => {
    const rows = [row('a', ' Ward 4 '), row('b', null), row('c', 'Ward 4'), row('d', 'ward 4')];
    expect(routeGroups(rows, '').map((g) => [g.route, g.rows.length])).toEqual([['Ward 4', 2], [null, 1], ['ward 4', 1]]);
    expect(routeGroups(rows, ' WARD 4').flatMap((g) => g.rows.map((r) => r.subscriptionId))).toEqual(['a', 'c', 'd']);
  });
  it('adds each item\'s load exactly in thousandths and leaves out quantities that do not read', () => {
    const rows = [row('a', null, '0.1'), row('b', null, '0.2'), row('c', null, 'x'), row('d', null, '2', { productName: 'Water can', unit: 'NOS' }), row('e', null, '1.700')];
    expect(routeLoad(rows)).toBe('Milk 2 LTR · Water can 2 NOS');
  });
  it('escapes what people typed', () => {
    const html = routeSheetHtml('Shop <b>', '2026-12-17', [row('a', '<x>', '1', { customerName: '"Ram" & sons', tracksCans: true, cansOut: 3 })], '');
    expect(html).not.toContain('Shop <b>');
    expect(html).toContain('Shop &#60;b&#62; - Route sheet');
    expect(html).toContain('&#34;Ram&#34; &#38; sons');
    expect(html).toContain('Cans with them');
  });
});
