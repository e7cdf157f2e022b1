// The one line a sign-in failure shows.
import { OfflineError } from '../cloud/errors';
import { translate } from '../i18n/translate';

export function authErrorText(error: unknown, fallback: string): string {
  if (error instanceof OfflineError) return translate("Can't reach Quorvel — check your internet and try again");
  if (error instanceof Error) return error.message;
  if (typeof error === 'string' && error.trim() !== '') return error.trim();
  return fallback;
}

/** The reset rule: at least 8 characters with an ASCII letter and a digit. */
export function passwordKeepsRule(password: string): boolean {
  return password.length >= 8 && /[A-Za-z]/.test(password) && /\d/.test(password);
}

export const SIGNIN_NOTICE_KEY = 'morvanta.signinNotice';

export function setSigninNotice(text: string): void {
  try { sessionStorage.setItem(SIGNIN_NOTICE_KEY, text); } catch { /* storage blocked */ }
}

/** Read once: the notice is gone after the first reader. */
export function takeSigninNotice(): string | null {
  try {
    const v = sessionStorage.getItem(SIGNIN_NOTICE_KEY);
    sessionStorage.removeItem(SIGNIN_NOTICE_KEY);
    return v;
  } catch {
    return null;
  }
}
