import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../cloud/errors';

const ep = vi.hoisted(() => ({
  inventoryByProduct: vi.fn(), recordStockMovement: vi.fn(), stockMovementsOf: vi.fn(), updateInventoryItem: vi.fn(),
}));
vi.mock('../cloud/endpoints/products', () => ep);

import { addOpeningStock, adjustStock, inventoryItemOf, listMovements, setReorderLevel } from './stock';

beforeEach(() => {
  for (const f of Object.values(ep)) f.mockReset();
});

describe('stock row and movements', () => {
  it('reads a missing stock row as none and passes other failures on', async () => {
    ep.inventoryByProduct.mockRejectedValueOnce(new ApiError(404, 'Not found'));
    expect(await inventoryItemOf('p1')).toBeNull();
    ep.inventoryByProduct.mockRejectedValueOnce(new ApiError(500, 'Broken'));
    await expect(inventoryItemOf('p1')).rejects.toThrow('Broken');
  });

  it('sends movements with their type and refuses a bad change before sending', async () => {
    ep.recordStockMovement.mockResolvedValue({});
    await adjustStock({ productId: 'p1', quantityDelta: ' -2 ', reason: 'DAMAGED' });
    expect(ep.recordStockMovement).toHaveBeenLastCalledWith({ productId: 'p1', quantityDelta: '-2', reason: 'DAMAGED', type: 'ADJUSTMENT' });
    await adjustStock({ productId: 'p1', quantityDelta: '5.125', reason: 'DAMAGED' });
    expect(ep.recordStockMovement).toHaveBeenLastCalledWith({ productId: 'p1', quantityDelta: '5.125', type: 'ADJUSTMENT' });
    await addOpeningStock({ productId: 'p1', quantityDelta: '10', batchNo: 'B1' });
    expect(ep.recordStockMovement).toHaveBeenLastCalledWith({ productId: 'p1', quantityDelta: '10', batchNo: 'B1', type: 'OPENING' });
    await expect(adjustStock({ productId: 'p1', quantityDelta: '-0.000' })).rejects.toThrow(RangeError);
    await expect(addOpeningStock({ productId: 'p1', quantityDelta: '-1' })).rejects.toThrow(RangeError);
    expect(ep.recordStockMovement).toHaveBeenCalledTimes(3);
  });

  it('sets levels and lists movements', async () => {
    await setReorderLevel('inv1', null);
    expect(ep.updateInventoryItem).toHaveBeenCalledWith('inv1', { reorderLevel: null });
    ep.stockMovementsOf.mockResolvedValueOnce({ items: [{ id: 'm1', type: 'SALE' }] });
    expect(await listMovements('p1')).toEqual([{ id: 'm1', type: 'SALE' }]);
    ep.stockMovementsOf.mockResolvedValueOnce(null);
    expect(await listMovements('p1')).toEqual([]);
  });
});
