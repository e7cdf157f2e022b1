import { describe, expect, it, vi } from 'vitest';
import type { Snapshot, Snapshots } from '../../shell/state/snapshots';

// What the cloud answers next: a board, or a failure to reach it.
let answers: (() => unknown)[] = [];
vi.mock('../../cloud/endpoints/request', () => ({ getJson: async () => (answers.shift() ?? (() => { throw new Error('offline'); }))() }));
const { cachedRateBoard, loadRateBoard } = await import('./rateBoard');

function memory(): Snapshots {
  const kept = new Map<string, Snapshot>();
  return {
    read: (shop, name) => kept.get(`${shop}.${name}`) ?? null,
    write: (shop, name, data) => { kept.set(`${shop}.${name}`, { at: 1, data }); },
    forgetAll: () => kept.clear(),
  };
}

describe('the rate board kept on this computer', () => {
  it('gives none when the cloud cannot be reached and nothing is kept, so nothing is priced from a rate', async () => {
    answers = [];
    expect(await loadRateBoard('b1', memory())).toBeNull();
  });

  it('keeps what the cloud gave and serves it once the cloud is gone', async () => {
    const store = memory();
    const board = { items: [{ metal: 'GOLD', purity: '22K', ratePaise: 650000 }] };
    answers = [() => board];
    expect((await loadRateBoard('b1', store))?.board).toEqual(board);
    expect(await loadRateBoard('b1', store)).toEqual({ board, at: 1 });
    expect(cachedRateBoard('b2', store)).toBeNull();
    store.write('b3', 'metalBoard', { rates: [] });
    expect(cachedRateBoard('b3', store)).toBeNull();
  });
});
