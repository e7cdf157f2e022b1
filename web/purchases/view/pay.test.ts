// One payment per submission: a lost reply retried with the same body reuses its key; a changed
// body or a refusal by the cloud gets a new one.
import { describe, expect, it, vi } from 'vitest';
import { ApiError, OfflineError } from '../../cloud/errors';
import { paymentSender } from './pay';

function sender(answers: Array<() => unknown>) {
  let n = 0;
  const post = vi.fn(async (_id: string, _body: Record<string, unknown>, _key: string) => answers[Math.min(n++, answers.length - 1)]());
  let k = 0;
  return { post, send: paymentSender(post, () => `key-${++k}`) };
}
const keys = (post: ReturnType<typeof sender>['post']) => post.mock.calls.map((c) => c[2]);
const lost = () => { throw new OfflineError('offline'); };
const refused = () => { throw new ApiError(422, 'Only ₹10.00 is owed', {}); };

describe('paying a bill', () => {
  it('keeps the key for a retry after a lost reply, and puts it in the body too', async () => {
    const { post, send } = sender([lost, () => ({ id: 'pay1' })]);
    await expect(send('pb1', { amountPaise: 500, mode: 'UPI' })).rejects.toThrow();
    await expect(send('pb1', { amountPaise: 500, mode: 'UPI' })).resolves.toEqual({ id: 'pay1' });
    expect(keys(post)).toEqual(['key-1', 'key-1']);
    expect(post.mock.calls[1][1]).toEqual({ amountPaise: 500, mode: 'UPI', idempotencyKey: 'key-1' });
  });

  it.each([
    ['the amount changes', lost, { amountPaise: 400, mode: 'UPI' }],
    ['the cloud refused it', refused, { amountPaise: 500, mode: 'UPI' }],
  ])('takes a new key when %s', async (_why, first, second) => {
    const { post, send } = sender([first, () => ({ id: 'pay1' })]);
    await expect(send('pb1', { amountPaise: 500, mode: 'UPI' })).rejects.toThrow();
    await send('pb1', second);
    expect(keys(post)).toEqual(['key-1', 'key-2']);
  });

  it('takes a new key for the next payment after one was recorded', async () => {
    const { post, send } = sender([() => ({ id: 'pay1' })]);
    await send('pb1', { amountPaise: 500, mode: 'UPI' });
    await send('pb1', { amountPaise: 500, mode: 'UPI' });
    expect(keys(post)).toEqual(['key-1', 'key-2']);
  });
});
