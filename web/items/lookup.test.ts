import { afterEach, describe, expect, it, vi } from 'vitest';
import { putRows, resetLocalDbForTests, type LocalRow } from '../cloud/localdb';
import { forgetLookupSnapshots, productByCode, productByCodeOrName, productByScaleCode } from './lookup';
import { setProductSource } from './productSource';

const row = (id: string, over: Record<string, unknown>): LocalRow => ({
  id, serverId: `s-${id}`, _sync: 'synced', _error: null, updatedAt: '2026-01-01T00:00:00Z', name: `Item ${id}`, ...over,
});

afterEach(async () => {
  setProductSource(null);
  forgetLookupSnapshots();
  await resetLocalDbForTests();
});

describe('lookups in the local store', () => {
  it('reads the kept products and leaves deleted and unsynced rows out where asked', async () => {
    await putRows('products', [
      row('a', { barcode: '8901234567890' }),
      row('gone', { barcode: '111', deletedAt: '2026-01-02T00:00:00Z' }),
      row('new', { barcode: '222', serverId: null, _sync: 'pending' }),
      row('hidden', { sku: 'H1', notForSale: true, name: 'Hidden thing' }),
      row('kg', { barcode: '12345', unit: 'KG', name: 'Tomato' }),
    ]);
    expect((await productByCode('08901234567890'))?.id).toBe('a');
    expect(await productByCode('111')).toBeNull();
    expect((await productByCode('222'))?.id).toBe('new');
    expect(await productByCode('222', true)).toBeNull();
    expect((await productByCode('h1'))?.id).toBe('hidden');
    expect(await productByCodeOrName('hidden thing')).toBeNull();
    expect((await productByCodeOrName('tomato'))?.id).toBe('kg');
    expect(await productByScaleCode('2012345012509')).toMatchObject({ item: { id: 'kg' }, qty: '1.25' });
  });

  it('sees rows written after an earlier lookup', async () => {
    await putRows('products', [row('a', { barcode: '1001' })]);
    expect(await productByCode('2002')).toBeNull();
    await putRows('products', [row('b', { barcode: '2002' })]);
    expect((await productByCode('2002'))?.id).toBe('b');
  });

  it('reads the store again only when it changed', async () => {
    let version = 1;
    const rows = vi.fn(async () => [{ id: 'x', name: 'X', barcode: 'X1' }]);
    setProductSource({ rows, version: () => version });
    expect((await productByCode('x1'))?.id).toBe('x');
    expect((await productByCode('x1'))?.id).toBe('x');
    expect(rows).toHaveBeenCalledTimes(1);
    version = 2;
    await productByCode('x1');
    expect(rows).toHaveBeenCalledTimes(2);
  });

  it('answers null when the store fails', async () => {
    setProductSource({ rows: async () => { throw new Error('blocked'); } });
    expect(await productByCode('x')).toBeNull();
    expect(await productByScaleCode('2012345012509')).toBeNull();
    expect(await productByCodeOrName('x')).toBeNull();
  });
});

describe('a product saved in the cloud', () => {
  it('is kept locally without its reply-only fields and found by code at once', async () => {
    const { keepSavedProduct } = await import('./keep');
    const kept = await keepSavedProduct({ id: 'srv-9', name: 'Jaggery', barcode: '8909990001112', gstRateCorrected: { kind: 'HSN', code: '1701', to: 500 }, caQuestionId: 'q1' });
    expect(kept.corrected).toEqual({ kind: 'HSN', code: '1701', to: 500 });
    const found = await productByCode('8909990001112');
    expect(found).toMatchObject({ name: 'Jaggery', serverId: 'srv-9', _sync: 'synced' });
    expect(found && 'gstRateCorrected' in found).toBe(false);
  });
});
