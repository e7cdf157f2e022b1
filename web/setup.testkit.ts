// Every unit test gets a fresh in-memory IndexedDB and clean storage.
import 'fake-indexeddb/auto';
import { afterEach } from 'vitest';
import { configure } from '@testing-library/react';

// A screen waited for may take a few seconds to show when the whole suite loads the machine.
configure({ asyncUtilTimeout: 4000 });

// A unit test never reaches past this computer: a fetch no test stubbed, to any other host, fails
// as it would with no network, and sends nothing.
const LOOPBACK = new Set(['127.0.0.1', 'localhost', '[::1]']);
const realFetch = globalThis.fetch;
globalThis.fetch = ((input: RequestInfo | URL, init?: RequestInit) => {
  const href = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
  let host = '';
  try { host = new URL(href).hostname; } catch { /* a relative address: no host to reach */ }
  return LOOPBACK.has(host) ? realFetch(input, init) : Promise.reject(new TypeError('fetch failed'));
}) as typeof fetch;

afterEach(async () => {
  try { localStorage.clear(); } catch { /* storage unavailable in some tests */ }
  try { sessionStorage.clear(); } catch { /* same */ }
  // What the page read of the local database's kept records (the cart, the install id) goes too.
  const kept = await import('./cloud/kept');
  kept.forgetKeptForTests();
});
