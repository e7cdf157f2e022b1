import { describe, expect, it, vi } from 'vitest';
import { authorisationUrl, base64url, codeChallenge, getGoogleDesktopCode, readRedirect, type GoogleDeps } from './google';

const B64URL = /^[A-Za-z0-9_-]+$/;

describe('PKCE', () => {
  it('matches the RFC 7636 example', async () => {
    expect(await codeChallenge('dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk')).toBe('E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM');
    const rfcBytes = [116, 24, 223, 180, 151, 153, 224, 37, 79, 250, 96, 125, 216, 173, 187, 186, 22, 212, 37, 77, 105, 214, 191, 240, 91, 88, 5, 88, 83, 132, 141, 121];
    expect(base64url(new Uint8Array(rfcBytes))).toBe('dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk');
  });
});

function fakeShell(query: (state: string) => string) {
  const calls: string[] = [];
  let opened = '';
  const deps: GoogleDeps = {
    packaged: () => true,
    clientId: () => '123-abc.example',
    endpoint: () => 'https://auth.example/o/v2/auth',
    invoke: (async (name: string, args?: Record<string, unknown>) => {
      calls.push(name);
      if (name === 'oauth_start') return 49152;
      return query(String(args?.expected));
    }) as GoogleDeps['invoke'],
    openUrl: async (url) => { opened = url; },
  };
  return { deps, calls, opened: () => new URL(opened) };
}

describe('getGoogleDesktopCode', () => {
  it('sends a verifier of 86, a challenge of 43 and a state of 32 characters and returns the code', async () => {
    const shell = fakeShell((state) => `code=4%2Fabc&state=${encodeURIComponent(state)}`);
    const got = await getGoogleDesktopCode(shell.deps);
    const url = shell.opened();
    expect([...url.searchParams.keys()]).toEqual(['client_id', 'redirect_uri', 'response_type', 'scope', 'code_challenge', 'code_challenge_method', 'state', 'prompt']);
    expect(url.searchParams.get('redirect_uri')).toBe('http://127.0.0.1:49152');
    const challenge = url.searchParams.get('code_challenge')!;
    const state = url.searchParams.get('state')!;
    expect(got.codeVerifier).toHaveLength(86);
    expect(challenge).toHaveLength(43);
    expect(state).toHaveLength(32);
    for (const t of [got.codeVerifier, challenge, state]) expect(t).toMatch(B64URL);
    expect(await codeChallenge(got.codeVerifier)).toBe(challenge);
    expect(got).toMatchObject({ code: '4/abc', redirectUri: 'http://127.0.0.1:49152' });
    expect(shell.calls).toEqual(['oauth_start', 'oauth_await']);
  });

  it('refuses a redirect whose state differs by one character', async () => {
    const shell = fakeShell((state) => `code=x&state=${state.slice(0, -1)}${state.endsWith('A') ? 'B' : 'A'}`);
    await expect(getGoogleDesktopCode(shell.deps)).rejects.toThrow('Google sign-in could not be verified. Please try again.');
  });

  it('outside the shell and without a client id it fails before any command', async () => {
    const shell = fakeShell(() => '');
    const invoke = vi.spyOn(shell.deps, 'invoke');
    await expect(getGoogleDesktopCode({ ...shell.deps, packaged: () => false })).rejects.toThrow('only available in the installed app');
    await expect(getGoogleDesktopCode({ ...shell.deps, clientId: () => '' })).rejects.toThrow('Google sign-in is not configured in this build.');
    expect(invoke).not.toHaveBeenCalled();
  });

  it.each([
    ['state=s&error=access_denied', 'Google sign-in was cancelled.'],
    ['state=s&error=server_error', 'Google refused the sign-in. Please try again.'],
    ['state=s', 'Google sign-in did not return a code. Please try again.'],
    ['?state=s&code=', 'Google sign-in did not return a code. Please try again.'],
  ])('redirect %s', (q, msg) => expect(() => readRedirect(q, 's')).toThrow(msg));

  it('builds the address with the parameters in order', () => {
    const u = authorisationUrl('https://a.example/auth', { clientId: 'c', redirectUri: 'http://127.0.0.1:1', challenge: 'ch', state: 'st' });
    expect(u).toBe('https://a.example/auth?client_id=c&redirect_uri=http%3A%2F%2F127.0.0.1%3A1&response_type=code&scope=openid+email+profile&code_challenge=ch&code_challenge_method=S256&state=st&prompt=select_account');
  });
});
