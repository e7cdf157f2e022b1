import { describe, expect, it, vi } from 'vitest';
import { ApiError, OfflineError } from '../../cloud/errors';
import type { PurchaseBillPayload } from '../model/payload';
import { billSender } from './submit';

const body = (vendorName: string): PurchaseBillPayload => ({ billDate: '2026-12-10', vendorName, lines: [{ description: 'Sugar', quantity: '1', unitCostPaise: 100, gstRateBps: 0 }] });
const bill = { id: 'pb_1' } as never;

function sender(...outcomes: Array<'ok' | Error>) {
  let sent = 0;
  let made = 0;
  const post = vi.fn(async (_b: PurchaseBillPayload, _k: string) => { const o = outcomes[sent++]; if (o === 'ok') return bill; throw o; });
  const send = billSender(post, () => `k${++made}`);
  const keys = () => post.mock.calls.map((c) => c[1]);
  return { send, keys };
}

describe('one key per submission', () => {
  it.each([
    ['a lost reply', new OfflineError('gone')],
    ['a server fault', new ApiError(502, 'Bad gateway')],
    ['a timeout', new ApiError(408, 'Too slow')],
    ['a busy cloud', new ApiError(429, 'Slow down')],
  ])('%s: the retry of the same body keeps its key', async (_w, failure) => {
    const s = sender(failure, 'ok');
    await expect(s.send(body('A'))).rejects.toBe(failure);
    await expect(s.send(body('A'))).resolves.toBe(bill);
    expect(s.keys()).toEqual(['k1', 'k1']);
  });

  it('a refusal, a changed body or a recorded bill start a new key', async () => {
    const s = sender(new ApiError(422, 'Bill number taken'), new OfflineError('gone'), 'ok', 'ok');
    await expect(s.send(body('A'))).rejects.toThrow('Bill number taken');
    await expect(s.send(body('A'))).rejects.toThrow('gone');
    await s.send(body('B'));
    await s.send(body('B'));
    expect(s.keys()).toEqual(['k1', 'k2', 'k3', 'k4']);
  });
});
