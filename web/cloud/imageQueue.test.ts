import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { get, markSynced, meta, putRows, setMeta, type LocalRow } from './localdb';
import { envelope, fakeFetch } from './fakeCloud.testkit';
import { freshShop } from './sync/sync.testkit';
import { pushProductImages } from './sync/push';
import { IMAGE_QUEUE_KEY, SCAN_BLOCK, keepItemWithPicture, queuedPictureIds } from './imageQueue';

const PICTURE = 'data:image/jpeg;base64,AAAA';
const synced = (n: number, extra: (i: number) => Partial<LocalRow> = () => ({})): LocalRow[] => Array.from({ length: n }, (_, i) => ({
  id: `pr_${String(i).padStart(4, '0')}`, serverId: `pr_${String(i).padStart(4, '0')}`, _sync: 'synced', _error: null, updatedAt: 'x', name: `Item ${i}`,
  ...extra(i),
}));

/** Every getAll asked of the products store while fn runs, with the most rows each may answer. */
async function productReads(fn: () => Promise<unknown>): Promise<Array<number | undefined>> {
  const spy = vi.spyOn(IDBObjectStore.prototype, 'getAll');
  try {
    await fn();
    return spy.mock.calls.flatMap((args, i) => ((spy.mock.contexts[i] as IDBObjectStore).name === 'products' ? [args[1]] : []));
  } finally {
    spy.mockRestore();
  }
}

let sent: string[];
beforeEach(async () => {
  await freshShop();
  sent = [];
  fakeFetch((req) => { sent.push(req.path); return envelope({ ok: true }); });
});
afterEach(() => { vi.restoreAllMocks(); });

describe('pictures waiting to be sent', () => {
  it('a sync run reads only the listed items, not the whole store, and sends their pictures', async () => {
    await putRows('products', synced(SCAN_BLOCK + 50));
    const a = await keepItemWithPicture({ name: 'Silk dupatta', imageDataUrl: PICTURE });
    const b = await keepItemWithPicture({ name: 'Cotton kurta', imageDataUrl: PICTURE });
    // Not in the cloud yet: nothing to send, and both stay listed.
    expect(await pushProductImages()).toBe(0);
    expect(await queuedPictureIds()).toEqual([a.id, b.id]);
    await markSynced('products', a.id, 'pr_a');
    await markSynced('products', b.id, 'pr_b');

    expect(await productReads(() => pushProductImages())).toEqual([]);
    expect(sent.sort()).toEqual(['/products/pr_a/image', '/products/pr_b/image']);
    expect((await get('products', a.id))?._imagePending).toBe(false);
    expect(await queuedPictureIds()).toEqual([]);
  }, 20_000);

  it.each([
    ['a database from before the list', undefined],
    ['a save cut off before it listed its item', { ids: [], whole: false, mark: 'cut-off' }],
  ])('with %s, one pass in small blocks finds the marked items, and later runs read none', async (_case, left) => {
    const rows = synced(2 * SCAN_BLOCK + 10, (i) => (i === 3 || i === 2 * SCAN_BLOCK + 5 ? { imageDataUrl: PICTURE, _imagePending: true } : {}));
    await putRows('products', rows);
    if (left) await setMeta(IMAGE_QUEUE_KEY, left);

    const first = await productReads(() => pushProductImages());
    expect(first).toHaveLength(3);
    expect(first.every((n) => n === SCAN_BLOCK)).toBe(true);
    expect(sent.sort()).toEqual(['/products/pr_0003/image', `/products/pr_0${2 * SCAN_BLOCK + 5}/image`]);
    await keepItemWithPicture({ name: 'New one', imageDataUrl: PICTURE });
    expect(await productReads(() => pushProductImages())).toEqual([]);
  }, 20_000);

  it('drops listed items that are gone or no longer marked, and keeps a picture that could not go', async () => {
    await putRows('products', synced(3, (i) => ({ imageDataUrl: PICTURE, _imagePending: i !== 1 })));
    await setMeta(IMAGE_QUEUE_KEY, { ids: ['pr_0000', 'pr_0001', 'gone'], whole: true, mark: null });
    fakeFetch(() => { throw new TypeError('Failed to fetch'); });
    expect(await pushProductImages()).toBe(0);
    expect(await queuedPictureIds()).toEqual(['pr_0000']);
    expect((await meta<{ whole: boolean }>(IMAGE_QUEUE_KEY))?.whole).toBe(true);
  }, 20_000);
});
