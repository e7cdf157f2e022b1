import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { currentCountry, setCountry } from './country';
import { createScheduler } from './scheduler';
import {
  SESSION_KEY, currentRole, currentSession, currentUserId, getAccessToken, resetSessionForTests, sessionFromTokens,
  setRememberMe, setSession, tokenClaims, vaultReadSettled, type Session,
} from './session';
import { resetTransportForTests, useScheduler } from './transport';
import { envelope, failure, fakeFetch, tokenWith } from './fakeCloud.testkit';

const TOKEN = tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' });

function session(over: Partial<Session> = {}): Session {
  return { accessToken: TOKEN, refreshToken: 'r1', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false, ...over };
}

/** Pretends to be the desktop shell's bridge with an in-memory vault. */
function fakeShell(opts: { failSet?: boolean } = {}) {
  const calls: string[] = [];
  let secret: string | null = null;
  let gate: Promise<void> = Promise.resolve();
  const w = window as unknown as { __palvento?: unknown };
  w.__palvento = {
    invoke: async (command: string, args: { secret?: string }) => {
      calls.push(command);
      await gate;
      if (command === 'vault_set') { if (opts.failSet) throw new Error('Secret Service not available'); secret = args.secret ?? null; return null; }
      if (command === 'vault_get') return secret;
      if (command === 'vault_delete') { secret = null; return null; }
      throw new Error(`unknown command ${command}`);
    },
  };
  return {
    calls,
    secret: () => secret,
    setSecret: (s: string) => { secret = s; },
    hold: () => { let open!: () => void; gate = new Promise<void>((r) => { open = r; }); return () => open(); },
  };
}

const stored = (s: Storage) => { const raw = s.getItem(SESSION_KEY); return raw ? JSON.parse(raw) : null; };
const settle = async () => { for (let i = 0; i < 10; i += 1) await new Promise((r) => setTimeout(r, 0)); };

beforeEach(() => {
  resetTransportForTests();
  resetSessionForTests();
  useScheduler(createScheduler({ sleep: async () => undefined }));
});

afterEach(() => {
  vi.unstubAllGlobals();
  delete (window as unknown as { __palvento?: unknown }).__palvento;
});

describe('claims', () => {
  it('reads the claims and ignores a token that cannot be decoded', () => {
    expect(tokenClaims(TOKEN)).toEqual({ businessId: 'b1', ctry: 'IN', sub: 'u1', role: 'owner' });
    for (const bad of ['a.b.c', 'only-one', `x.${btoa('[1]')}.y`, '', 'x.%%%.y']) {
      expect(tokenClaims(bad)).toEqual({ businessId: null, ctry: null, sub: null, role: null });
    }
    setCountry('IN');
    setSession(session({ accessToken: 'x.!!!.y' }));
    expect(currentCountry().code).toBe('IN');
    expect(currentUserId()).toBeNull();
  });

  it('makes a session from a token reply', () => {
    const s = sessionFromTokens({ accessToken: TOKEN, refreshToken: 'r2', expiresIn: 900 });
    expect(s.businessId).toBe('b1');
    expect(s.expiresAt - Date.now()).toBeGreaterThan(899_000);
    expect(currentSession()).toBe(s);
    expect(currentRole()).toBe('owner');
  });
});

describe('storage in a plain browser', () => {
  it('keeps a session that is not remembered in sessionStorage, a remembered one in localStorage', () => {
    setSession(session());
    expect(stored(sessionStorage)).toMatchObject({ refreshToken: 'r1' });
    expect(stored(localStorage)).toBeNull();
    setRememberMe(true);
    expect(stored(localStorage)).toMatchObject({ refreshToken: 'r1' });
    expect(stored(sessionStorage)).toBeNull();
    setSession(null);
    expect([stored(localStorage), stored(sessionStorage)]).toEqual([null, null]);
  });

  it('restores from storage and treats unreadable JSON as no session', () => {
    localStorage.setItem(SESSION_KEY, JSON.stringify(session()));
    expect(currentSession()?.refreshToken).toBe('r1');
    resetSessionForTests();
    localStorage.setItem(SESSION_KEY, '{broken');
    expect(currentSession()).toBeNull();
  });
});

describe('refresh', () => {
  function refreshCloud() {
    let n = 0;
    return fakeFetch((req) => {
      if (req.path === '/auth/token/refresh') {
        n += 1;
        return envelope({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', n }), refreshToken: `r${n + 1}`, expiresIn: 900 });
      }
      return envelope({});
    });
  }

  it.each([[29_000, 1], [31_000, 0]])('with %i ms left sends %i refresh', async (left, refreshes) => {
    setSession(session({ expiresAt: Date.now() + left }));
    const { seen } = refreshCloud();
    await getAccessToken();
    expect(seen.filter((s) => s.path === '/auth/token/refresh')).toHaveLength(refreshes);
  });

  it('refreshes once for ten requests at once, without a bearer token, with the shop', async () => {
    setSession(session({ expiresAt: Date.now() - 1 }));
    const { seen } = refreshCloud();
    const tokens = await Promise.all(Array.from({ length: 10 }, () => getAccessToken()));
    const refreshes = seen.filter((s) => s.path === '/auth/token/refresh');
    expect(refreshes).toHaveLength(1);
    expect(refreshes[0].body).toEqual({ refreshToken: 'r1', businessId: 'b1' });
    expect(refreshes[0].headers.authorization).toBeUndefined();
    expect(new Set(tokens).size).toBe(1);
    expect(currentSession()?.refreshToken).toBe('r2');
  });

  it('hands a failed refresh to every waiter and keeps the session for the next try', async () => {
    const before = session({ expiresAt: Date.now() - 1 });
    setSession(before);
    fakeFetch(() => failure(400, 'Refresh token reused', { code: 'REFRESH_REUSED' }));
    const results = await Promise.allSettled([getAccessToken(), getAccessToken(), getAccessToken()]);
    expect(results.map((r) => r.status)).toEqual(['rejected', 'rejected', 'rejected']);
    expect((results[0] as PromiseRejectedResult).reason).toMatchObject({ status: 400, message: 'Refresh token reused' });
    expect(currentSession()).toBe(before);
  });
});

describe('inside the shell', () => {
  it('never writes the refresh secret to storage; marks the record vaulted once the vault holds it', async () => {
    const shell = fakeShell();
    const release = shell.hold();
    setSession(session());
    expect(stored(localStorage)).toMatchObject({ refreshToken: null, vaulted: false });
    expect(JSON.stringify(localStorage)).not.toContain('r1');
    release();
    await settle();
    expect(shell.secret()).toBe('r1');
    expect(stored(localStorage)).toMatchObject({ refreshToken: null, vaulted: true });
    expect(currentSession()?.refreshToken).toBe('r1');
  });

  it('drops the stored record when the vault fails, instead of keeping the secret in clear', async () => {
    fakeShell({ failSet: true });
    setSession(session());
    await settle();
    expect(stored(localStorage)).toBeNull();
    expect(stored(sessionStorage)).toBeNull();
    expect(currentSession()?.refreshToken).toBe('r1');
  });

  it('after a restart, the first request waits for the secret read back from the vault', async () => {
    const shell = fakeShell();
    shell.setSecret('r-vault');
    localStorage.setItem(SESSION_KEY, JSON.stringify(session({ refreshToken: null, vaulted: true, expiresAt: Date.now() - 1 })));
    const release = shell.hold();
    const { seen } = fakeFetch((req) => (req.path === '/auth/token/refresh'
      ? envelope({ accessToken: TOKEN, refreshToken: 'r-next', expiresIn: 900 }) : envelope({})));
    const token = getAccessToken();
    await settle();
    expect(seen).toHaveLength(0);
    release();
    await expect(token).resolves.toBe(TOKEN);
    expect(seen[0].body).toMatchObject({ refreshToken: 'r-vault' });
    await settle();
    expect(shell.secret()).toBe('r-next');
  });

  it('lets sign-out wait for the secret still being read back, so the cloud can end that session', async () => {
    const shell = fakeShell();
    shell.setSecret('r-vault');
    localStorage.setItem(SESSION_KEY, JSON.stringify(session({ refreshToken: null, vaulted: true })));
    const release = shell.hold();
    let settled = false;
    const wait = vaultReadSettled().then(() => { settled = true; });
    await settle();
    expect(settled).toBe(false);
    release();
    await wait;
    expect(currentSession()?.refreshToken).toBe('r-vault');
    await expect(vaultReadSettled()).resolves.toBeUndefined();
  });

  it('moves a secret left in an old stored record into the vault at start', async () => {
    const shell = fakeShell();
    localStorage.setItem(SESSION_KEY, JSON.stringify(session({ refreshToken: 'old-clear' })));
    expect(currentSession()?.refreshToken).toBe('old-clear');
    expect(JSON.stringify(localStorage)).not.toContain('old-clear');
    await settle();
    expect(shell.secret()).toBe('old-clear');
    expect(stored(localStorage)).toMatchObject({ vaulted: true, refreshToken: null });
  });

  it('queues the vault delete on sign-out after the pending set', async () => {
    const shell = fakeShell();
    setSession(session());
    setSession(null);
    await settle();
    expect(shell.calls).toEqual(['vault_set', 'vault_delete']);
    expect(shell.secret()).toBeNull();
    expect(stored(localStorage)).toBeNull();
  });
});
