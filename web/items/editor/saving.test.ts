// Saving an item: each step after the create reports its own result, offline items stay here, and
// an edit sends what was cleared and tells apart what the cloud did not keep.
import { describe, expect, it, vi } from 'vitest';
import type { Product } from '../product';
import { blankForm, editPatch, factorFromConversions, formFromRow, unsavedKeys } from './itemForm';
import { saveNewItem, type CloudCalls } from './saveItem';
import { hasOtherCategory, itemCounts } from '../categories/categories';

const fail = (m: string) => vi.fn(() => Promise.reject(new Error(m)));

function calls(over: Partial<CloudCalls> = {}): CloudCalls & { log: string[] } {
  const log: string[] = [];
  const step = (name: string, value: unknown = {}) => vi.fn(async () => { log.push(name); return value; });
  return {
    log,
    createProduct: step('create', { id: 'pr_1', name: 'Linen shirt', gstRateCorrected: { kind: 'HSN', code: '6205', to: 500 } }),
    setImage: step('image'),
    addOpeningStock: step('opening') as never,
    inventoryItemOf: step('stockRow', { id: 'inv_pr_1' }) as never,
    setReorderLevel: step('level') as never,
    createLocal: step('local', { id: 'l1', serverId: null, _sync: 'pending' }) as never,
    keep: step('keep'),
    ...over,
  };
}

const extras = { photo: 'data:image/jpeg;base64,AAAA', opening: { quantity: '10', asOf: '2026-12-15' }, lowStock: '3', tracksSerials: false };

describe('saving a new item', () => {
  it.each([
    ['the photo', { setImage: fail('413 too large') }, ['“Linen shirt” was saved, but its photo was not: 413 too large. Add it by opening the item.']],
    ['the opening stock', { addOpeningStock: fail('refused') as never }, ['“Linen shirt” was saved, but its opening stock was not: refused. Add the stock from Inventory rather than saving the item again.']],
    ['the low-stock level', { setReorderLevel: fail('refused') as never }, ['“Linen shirt” was saved, but its low-stock level was not: refused.']],
  ])('goes on with every later step when %s fails, and names only what failed', async (_what, over, problems) => {
    const c = calls(over as Partial<CloudCalls>);
    const r = await saveNewItem({ name: 'Linen shirt', tracksBatches: false }, extras, true, c);
    expect(r.problems).toEqual(problems);
    expect(r.corrected).toEqual({ kind: 'HSN', code: '6205', to: 500 });
    expect(c.addOpeningStock).toHaveBeenCalledWith(expect.objectContaining({ productId: 'pr_1', quantityDelta: '10', movementDate: '2026-12-15' }));
    expect(c.setReorderLevel).toHaveBeenCalledWith('inv_pr_1', '3');
  });

  it('reports every failed step together', async () => {
    const c = calls({ setImage: fail('a'), addOpeningStock: fail('b') as never, setReorderLevel: fail('c') as never });
    expect((await saveNewItem({ name: 'Linen shirt', tracksBatches: false }, extras, true, c)).problems).toHaveLength(3);
  });

  it('sends no opening stock for a serial item', async () => {
    const c = calls();
    await saveNewItem({ name: 'Phone', tracksBatches: false }, { ...extras, tracksSerials: true }, true, c);
    expect(c.addOpeningStock).not.toHaveBeenCalled();
  });

  it('keeps an offline item here with its photo, calls nothing in the cloud and says what waits', async () => {
    const c = calls();
    const r = await saveNewItem({ name: 'Silk dupatta', tracksBatches: false }, extras, false, c);
    expect(c.createLocal).toHaveBeenCalledWith({ name: 'Silk dupatta', tracksBatches: false, imageDataUrl: extras.photo, _imagePending: true });
    expect(c.log).toEqual(['local']);
    expect(r.local).toBe(true);
    expect(r.problems[0]).toMatch(/^Item saved on this computer and will sync\. Opening stock and the reorder level need a connection/);
    expect((await saveNewItem({ name: 'Scarf', tracksBatches: false }, { photo: null, opening: null, lowStock: null, tracksSerials: false }, false, calls())).problems).toEqual([]);
  });
});

describe('the patch of an edit', () => {
  const row = { id: 'pr_1', serverId: 'pr_1', name: 'Kurta', sku: 'K-1', barcode: '8901', hsnCode: '6211', unit: 'PCS', sellingPricePaise: 89900,
    purchasePricePaise: 50000, description: 'Cotton', defaultGstRateBps: 500, isGstExempt: false, tracksBatches: false } as unknown as Product;
  const today = '2026-12-15';

  it('changes nothing when nothing was touched', () => {
    expect(editPatch(row, formFromRow(row, today), { tradeFieldsOn: false, variantItem: false, online: true })).toEqual({});
  });

  it('sends a cleared code, unit or price as null so the cloud forgets it', () => {
    const f = { ...formFromRow(row, today), sku: '', barcode: ' ', hsnCode: '', salePrice: '', purchasePrice: '', description: '' };
    expect(editPatch(row, f, { tradeFieldsOn: false, variantItem: false, online: true })).toEqual({
      sku: null, barcode: null, hsnCode: null, sellingPricePaise: null, purchasePricePaise: null, description: '',
    });
  });

  it('sends the size and colour of a size item and batch tracking only online', () => {
    const v = { ...row, parentProductId: 'pr_0', variantSize: 'M', variantColour: 'Navy' } as Product;
    const f = { ...formFromRow(v, today), colour: 'White', tracksBatches: true };
    expect(editPatch(v, f, { tradeFieldsOn: false, variantItem: true, online: true })).toEqual({ variantColour: 'White', tracksBatches: true });
    expect(editPatch(v, f, { tradeFieldsOn: false, variantItem: true, online: false })).toEqual({ variantColour: 'White' });
  });

  it('names the keys the cloud answered otherwise', () => {
    expect(unsavedKeys({ sku: null, sellingPricePaise: 100, description: '' }, { sku: 'K-1', sellingPricePaise: 100, description: null })).toEqual(['sku']);
    expect(unsavedKeys({ sku: null }, null)).toEqual([]);
  });

  it('reads a blank form back as no changes to a bare row', () => {
    const bare = { id: 'x', name: 'A', isGstExempt: false, tracksBatches: false } as unknown as Product;
    expect(editPatch(bare, { ...blankForm(today), name: 'A' }, { tradeFieldsOn: false, variantItem: false, online: true })).toEqual({});
  });
});

describe('categories in use', () => {
  const cats = [{ id: 'snacks', name: 'Snacks', parentId: null }, { id: 'bisc', name: 'Biscuits', parentId: 'snacks' }, { id: 'oil', name: ' other ', parentId: null }];

  it('counts a top category with the items of its sub-categories', () => {
    const items = [{ categoryId: 'bisc' }, { categoryId: 'bisc' }, { categoryId: 'bisc' }, { categoryId: 'bisc', isActive: false }, { categoryId: 'oil' }];
    const { own, inUse } = itemCounts(items, cats);
    expect([own.get('snacks') ?? 0, inUse.get('snacks'), inUse.get('bisc'), inUse.get('oil')]).toEqual([0, 3, 3, 1]);
  });

  it('knows the catch-all category in any case and with blanks', () => {
    expect(hasOtherCategory(cats)).toBe(true);
    expect(hasOtherCategory([{ id: 'o', name: 'Other', parentId: 'snacks' }])).toBe(false);
  });
});

describe('other units', () => {
  const conv = [{ fromSymbol: 'DOZ', toSymbol: 'PCS', numerator: 12, denominator: 1 }, { fromSymbol: 'KGS', toSymbol: 'GMS', numerator: 1000, denominator: 1 }];
  it.each([['DOZ', 'PCS', '12'], ['gms', 'KGS', '0.001'], ['BOX', 'PCS', ''], ['PCS', 'DOZ', '0.083333']])(
    'one %s in %s is %s', (unit, base, factor) => { expect(factorFromConversions(unit, base, conv)).toBe(factor); });
});
