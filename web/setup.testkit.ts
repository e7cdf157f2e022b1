// Every unit test gets a fresh in-memory IndexedDB and clean storage.
import 'fake-indexeddb/auto';
import { afterEach } from 'vitest';

afterEach(async () => {
  try { localStorage.clear(); } catch { /* storage unavailable in some tests */ }
  try { sessionStorage.clear(); } catch { /* same */ }
  // What the page read of the local database's kept records (the cart, the install id) goes too.
  const kept = await import('./cloud/kept');
  kept.forgetKeptForTests();
});
