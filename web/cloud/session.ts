// The signed-in state of this computer: kept in browser storage across restarts, its refresh
// secret in the shell's credential store, a valid access token handed to every request.
import { isPackagedBuild } from './bridge';
import { setCountry } from './country';
import { ApiError } from './errors';
import { sendOnce } from './transport';
import { vaultDelete, vaultGet, vaultSet } from './vault';
import { translate } from '../i18n/translate';

export interface Session {
  accessToken: string;
  refreshToken: string | null;
  expiresAt: number;
  businessId: string | null;
  vaulted: boolean;
}

export interface AuthTokens {
  accessToken: string;
  refreshToken: string;
  expiresIn: number;
}

export interface TokenClaims {
  businessId: string | null;
  ctry: string | null;
  sub: string | null;
  role: string | null;
}

export const SESSION_KEY = 'morvanta.session.v1';
export const REFRESH_EARLY_MS = 30_000;
const NO_CLAIMS: TokenClaims = { businessId: null, ctry: null, sub: null, role: null };

function base64UrlJson(part: string): unknown {
  const b64 = part.replace(/-/g, '+').replace(/_/g, '/');
  const padded = b64 + '='.repeat((4 - (b64.length % 4)) % 4);
  const bin = atob(padded);
  const bytes = Uint8Array.from(bin, (c) => c.charCodeAt(0));
  return JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
}

// The claims of the token last read: screens ask for the role on every render, and decoding the
// token each time showed in the counter's keystrokes.
let lastClaims: { token: string; claims: TokenClaims } | null = null;

export function tokenClaims(token: string | null | undefined): TokenClaims {
  if (typeof token !== 'string') return NO_CLAIMS;
  if (lastClaims?.token === token) return lastClaims.claims;
  const claims = readClaims(token);
  lastClaims = { token, claims };
  return claims;
}

function readClaims(token: string): TokenClaims {
  const parts = token.split('.');
  if (parts.length !== 3) return NO_CLAIMS;
  try {
    const c = base64UrlJson(parts[1]);
    if (!c || typeof c !== 'object' || Array.isArray(c)) return NO_CLAIMS;
    const o = c as Record<string, unknown>;
    const text = (v: unknown) => (typeof v === 'string' && v !== '' ? v : typeof v === 'number' ? String(v) : null);
    return { businessId: text(o.businessId), ctry: text(o.ctry), sub: text(o.sub), role: text(o.role) };
  } catch {
    return NO_CLAIMS;
  }
}

// ---- state -------------------------------------------------------------------------------------

let session: Session | null = null;
let remember = false;
let pendingVaultRead: Promise<void> | null = null;
let refreshing: Promise<string> | null = null;
let started = false;
const listeners = new Set<() => void>();

function notify(): void {
  for (const l of [...listeners]) l();
}

function parseStored(raw: string | null): Session | null {
  if (!raw) return null;
  try {
    const v = JSON.parse(raw) as Partial<Session> | null;
    if (!v || typeof v !== 'object' || typeof v.accessToken !== 'string') return null;
    return {
      accessToken: v.accessToken,
      refreshToken: typeof v.refreshToken === 'string' && v.refreshToken !== '' ? v.refreshToken : null,
      expiresAt: typeof v.expiresAt === 'number' ? v.expiresAt : 0,
      businessId: typeof v.businessId === 'string' ? v.businessId : null,
      vaulted: v.vaulted === true,
    };
  } catch {
    return null;
  }
}

function read(storage: () => Storage): string | null {
  try {
    return storage().getItem(SESSION_KEY);
  } catch {
    return null;
  }
}

function writeStored(record: Session | null, remembered: boolean): void {
  try { localStorage.removeItem(SESSION_KEY); } catch { /* storage blocked */ }
  try { sessionStorage.removeItem(SESSION_KEY); } catch { /* storage blocked */ }
  if (!record) return;
  try {
    (remembered ? localStorage : sessionStorage).setItem(SESSION_KEY, JSON.stringify(record));
  } catch {
    /* full or blocked: the session lives for this page only */
  }
}

/**
 * Inside the shell the refresh secret never reaches browser storage: the record is written
 * without it at once and marked vaulted once the credential store holds it. If the store fails,
 * the record is removed, so the session ends with the page instead of leaving the secret in clear.
 */
function moveSecretToVault(s: Session): void {
  const secret = s.refreshToken;
  if (!secret) return;
  void vaultSet(secret).then((ok) => {
    if (session !== s) return;
    if (ok) {
      s.vaulted = true;
      writeStored({ ...s, refreshToken: null, vaulted: true }, true);
    } else {
      writeStored(null, true);
    }
  });
}

function start(): void {
  if (started) return;
  started = true;
  const shell = isPackagedBuild();
  remember = shell;
  let s = parseStored(read(() => localStorage));
  if (s) {
    remember = true;
  } else {
    s = parseStored(read(() => sessionStorage));
    if (s) remember = false;
  }
  session = s;
  if (s) setCountry(tokenClaims(s.accessToken).ctry);
  if (!shell || !s || !remember) return;
  if (s.refreshToken) {
    // A record written before the vault held the secret: move it now.
    writeStored({ ...s, refreshToken: null, vaulted: false }, true);
    moveSecretToVault(s);
  } else if (s.vaulted) {
    const readAtStart = s;
    pendingVaultRead = vaultGet().then((secret) => {
      if (secret && session === readAtStart) {
        session = { ...readAtStart, refreshToken: secret };
        notify();
      }
    }).finally(() => { pendingVaultRead = null; });
  }
}

// ---- reading -----------------------------------------------------------------------------------

/** Settles once the refresh secret read back from the vault at start has arrived (or failed). */
export function vaultReadSettled(): Promise<void> {
  start();
  return pendingVaultRead ?? Promise.resolve();
}

export function currentSession(): Session | null {
  start();
  return session;
}

export function currentBusinessId(): string | null {
  return currentSession()?.businessId ?? null;
}

export function currentUserId(): string | null {
  return tokenClaims(currentSession()?.accessToken).sub;
}

export function currentRole(): string | null {
  return tokenClaims(currentSession()?.accessToken).role;
}

export function isRemembered(): boolean {
  start();
  return remember;
}

/** Called after every change of the session (sign-in, refresh, sign-out, secret read back). */
export function onSessionChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => { listeners.delete(listener); };
}

// ---- writing -----------------------------------------------------------------------------------

export function setSession(s: Session | null): void {
  start();
  session = s;
  if (s) setCountry(tokenClaims(s.accessToken).ctry);
  const shell = isPackagedBuild();
  if (shell) {
    if (s && remember && s.refreshToken) {
      writeStored({ ...s, refreshToken: null, vaulted: false }, true);
      moveSecretToVault(s);
    } else {
      void vaultDelete();
      // Not remembered: the secret is held in memory only for this window's life.
      writeStored(s ? { ...s, refreshToken: null, vaulted: false } : null, remember);
    }
  } else {
    writeStored(s, remember);
  }
  notify();
}

export function clearSession(): void {
  setSession(null);
}

export function sessionFromTokens(reply: AuthTokens): Session {
  const s: Session = {
    accessToken: reply.accessToken,
    refreshToken: reply.refreshToken ?? null,
    expiresAt: Date.now() + Number(reply.expiresIn) * 1000,
    businessId: tokenClaims(reply.accessToken).businessId,
    vaulted: false,
  };
  setSession(s);
  return s;
}

export function setRememberMe(flag: boolean): void {
  start();
  remember = flag;
  if (session) setSession(session);
}

// ---- the token ---------------------------------------------------------------------------------

export async function getAccessToken(): Promise<string> {
  start();
  if (pendingVaultRead) await pendingVaultRead;
  const s = session;
  if (!s) throw new ApiError(401, translate('Signed out'));
  if (Date.now() < s.expiresAt - REFRESH_EARLY_MS) return s.accessToken;
  if (!s.refreshToken) {
    setSession(null);
    throw new ApiError(401, translate('Session expired. Sign in again.'));
  }
  if (!refreshing) {
    const body: Record<string, string> = { refreshToken: s.refreshToken };
    if (s.businessId) body.businessId = s.businessId;
    refreshing = (async () => {
      try {
        const reply = (await sendOnce('/auth/token/refresh', { method: 'POST', body: JSON.stringify(body) }, null)) as AuthTokens;
        return sessionFromTokens(reply).accessToken;
      } finally {
        refreshing = null;
      }
    })();
  }
  return refreshing;
}

/** Starts afresh from storage; for unit tests. */
export function resetSessionForTests(): void {
  session = null;
  remember = false;
  pendingVaultRead = null;
  refreshing = null;
  started = false;
  listeners.clear();
}
