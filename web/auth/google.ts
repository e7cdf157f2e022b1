// Google sign-in from the desktop: the authorisation-code flow for native apps with PKCE and a
// loopback redirect. The shell listens on 127.0.0.1; the service finishes the exchange.
import { invokeCommand, isPackagedBuild } from '../cloud/bridge';

export type GoogleDesktopCode = { code: string; codeVerifier: string; redirectUri: string };

// Both are build settings with empty defaults; there is no client secret on this side at all.
export function googleClientId(): string {
  return String(import.meta.env.VITE_GOOGLE_CLIENT_ID ?? '').trim();
}
export function googleAuthEndpoint(): string {
  return String(import.meta.env.VITE_GOOGLE_AUTH_URL ?? '').trim();
}

export function base64url(bytes: Uint8Array): string {
  let bin = '';
  for (const b of bytes) bin += String.fromCharCode(b);
  return btoa(bin).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

export function randomText(byteCount: number): string {
  return base64url(crypto.getRandomValues(new Uint8Array(byteCount)));
}

export async function codeChallenge(verifier: string): Promise<string> {
  const bytes = new Uint8Array(verifier.length);
  for (let i = 0; i < verifier.length; i += 1) bytes[i] = verifier.charCodeAt(i) & 0x7f;
  return base64url(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)));
}

export function authorisationUrl(endpoint: string, p: { clientId: string; redirectUri: string; challenge: string; state: string }): string {
  const q = new URLSearchParams();
  q.set('client_id', p.clientId);
  q.set('redirect_uri', p.redirectUri);
  q.set('response_type', 'code');
  q.set('scope', 'openid email profile');
  q.set('code_challenge', p.challenge);
  q.set('code_challenge_method', 'S256');
  q.set('state', p.state);
  q.set('prompt', 'select_account');
  return `${endpoint}?${q.toString()}`;
}

/** Checks the redirect's query against the state that was sent; answers the code. */
export function readRedirect(query: string, state: string): string {
  const q = new URLSearchParams(query.startsWith('?') ? query.slice(1) : query);
  if (q.get('state') !== state) throw new Error('Google sign-in could not be verified. Please try again.');
  const error = q.get('error');
  if (error !== null) {
    throw new Error(error === 'access_denied' ? 'Google sign-in was cancelled.' : 'Google refused the sign-in. Please try again.');
  }
  const code = q.get('code');
  if (!code) throw new Error('Google sign-in did not return a code. Please try again.');
  return code;
}

export type GoogleDeps = {
  packaged: () => boolean;
  clientId: () => string;
  endpoint: () => string;
  invoke: <T>(name: string, args?: Record<string, unknown>) => Promise<T>;
  openUrl: (url: string) => Promise<void>;
};

const SHELL: GoogleDeps = {
  packaged: isPackagedBuild,
  clientId: googleClientId,
  endpoint: googleAuthEndpoint,
  invoke: (name, args) => invokeCommand(name, args ?? {}),
  openUrl: async (url) => { await invokeCommand('plugin:opener|open_url', { url }); },
};

// The messages of this flow are English in every language.
export async function getGoogleDesktopCode(deps: GoogleDeps = SHELL): Promise<GoogleDesktopCode> {
  if (!deps.packaged()) throw new Error('Google sign-in through a browser is only available in the installed app.');
  const clientId = deps.clientId();
  const endpoint = deps.endpoint();
  if (!clientId || !endpoint) throw new Error('Google sign-in is not configured in this build.');
  const port = await deps.invoke<number>('oauth_start');
  const redirectUri = `http://127.0.0.1:${port}`;
  const verifier = randomText(64);
  const challenge = await codeChallenge(verifier);
  const state = randomText(24);
  await deps.openUrl(authorisationUrl(endpoint, { clientId, redirectUri, challenge, state }));
  const query = await deps.invoke<string>('oauth_await', { expected: state });
  const code = readRedirect(String(query ?? ''), state);
  return { code, codeVerifier: verifier, redirectUri };
}
