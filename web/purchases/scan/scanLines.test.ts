import { describe, expect, it } from 'vitest';
import type { ScanDraft } from '../../assistant/scan/draft';
import { editLine, pickItem } from '../editor/lineOps';
import { prefillForm, prefillSources, scanPrefillFor } from '../editor/prefill';
import { lineFromScanRow, newItemPrefillFromScan, scanPrefillOf, scanSummary, withScanUnit } from './scanLines';

const DRAFT: ScanDraft = {
  version: 2, documentKind: 'PURCHASE_BILL', relevance: 'BUSINESS',
  supplier: { name: 'Shah Traders', gstin: '24aaacs1234f1zy', phone: '98250 11111', stateCode: '24' },
  invoiceNumber: 'ST/77', invoiceDate: '2026-11-03T00:00:00Z', dueDate: null, notes: 'Goods once sold',
  totals: { totalPaise: 123400 }, pages: 2,
  lines: [
    { description: 'Soap', hsnCode: '3401', quantity: 2, unit: 'BOX', packQty: 12, packUnit: 'pcs', unitCostPaise: 30000, discountPaise: 1500,
      gstRateBps: 1800, lineTotalPaise: 70800, matchedProductId: 'p_soap', matchConfidence: 'low', needsReview: ['unitCostPaise', 'seal is torn'] },
    { description: 'Tea', hsnCode: null, quantity: '1.500', unitCostPaise: 12345, gstRateBps: 500 },
  ],
  questions: [{ code: 'BILL_DATE' }], checks: [{ code: 'ROWS_DONT_ADD_UP', message: 'Rows do not add up' }, { code: 'LOW_QUALITY_IMAGE', message: 'blurry' }],
};

describe('a scanned bill on the form', () => {
  it('takes the header and one line per row, with what each row asks to check', () => {
    const scan = scanPrefillFor(true, DRAFT)!;
    const f = prefillForm(prefillSources({ scanV2: true, draft: DRAFT }, scan), '2026-12-10');
    expect([f.vendorName, f.vendorGstin, f.billNumber, f.billDate, f.dueDate, f.notes]).toEqual(['Shah Traders', '24AAACS1234F1ZY', 'ST/77', '2026-11-03', '', 'Goods once sold']);
    expect(f.lines.map((l) => [l.description, l.hsnCode, l.quantity, l.unitCost, l.gstRate, l.productId, l.discountRs, l.pack, l.buyUnit]))
      .toEqual([['Soap', '3401', '2', '300', '18', 'p_soap', '15', '12', { unit: 'BOX', factor: '12' }], ['Tea', '', '1.5', '123.45', '5', '', undefined, '', undefined]]);
    expect(f.lines[0].check).toEqual(['unitCost', 'discount', 'item']);
    expect(f.lines[1].check).toEqual(['hsnCode']);
    expect(f.lines[0].scanned?.notes).toEqual(['seal is torn']);
    expect(scan.questions).toEqual({ supplier: false, billDate: true });
    // The route's draft is the scan, not the older one-line draft.
    expect(prefillSources({ scanV2: true, draft: DRAFT }).draft).toBeNull();
    expect(scanPrefillFor(true, { version: 1, lines: [] })).toBeNull();
  });

  it('editing the unit cost clears both its mark and the discount; picking an item clears the item mark and keeps a typed cost', () => {
    const line = lineFromScanRow(scanPrefillOf(DRAFT).lines[0].scanned!);
    expect(editLine(line, { unitCost: '290' }).check).toEqual(['item']);
    expect(editLine(line, { pack: '10' })).toMatchObject({ pack: '10', buyUnit: { unit: 'BOX', factor: '10' } });
    const typed = editLine(line, { unitCost: '290' });
    const picked = pickItem(typed, 'p_other', { id: 'p_other', name: 'Other soap', hsnCode: '3402', purchasePricePaise: 25000 });
    expect([picked.unitCost, picked.hsnCode, picked.check, picked.buyUnit]).toEqual(['290', '3401', [], { unit: 'BOX', factor: '12' }]);
  });

  it.each([
    [123440, 'same'], [123560, 'differs'], [null, 'unknown'],
  ] as const)('a form total of %s paise against a printed Rs 1,234 is %s', (form, how) => {
    const scan = scanPrefillOf(DRAFT);
    const s = scanSummary(scan, scan.lines, form);
    expect([s.same, s.differs]).toEqual([how === 'same', how === 'differs']);
    // The rows-do-not-add-up check is left out when the form already says the totals differ.
    expect(s.checks.map((c) => c.code)).toEqual(how === 'differs' ? ['LOW_QUALITY_IMAGE'] : ['ROWS_DONT_ADD_UP', 'LOW_QUALITY_IMAGE']);
    expect([s.rows, s.pages, s.linesToCheck]).toEqual([2, 2, 2]);
  });

  it('starts a new item from the pack size, else from the unit and cost; offers the pack unit to buy in', () => {
    const [soap, tea] = scanPrefillOf(DRAFT).lines;
    expect(newItemPrefillFromScan(soap)).toEqual({ hsnCode: '3401', unit: 'PCS', unitRates: [{ unit: 'BOX', factor: '12', ratePaise: 0 }] });
    expect(newItemPrefillFromScan(tea)).toEqual({ hsnCode: undefined, unit: undefined, purchasePricePaise: 12345 });
    expect(withScanUnit([{ unit: 'PCS', factor: '1' }], soap)).toEqual([{ unit: 'PCS', factor: '1' }, { unit: 'BOX', factor: '12' }]);
    expect(withScanUnit([{ unit: 'PCS', factor: '1' }, { unit: 'BOX', factor: '10' }], soap)).toHaveLength(2);
  });
});
