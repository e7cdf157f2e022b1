// The sign-in calls of this edition and the one rule that turns any sign-in reply into an
// outcome: a session, a shop-less account, or the second step of a two-step sign-in.
import { apiRequest, publicRequest, ApiError } from '../cloud/api';
import { currentSession, sessionFromTokens, setSession, tokenClaims } from '../cloud/session';
import { translate } from '../i18n/translate';

export type AuthReply = {
  accessToken?: string;
  refreshToken?: string;
  expiresIn?: number;
  twoStepToken?: string;
  nextStep?: string;
  onboardingToken?: string;
  recoveryCodes?: string[];
  tokens?: AuthReply;
};

export type SignInOutcome = {
  needsBusiness: boolean;
  twoStep?: { setup: boolean };
  recoveryCodes?: string[];
};

const ONBOARDING_MS = 15 * 60 * 1000;

// The last reply that asked for a second step; memory only, so a reload starts again.
let pendingTwoStep: AuthReply | null = null;

export function hasPendingTwoStep(): boolean {
  return pendingTwoStep !== null;
}

export function signInOutcome(reply: AuthReply, now = Date.now()): SignInOutcome {
  if (reply && Object.prototype.hasOwnProperty.call(reply, 'twoStepToken')) {
    pendingTwoStep = reply;
    return { needsBusiness: false, twoStep: { setup: reply.nextStep === 'two_step_setup' } };
  }
  pendingTwoStep = null;
  if (reply && Object.prototype.hasOwnProperty.call(reply, 'onboardingToken')) {
    setSession({ accessToken: String(reply.onboardingToken), refreshToken: null, expiresAt: now + ONBOARDING_MS, businessId: null, vaulted: false });
    return { needsBusiness: true };
  }
  sessionFromTokens({ accessToken: String(reply.accessToken), refreshToken: reply.refreshToken as string, expiresIn: Number(reply.expiresIn) });
  return { needsBusiness: false };
}

const post = (body: unknown) => ({ method: 'POST', body: JSON.stringify(body) });

export function identifierBody(identifier: string): { channel: 'email'; email: string } {
  return { channel: 'email', email: identifier.trim() };
}

export async function loginWithPassword(identifier: string, password: string): Promise<SignInOutcome> {
  return signInOutcome(await publicRequest<AuthReply>('/auth/login/password', post({ identifier: identifier.trim(), password })));
}

export async function sendOtp(identifier: string, purpose: string): Promise<void> {
  await publicRequest('/auth/otp/send', post({ ...identifierBody(identifier), purpose }));
}

export async function loginWithOtp(identifier: string, code: string): Promise<SignInOutcome> {
  const reply = await publicRequest<AuthReply>('/auth/otp/verify', post({ ...identifierBody(identifier), purpose: 'login', code: code.trim() }));
  if (reply?.tokens) return signInOutcome(reply.tokens);
  if (reply && ('twoStepToken' in reply || 'onboardingToken' in reply || typeof reply.accessToken === 'string')) return signInOutcome(reply);
  throw new ApiError(404, translate('No account for that number yet. Create one below.'));
}

function needPending(): AuthReply {
  if (!pendingTwoStep) throw new ApiError(401, translate('Sign in again.'));
  return pendingTwoStep;
}

export async function setupTwoStep(): Promise<{ qrDataUrl: string; secret: string }> {
  const p = needPending();
  return publicRequest('/auth/login/two-step/setup', post({ twoStepToken: p.twoStepToken }));
}

/** The code as the service wants it: no white space anywhere, lower case (recovery codes keep hyphens). */
export function twoStepCodeText(code: string): string {
  return code.replace(/\s+/g, '').toLowerCase();
}

export async function verifyTwoStep(code: string): Promise<SignInOutcome> {
  const p = needPending();
  const reply = await publicRequest<AuthReply>('/auth/login/two-step', post({ twoStepToken: p.twoStepToken, code: twoStepCodeText(code) }));
  const outcome = signInOutcome(reply);
  if (Array.isArray(reply?.recoveryCodes) && reply.recoveryCodes.length > 0) outcome.recoveryCodes = reply.recoveryCodes;
  return outcome;
}

export const EMAIL_UNVERIFIED_TEXT =
  'This email is on an account made with a phone number that has not verified it. Sign in another way (phone number or password), then verify your email under Login & security, and try Google again.';

export async function loginWithGoogleDesktop(args: { code: string; codeVerifier: string; redirectUri: string }): Promise<SignInOutcome> {
  try {
    return signInOutcome(await publicRequest<AuthReply>('/auth/login/google/desktop', post(args)));
  } catch (e) {
    if (e instanceof ApiError && e.status === 409 && e.details?.code === 'EMAIL_UNVERIFIED_ACCOUNT') {
      throw new Error(translate('This email is on an account made with a phone number that has not verified it. Sign in another way (phone number or password), then verify your email under Login & security, and try Google again.'));
    }
    throw e;
  }
}

export async function sendPasswordResetCode(email: string): Promise<void> {
  await publicRequest('/auth/otp/send', post({ channel: 'email', email, purpose: 'password_reset' }));
}

export async function resetPassword(email: string, code: string, newPassword: string): Promise<void> {
  await publicRequest('/auth/reset-password', post({ channel: 'email', email, code, newPassword }));
}

/** Clears the session at once, then tells the service; every failure of that call is ignored. */
export async function logout(waitForVault: () => Promise<void> = async () => {}): Promise<void> {
  try { await waitForVault(); } catch { /* go on */ }
  const old = currentSession();
  setSession(null);
  if (!old?.refreshToken) return;
  try {
    await publicRequest('/auth/logout', { method: 'POST', body: JSON.stringify({ refreshToken: old.refreshToken }), headers: { Authorization: `Bearer ${old.accessToken}` } });
  } catch {
    /* the session is gone on this computer either way */
  }
}

export type CurrentUser = { id?: string; name?: string | null; [field: string]: unknown };

export function getCurrentUser(): Promise<CurrentUser> {
  return apiRequest<CurrentUser>('/auth/me');
}

export function getAppLock(): Promise<{ length: number; updatedAt: string } | null> {
  return apiRequest('/auth/app-lock');
}

export function appLockBody(pin: string, currentPin?: string | null): { pin: string; length: number; currentPin?: string } {
  const body: { pin: string; length: number; currentPin?: string } = { pin, length: pin.replace(/\D/g, '').length };
  if (currentPin) body.currentPin = currentPin;
  return body;
}

export function updateAppLock(body: ReturnType<typeof appLockBody>): Promise<{ updatedAt: string }> {
  return apiRequest('/auth/app-lock', { method: 'PUT', body: JSON.stringify(body) });
}

export async function deleteAppLock(currentPin: string): Promise<void> {
  await apiRequest('/auth/app-lock', { method: 'DELETE', body: JSON.stringify({ currentPin }) });
}

export async function verifyAppLockPin(pin: string): Promise<void> {
  await apiRequest('/auth/app-lock/verify', post({ pin }));
}

export function isSignedIn(): boolean {
  return currentSession() !== null;
}

export function hasBusiness(): boolean {
  return Boolean(currentSession()?.businessId);
}

export function sessionBusinessClaim(): string | null {
  return tokenClaims(currentSession()?.accessToken).businessId;
}
