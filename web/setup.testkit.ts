// Every unit test gets a fresh in-memory IndexedDB and clean storage.
import 'fake-indexeddb/auto';
import { afterEach } from 'vitest';

afterEach(() => {
  try { localStorage.clear(); } catch { /* storage unavailable in some tests */ }
  try { sessionStorage.clear(); } catch { /* same */ }
});
