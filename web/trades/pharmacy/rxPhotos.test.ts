import { describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../cloud/errors';
import { fitWithin, smallEnough } from './RxPhotoPicker';
import { NO_CONSENT_TEXT, PICK_PHOTO_TEXT, RX_QUEUE_MAX, SIGN_IN_TEXT, TOO_BIG_TEXT, TOO_MANY_TEXT, canQueueRxPhoto, forgetRxPhotos, queueRxPhoto, sendRxPhotos, type RxDeps, type RxPhotoQueue } from './rxPhotos';

const JPEG = 'data:image/jpeg;base64,AAAA';

function fake(over: Partial<RxDeps> & { bills?: Record<string, { serverId?: string | null }>; fail?: Record<string, unknown> } = {}) {
  let stored: unknown = null;
  const sent: string[] = [];
  const consents: boolean[] = [];
  let t = 0;
  const deps: RxDeps = {
    shop: () => 'biz_a',
    read: async () => stored,
    write: async (q) => { stored = JSON.parse(JSON.stringify(q)); },
    bill: async (id) => over.bills?.[id],
    upload: async (id, _url, consent) => { if (over.fail?.[id]) throw over.fail[id]; sent.push(id); consents.push(consent); },
    now: () => ++t,
    ...over,
  };
  return { deps, sent, consents, queue: () => stored as RxPhotoQueue, store: (v: unknown) => { stored = v; } };
}

describe('the prescription photo queue', () => {
  it.each([
    ['no shop signed in', { shop: () => null }, JPEG, SIGN_IN_TEXT],
    ['not an image', {}, 'data:text/plain;base64,AAAA', PICK_PHOTO_TEXT],
    ['too long', {}, `data:image/png;base64,${'A'.repeat(2_100_001)}`, TOO_BIG_TEXT],
    ['a good photo', {}, JPEG, null],
  ] as const)('refuses %s', async (_t, over, url, want) => {
    expect(await canQueueRxPhoto(url, fake(over).deps)).toBe(want);
  });

  it('refuses a 31st photo unless it replaces the one of the same bill', async () => {
    const f = fake();
    for (let i = 0; i < RX_QUEUE_MAX; i++) expect(await queueRxPhoto(`b${i}`, null, JPEG, true, f.deps)).toBeNull();
    expect(await queueRxPhoto('b-new', null, JPEG, true, f.deps)).toBe(TOO_MANY_TEXT);
    expect(await queueRxPhoto('b3', null, 'data:image/png;base64,BBBB', true, f.deps)).toBeNull();
    const pending = f.queue().shops.biz_a.pending;
    expect(pending).toHaveLength(RX_QUEUE_MAX);
    expect(pending.at(-1)).toMatchObject({ localInvoiceId: 'b3', dataUrl: 'data:image/png;base64,BBBB' });
  });

  it('links photos to their synced bills, drops those of discarded bills, sends oldest first and keeps refusals', async () => {
    const f = fake({
      bills: { synced: { serverId: 'in_1' }, waiting: { serverId: null }, refused: { serverId: 'in_2' } },
      fail: { in_2: new ApiError(422, 'No consent') },
    });
    for (const id of ['refused', 'synced', 'waiting', 'discarded']) await queueRxPhoto(id, null, JPEG, true, f.deps);
    expect(await sendRxPhotos(f.deps)).toBe(1);
    expect(f.sent).toEqual(['in_1']);
    const mine = f.queue().shops.biz_a;
    expect(mine.pending.map((x) => x.localInvoiceId)).toEqual(['waiting']);
    expect(mine.refused).toMatchObject([{ localInvoiceId: 'refused', reason: 'No consent' }]);
  });

  it('sends the consent recorded with the photo, and never sends one queued without it as consented', async () => {
    const f = fake({ bills: { agreed: { serverId: 'in_ok' }, old: { serverId: 'in_old' }, said_no: { serverId: 'in_no' } } });
    await queueRxPhoto('agreed', null, JPEG, true, f.deps);
    await queueRxPhoto('said_no', null, JPEG, false, f.deps);
    expect(f.queue().shops.biz_a.pending.map((x) => x.consent)).toEqual([true, false]);
    // An entry kept before the consent was recorded with it.
    const q = f.queue();
    q.shops.biz_a.pending.unshift({ localInvoiceId: 'old', serverInvoiceId: 'in_old', dataUrl: JPEG, at: 0 });
    f.store(q);
    forgetRxPhotos();
    expect(await sendRxPhotos(f.deps)).toBe(0);
    expect(f.sent).toEqual(['in_ok']);
    expect(f.consents).toEqual([true]);
    expect(f.queue().shops.biz_a.refused).toMatchObject([
      { localInvoiceId: 'said_no', reason: NO_CONSENT_TEXT }, { localInvoiceId: 'old', reason: NO_CONSENT_TEXT }]);
  });

  it('keeps a photo queued while a send waits on the network, and a new photo of the bill being sent', async () => {
    let release = () => undefined as void;
    const f = fake({ bills: { a: { serverId: 'in_a' }, b: { serverId: 'in_b' } } });
    const upload = f.deps.upload;
    f.deps.upload = async (...args) => { await new Promise<void>((r) => { release = r; }); return upload(...args); };
    await queueRxPhoto('a', null, JPEG, true, f.deps);
    const sending = sendRxPhotos(f.deps);
    await vi.waitFor(() => expect(f.queue().shops.biz_a.pending[0].serverInvoiceId).toBe('in_a'));
    await queueRxPhoto('b', null, JPEG, true, f.deps);
    await queueRxPhoto('a', null, 'data:image/png;base64,BBBB', true, f.deps);
    release();
    expect(await sending).toBe(2);
    expect(f.sent).toEqual(['in_a']);
    expect(f.queue().shops.biz_a.pending.map((x) => [x.localInvoiceId, x.dataUrl])).toEqual([['b', JPEG], ['a', 'data:image/png;base64,BBBB']]);
  });

  it('keeps nothing of a change the store did not take', async () => {
    const f = fake();
    const write = f.deps.write;
    f.deps.write = async () => { throw new Error('disk full'); };
    await expect(queueRxPhoto('a', null, JPEG, true, f.deps)).rejects.toThrow('disk full');
    f.deps.write = write;
    await queueRxPhoto('b', null, JPEG, true, f.deps);
    expect(f.queue().shops.biz_a.pending.map((x) => x.localInvoiceId)).toEqual(['b']);
  });

  it('stops at a failure that is not a refusal and keeps the rest', async () => {
    const f = fake({ bills: { a: { serverId: 'in_a' }, b: { serverId: 'in_b' } }, fail: { in_a: new ApiError(503, 'Down') } });
    await queueRxPhoto('a', null, JPEG, true, f.deps);
    await queueRxPhoto('b', null, JPEG, true, f.deps);
    expect(await sendRxPhotos(f.deps)).toBe(2);
    expect(f.sent).toEqual([]);
    expect(f.queue().shops.biz_a.pending.map((x) => x.serverInvoiceId)).toEqual(['in_a', 'in_b']);
  });
});

describe('preparing a photo', () => {
  it.each([
    [4000, 3000, { width: 1600, height: 1200 }], [900, 1800, { width: 800, height: 1600 }], [640, 480, { width: 640, height: 480 }],
  ])('draws %i x %i at its size within 1,600 pixels', (w, h, want) => { expect(fitWithin(w, h)).toEqual(want); });

  it('takes the first quality that fits, and none when none does', () => {
    const sizes: Record<number, number> = { 0.8: 2_000_000, 0.65: 1_950_000, 0.5: 1_000_000 };
    const tried: number[] = [];
    expect(smallEnough((q) => { tried.push(q); return 'x'.repeat(sizes[q]); })?.length).toBe(1_000_000);
    expect(tried).toEqual([0.8, 0.65, 0.5]);
    expect(smallEnough(() => 'x'.repeat(2_000_000))).toBeNull();
  });
});
