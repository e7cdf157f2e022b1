import { createHmac, pbkdf2Sync } from 'node:crypto';
import { describe, expect, it, vi } from 'vitest';
import { approvalsToSend, cleanStaff, hasPinStaff, noteTry, pinIterationsOk, queueApproval, sendApprovals, signApproval, verifyStaffPin } from './staff';
import { cloudPinRefusal } from './StaffLock';
import { ApiError } from '../cloud/errors';

const salt = '0a1b2c3d4e5f60718293a4b5c6d7e8f9';
const record = { algo: 'pbkdf2-sha256', salt, iterations: 1000, hash: pbkdf2Sync('2468', Buffer.from(salt, 'hex'), 1000, 32, 'sha256').toString('hex') };

describe('staff PINs', () => {
  it.each([
    ['2468', record, true],
    ['2469', record, false],
    ['246', record, false],
    ['2468000', record, false],
    ['2468', { ...record, hash: record.hash.toUpperCase() }, true],
    ['2468', { ...record, hash: (record.hash[0] === '0' ? '1' : '0') + record.hash.slice(1) }, false],
    ['2468', { ...record, salt: 'xyz' }, false],
    ['2468', { ...record, hash: '' }, false],
  ])('PIN %s against the record → %s', async (pin, rec, want) => {
    expect(await verifyStaffPin(pin, rec)).toBe(want);
  });

  it('cleans rows: no id or name dropped, a broken hash becomes null, an unknown role null', () => {
    const rows = cleanStaff([{ id: 'a', name: 'A', posRole: 'boss', pin: { salt: '00', hash: '00' } }, { name: 'x' },
      { id: 'b', name: 'B', posRole: 'manager', pin: record, isActive: false }]);
    expect(rows.map((r) => [r.id, r.posRole, r.pin === null, r.isActive])).toEqual([['a', null, true, true], ['b', 'manager', false, false]]);
    expect(hasPinStaff(rows)).toBe(false);
    expect(hasPinStaff(cleanStaff([{ id: 'c', name: 'C', pin: record }]))).toBe(true);
    // A sign-in the cloud hands no hashes to still locks the counter.
    const held = cleanStaff([{ id: 'd', name: 'D', posRole: 'manager', pin: null, pinSet: true }]);
    expect(held[0]).toMatchObject({ pin: null, pinSet: true });
    expect(hasPinStaff(held)).toBe(true);
  });

  it('five wrong PINs lock for 30 s and reset the count; a success resets it', () => {
    let e = noteTry(undefined, false, 0);
    for (let i = 0; i < 3; i += 1) e = noteTry(e, false, 0);
    expect(e).toEqual({ fails: 4, until: 0 });
    expect(noteTry(e, true, 0)).toEqual({ fails: 0, until: 0 });
    const locked = noteTry(e, false, 1000);
    expect(locked).toEqual({ fails: 0, until: 31000 });
    expect(noteTry(locked, false, 40000)).toEqual({ fails: 1, until: 31000 });
  });

  it.each([
    [new ApiError(400, 'x', { code: 'PIN_WRONG', triesLeft: 1 }), 'That PIN is not right. 1 try left.'],
    [new ApiError(400, 'x', { code: 'PIN_WRONG', triesLeft: 3 }), 'That PIN is not right. 3 tries left.'],
    [new ApiError(400, 'x', { code: 'PIN_WRONG' }), 'That PIN is not right.'],
    [new ApiError(429, 'x', { code: 'PIN_LOCKED', retryAfterSeconds: 60 }), 'Too many wrong PINs. Try again in 60 seconds.'],
    [new ApiError(429, 'x', { code: 'PIN_LOCKED', retryAfterSeconds: 200 }), 'Too many wrong PINs. Try again in 4 minutes.'],
    [new ApiError(429, 'x', {}), 'Too many wrong PINs. Wait a few minutes, then try again.'],
    [new ApiError(403, 'This staff member cannot approve that.', { code: 'NOT_AN_APPROVER' }), 'This staff member cannot approve that.'],
    [new ApiError(503, 'down'), null],
    [new ApiError(404, 'gone'), null],
    [new TypeError('offline'), null],
  ])('the cloud check %s reads as %j', (e, want) => {
    expect(cloudPinRefusal(e)).toBe(want);
  });

  it.each([
    [0, false], [-5, false], [1000.5, false], [Number.NaN, false], [Infinity, false], ['600000', false],
    [999, false], [1000, true], [600000, true], [2_000_000, true], [2_000_001, false], [1e12, false],
  ])('an iteration count of %s is taken: %s', (n, want) => {
    expect(pinIterationsOk(n)).toBe(want);
  });

  it('a zero, fractional or huge count answers no at once, without deriving', async () => {
    const derive = vi.spyOn(crypto.subtle, 'deriveBits');
    for (const iterations of [0, 1000.5, 1e12]) expect(await verifyStaffPin('2468', { ...record, iterations })).toBe(false);
    expect(derive).not.toHaveBeenCalled();
    derive.mockRestore();
  });

  it('approvals given offline go out once; a refused one is dropped, an unreachable cloud keeps the rest for the next run', async () => {
    const a = (id: string) => ({ id, at: '2026-12-15T10:00:00.000Z', action: 'void', staffId: 'm', askedStaffId: 'c' });
    for (const id of ['a1', 'a2', 'a3']) await queueApproval('shop', a(id));
    const sent: string[] = [];
    await sendApprovals('shop', async (x) => {
      if (x.id === 'a2') throw new ApiError(403, 'not an approver');
      if (x.id === 'a3') throw new TypeError('offline');
      sent.push(x.id);
    });
    expect(sent).toEqual(['a1']);
    expect(approvalsToSend('shop').map((x) => x.id)).toEqual(['a3']);
    await sendApprovals('shop', async (x) => { sent.push(x.id); });
    expect(sent).toEqual(['a1', 'a3']);
    expect(approvalsToSend('shop')).toEqual([]);
  });
});

describe('an approval given offline', () => {
  // The record as the cloud makes it: one 64-byte derivation, the first half handed out, the second kept.
  const salt = Buffer.from('0123456789abcdef0123456789abcdef', 'hex');
  const bits = pbkdf2Sync('5931', salt, 1000, 64, 'sha256');
  const record = { algo: 'pbkdf2-sha256', salt: salt.toString('hex'), iterations: 1000, hash: bits.subarray(0, 32).toString('hex') };
  const approval = { id: 'a1', at: '2026-12-15T10:00:00.000Z', action: 'refund', staffId: 'st_hetal', askedStaffId: 'st_kiran', targetId: 'pm_1', amountPaise: 4000 };

  it('is signed over its record and amount with the half only the PIN gives; a wrong PIN signs nothing', async () => {
    const want = createHmac('sha256', bits.subarray(32)).update('a1\n2026-12-15T10:00:00.000Z\nrefund\nst_hetal\npm_1\n4000').digest('hex');
    expect(await signApproval('5931', record, approval)).toBe(want);
    expect(await signApproval('5932', record, approval)).toBeNull();
    expect(await signApproval('5931', record, { ...approval, amountPaise: 9000 })).not.toBe(want);
    expect(await signApproval('5931', { ...record, hash: record.hash.slice(0, 32) }, approval)).toBeNull();
  });
});
