import { describe, expect, it, vi } from 'vitest';
import { onceQueued } from './offlineStores';
import { queueHoldsPending } from '../cloud/localdb';

describe('a trade queue read only once it holds work', () => {
  it.each([
    [undefined, false],
    [null, false],
    ['not json', false],
    [{ v: 1, shops: {} }, false],
    [{ v: 1, shops: { a: { pending: [], refused: [{}] } } }, false],
    [{ v: 1, shops: { a: { pending: [] }, b: { pending: [{}] } } }, true],
    [JSON.stringify({ v: 1, shops: { a: { pending: [{}] } } }), true],
  ])('%j holds pending: %j', (stored, want) => {
    expect(queueHoldsPending(stored)).toBe(want);
  });

  it('does not load the sender while nothing waits, and keeps using it once it has', async () => {
    let stored: unknown;
    const send = vi.fn(async () => 3);
    const step = onceQueued('k', send, async () => stored);
    expect(await step()).toBe(0);
    expect(send).not.toHaveBeenCalled();
    stored = { v: 1, shops: { s: { pending: [{ at: 1 }] } } };
    expect(await step()).toBe(3);
    // Once loaded, the sender itself decides (its copy in memory may be ahead of the store).
    stored = undefined;
    expect(await step()).toBe(3);
    expect(send).toHaveBeenCalledTimes(2);
  });
});
