import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith } from '../cloud/fakeCloud.testkit';
import { currentSession, resetSessionForTests } from '../cloud/session';
import { resetTransportForTests } from '../cloud/transport';
import { ApiError } from '../cloud/errors';
import { hasPendingTwoStep, loginWithGoogleDesktop, loginWithOtp, loginWithPassword, logout, setupTwoStep, signInOutcome, verifyTwoStep } from './service';

const access = tokenWith({ businessId: 'shop-1', sub: 'u1', role: 'owner', ctry: 'IN' });
const tokens = { accessToken: access, refreshToken: 'r1', expiresIn: 900 };

beforeEach(() => {
  resetTransportForTests();
  signInOutcome(tokens); // drops any pending two-step sign-in of an earlier test
  localStorage.clear();
  sessionStorage.clear();
  resetSessionForTests();
});
afterEach(() => vi.unstubAllGlobals());

describe('sign-in outcome', () => {
  it('a two-step setup reply gives twoStep.setup and no session', async () => {
    fakeFetch(() => envelope({ twoStepToken: 't2', nextStep: 'two_step_setup' }));
    expect(await loginWithPassword('  owner@shop.in ', 'pw')).toEqual({ needsBusiness: false, twoStep: { setup: true } });
    expect(currentSession()).toBeNull();
    expect(hasPendingTwoStep()).toBe(true);
  });

  it('tokens become the session with the shop from the token', async () => {
    const f = fakeFetch(() => envelope(tokens));
    expect(await loginWithPassword(' 98250 12345 ', 'pw')).toEqual({ needsBusiness: false });
    expect(f.seen[0].body).toEqual({ identifier: '98250 12345', password: 'pw' });
    expect(f.seen[0].headers.authorization).toBeUndefined();
    expect(currentSession()).toMatchObject({ accessToken: access, refreshToken: 'r1', businessId: 'shop-1' });
  });

  it('an onboarding token is a shop-less session of 15 minutes', () => {
    const now = 1_000_000;
    expect(signInOutcome({ onboardingToken: 'ob' }, now)).toEqual({ needsBusiness: true });
    expect(currentSession()).toMatchObject({ accessToken: 'ob', refreshToken: null, businessId: null, expiresAt: now + 900_000 });
  });
});

describe('two-step', () => {
  it('sends the code without blanks and in lower case, and hands back recovery codes', async () => {
    const f = fakeFetch((req) => (req.path === '/auth/login/password'
      ? envelope({ twoStepToken: 't2' })
      : envelope({ ...tokens, recoveryCodes: ['aaaa-bbbb'] })));
    await loginWithPassword('a@b.in', 'pw');
    const out = await verifyTwoStep(' 482 913 ');
    expect(f.seen[1].body).toEqual({ twoStepToken: 't2', code: '482913' });
    expect(out).toEqual({ needsBusiness: false, recoveryCodes: ['aaaa-bbbb'] });
    expect(hasPendingTwoStep()).toBe(false);
  });

  it('a recovery code keeps its hyphen', async () => {
    const f = fakeFetch((req) => (req.path === '/auth/login/password' ? envelope({ twoStepToken: 't2' }) : envelope(tokens)));
    await loginWithPassword('a@b.in', 'pw');
    await verifyTwoStep('ABCD-EFGH');
    expect((f.seen[1].body as { code: string }).code).toBe('abcd-efgh');
  });

  it('without a pending sign-in both calls fail with "Sign in again."', async () => {
    const f = fakeFetch(() => envelope(tokens));
    await expect(setupTwoStep()).rejects.toMatchObject({ status: 401, message: 'Sign in again.' });
    await expect(verifyTwoStep('123456')).rejects.toMatchObject({ status: 401, message: 'Sign in again.' });
    expect(f.seen).toHaveLength(0);
  });
});

describe('one-time code and Google', () => {
  it('an OTP reply with nothing usable is a 404', async () => {
    fakeFetch(() => envelope({}));
    await expect(loginWithOtp('a@b.in', '123456')).rejects.toMatchObject({ status: 404, message: 'No account for that number yet. Create one below.' });
  });

  it('sends the e-mail channel and the trimmed code', async () => {
    const f = fakeFetch(() => envelope({ tokens }));
    await loginWithOtp(' a@b.in ', ' 123456 ');
    expect(f.seen[0].body).toEqual({ channel: 'email', email: 'a@b.in', purpose: 'login', code: '123456' });
    expect(currentSession()?.businessId).toBe('shop-1');
  });

  it('an unverified phone account on Google gets the explanation', async () => {
    fakeFetch(() => failure(409, 'conflict', { code: 'EMAIL_UNVERIFIED_ACCOUNT' }));
    const e = await loginWithGoogleDesktop({ code: 'c', codeVerifier: 'v', redirectUri: 'http://127.0.0.1:1' }).catch((x) => x);
    expect(e).not.toBeInstanceOf(ApiError);
    expect(e.message).toMatch(/^This email is on an account made with a phone number/);
  });
});

describe('logout', () => {
  it('clears the session first and ignores a failing call', async () => {
    const f = fakeFetch(() => { throw new TypeError('Failed to fetch'); });
    signInOutcome(tokens);
    await logout();
    expect(currentSession()).toBeNull();
    expect(f.seen[0]).toMatchObject({ method: 'POST', path: '/auth/logout', body: { refreshToken: 'r1' } });
    expect(f.seen[0].headers.authorization).toBe(`Bearer ${access}`);
  });
});
