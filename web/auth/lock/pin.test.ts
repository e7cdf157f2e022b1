import { createHash, pbkdf2Sync, randomBytes } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { hashPin, sameBytes, verifyPin } from './pin';
import { APP_LOCK_DEFAULTS, type AppLockRecord } from './record';
import { sha256 } from './sha256';

/** The scheme written out once more on node's own SHA-256, to hold the digests byte for byte. */
function schemeByNode(saltHex: string, pin: string, rounds: number, block: number): string {
  const seed = Buffer.concat([Buffer.from(saltHex, 'hex'), Buffer.from(pin, 'latin1')]);
  const work = Buffer.alloc(32 + block);
  for (let k = 0; k < block; k++) work[32 + k] = seed[k % seed.length];
  let digest = createHash('sha256').update(seed).digest();
  for (let r = 0; r < rounds; r++) {
    digest.copy(work, 0);
    digest = createHash('sha256').update(work).digest();
  }
  return digest.toString('hex');
}

describe('SHA-256', () => {
  it('matches node on lengths around the block edges', () => {
    for (const n of [0, 1, 55, 56, 63, 64, 65, 119, 120, 1056, 4099]) {
      const data = randomBytes(n);
      expect(Buffer.from(sha256(new Uint8Array(data))).toString('hex'), `${n} bytes`).toBe(createHash('sha256').update(data).digest('hex'));
    }
  });
});

describe('PIN hashing', { timeout: 30_000 }, () => {
  it('writes the current scheme byte for byte, with a fresh salt each time, and both verify', async () => {
    const a = await hashPin('4826');
    const b = await hashPin('4826');
    expect(a).toMatchObject({ alg: 'sha256-iter-v1', rounds: 10_000, block: 1024, length: 4, synced: false });
    expect(a.salt).toMatch(/^[0-9a-f]{32}$/);
    expect(a.hash).toMatch(/^[0-9a-f]{64}$/);
    expect(a.hash).toBe(schemeByNode(a.salt, '4826', 10_000, 1024));
    expect(a.salt).not.toBe(b.salt);
    expect(a.hash).not.toBe(b.hash);
    for (const h of [a, b]) expect(await verifyPin('4826', { ...APP_LOCK_DEFAULTS, ...h })).toBe(true);
    expect(await verifyPin('4827', { ...APP_LOCK_DEFAULTS, ...a })).toBe(false);
  });

  it('uses the rounds and block the record names, and upper-case hex verifies too', async () => {
    const salt = '00112233445566778899aabbccddeeff';
    const rec: AppLockRecord = { ...APP_LOCK_DEFAULTS, alg: 'sha256-iter-v1', salt, rounds: 3, block: 40, hash: schemeByNode(salt, '905731', 3, 40).toUpperCase() };
    expect(await verifyPin('905731', rec)).toBe(true);
    expect(await verifyPin('905731', { ...rec, rounds: undefined })).toBe(false);
  });

  it('an older PBKDF2 record verifies at its own iteration count', async () => {
    const salt = randomBytes(16);
    const rec = (iterations: number): AppLockRecord => ({
      ...APP_LOCK_DEFAULTS, salt: salt.toString('base64'), iterations, hash: pbkdf2Sync('2749', salt, iterations, 32, 'sha256').toString('base64'),
    });
    expect(await verifyPin('2749', rec(1000))).toBe(true);
    expect(await verifyPin('2748', rec(1000))).toBe(false);
    expect(await verifyPin('2749', { ...rec(1000), iterations: 1001 })).toBe(false);
  });

  it('never verifies a PIN of the wrong shape or a record without hash or salt', async () => {
    const h = { ...APP_LOCK_DEFAULTS, ...(await hashPin('123456')) };
    for (const pin of ['1234567', '123 456', ' 123456', '']) expect(await verifyPin(pin, h), pin).toBe(false);
    expect(await verifyPin('123456', { ...h, salt: null })).toBe(false);
    expect(await verifyPin('123456', { ...h, hash: null })).toBe(false);
    expect(await verifyPin('123456', { ...h, salt: 'zz' })).toBe(false);
  });

  it('compares over the longer length', () => {
    const b = (...x: number[]) => new Uint8Array(x);
    expect(sameBytes(b(1, 2), b(1, 2))).toBe(true);
    expect(sameBytes(b(1, 2), b(1, 2, 0))).toBe(false);
    expect(sameBytes(b(), b())).toBe(true);
    expect(sameBytes(b(0), b())).toBe(false);
  });
});
