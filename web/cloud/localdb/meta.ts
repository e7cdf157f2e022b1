// Single values kept in the local database's meta store.
import { localDb, META, type MetaEntry } from './schema';

export async function meta<T = unknown>(key: string): Promise<T | undefined> {
  const entry = (await (await localDb()).get(META, key)) as MetaEntry | undefined;
  return entry?.value as T | undefined;
}

export async function setMeta(key: string, value: unknown): Promise<void> {
  await (await localDb()).put(META, { key, value } satisfies MetaEntry);
}
