import { describe, expect, it } from 'vitest';
import { prefillForm, prefillSources, isPrefilled } from './prefill';

const TODAY = '2026-12-10';
const lineOf = (f: ReturnType<typeof prefillForm>) => f.lines.map((l) => ({ d: l.description, q: l.quantity, c: l.unitCost, g: l.gstRate, p: l.productId, h: l.hsnCode }));

describe('where a bill starts from', () => {
  it('nothing: today, one empty line', () => {
    const f = prefillForm(prefillSources({}), TODAY);
    expect([f.billDate, f.vendorName, f.lines.length, f.paymentMode, f.itcClause]).toEqual([TODAY, '', 1, 'CASH', 'owner']);
  });

  it('an order: its supplier, project and lines with the cost as rupees', () => {
    const f = prefillForm(prefillSources({ fromOrder: { purchaseOrderId: 'po_1', vendorName: 'Gupta', vendorGstin: '24aaacs1234f1zy', contactId: 'ct_1',
      contractProjectId: 'prj_1', lines: [{ description: 'Cement', quantity: '10', unitCostPaise: 38000, hsnCode: '2523', productId: 'p_1' }, { description: 'Sand', quantity: 2 }] } }), TODAY);
    expect([f.vendorName, f.vendorGstin, f.contactId, f.projectId, f.purchaseOrderId]).toEqual(['Gupta', '24AAACS1234F1ZY', 'ct_1', 'prj_1', 'po_1']);
    expect(lineOf(f)).toEqual([{ d: 'Cement', q: '10', c: '380', g: '', p: 'p_1', h: '2523' }, { d: 'Sand', q: '2', c: '', g: '', p: '', h: '' }]);
  });

  it("a desk's guide (the expenses desk's service bill): its lines as typed", () => {
    const s = prefillSources({ guide: { vendorName: '', vendorGstin: '', contactId: '', lines: [{ description: 'Truck hire', quantity: '1', unitCost: '4500', hsnCode: '', gstRate: '', productId: '' }] } });
    const f = prefillForm(s, TODAY);
    expect(lineOf(f)).toEqual([{ d: 'Truck hire', q: '1', c: '4500', g: '', p: '', h: '' }]);
    expect(isPrefilled(s)).toBe(true);
  });

  it('the older one-line scan draft: its dates cut to the day, the rate as a percent', () => {
    const f = prefillForm(prefillSources({ draft: { vendorName: 'Shree', billNumber: 'A/1', billDate: '2026-11-03T10:00:00Z', dueDate: '2026-12-03T00:00:00Z',
      notes: 'Read', itemDescription: 'Oil tin', quantity: 3, unitCostPaise: 145050, gstRateBps: 500 } }), TODAY);
    expect([f.vendorName, f.billNumber, f.billDate, f.dueDate, f.notes]).toEqual(['Shree', 'A/1', '2026-11-03', '2026-12-03', 'Read']);
    expect(lineOf(f)).toEqual([{ d: 'Oil tin', q: '3', c: '1450.50', g: '5', p: '', h: '' }]);
  });

  it('an order wins over a guide; a route field of the wrong shape is left out', () => {
    const f = prefillForm(prefillSources({ fromOrder: { purchaseOrderId: 'po_2', vendorName: 'From order' }, guide: { vendorName: 'From guide', contactId: 'ct_9' } }), TODAY);
    expect([f.vendorName, f.contactId]).toEqual(['From order', 'ct_9']);
    expect(prefillSources({ fromOrder: 'po_3', guide: [1] })).toMatchObject({ fromOrder: null, guide: null });
  });
});
