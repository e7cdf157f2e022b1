// Errors of the cloud connection. Callers branch on these, never on message texts.
import { markText } from '../i18n/translate';

export interface ApiErrorDetails {
  code?: string;
  needReason?: boolean;
  needPin?: boolean;
  [field: string]: unknown;
}

/** The cloud answered, and the answer was a failure (or not the envelope at all). */
export class ApiError extends Error {
  readonly status: number;
  readonly details: ApiErrorDetails | undefined;

  constructor(status: number, message: string, details?: ApiErrorDetails) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
    this.details = details;
  }
}

/** The cloud could not be reached, or a kept read is not on this computer. */
export class OfflineError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'OfflineError';
  }
}

export const OFFLINE_TEXT = markText(
  "Can't reach Quorvel right now — you can keep billing; bills are kept on this computer and sent when the connection returns.");
export const NOT_KEPT_TEXT = markText(
  'This has not been saved on this computer yet. Open it once with a connection and it will be here next time.');

export function isApiError(error: unknown): error is ApiError {
  return error instanceof ApiError;
}

export function isOfflineError(error: unknown): error is OfflineError {
  return error instanceof OfflineError;
}

export function isAbortError(error: unknown): boolean {
  const name = (error as { name?: unknown } | null)?.name;
  return name === 'AbortError' || name === 'TimeoutError';
}

export function errorCode(error: unknown): string | null {
  if (!(error instanceof ApiError)) return null;
  const code = error.details?.code;
  return typeof code === 'string' ? code : null;
}

export function isRateLimited(error: unknown): boolean {
  return error instanceof ApiError && error.status === 429;
}

export function isConflict(error: unknown): boolean {
  return error instanceof ApiError && error.status === 409;
}

function is4xxExcept(error: unknown, except: readonly number[]): boolean {
  return error instanceof ApiError && error.status >= 400 && error.status <= 499 && !except.includes(error.status);
}

/** A screen's request refused by the cloud itself: retrying the same request will not help. */
export function isRefusal(error: unknown): boolean {
  return is4xxExcept(error, [401, 429]);
}

/** The sync push: a refused row is marked and the push goes on. A 408 is a timeout, tried again later. */
export function isPushRefusal(error: unknown): boolean {
  return is4xxExcept(error, [401, 408, 429]);
}

/** The offline-keep flush: a refused write moves to the refused list. A 408 is a timeout, sent again later. */
export function isKeepRefusal(error: unknown): boolean {
  return is4xxExcept(error, [401, 408, 429]);
}
