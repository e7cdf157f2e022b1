// The shell's credential store for the refresh secret. Calls run strictly one after another,
// so a delete queued after a set runs after it; a failed call does not break the chain.
import { invokeCommand } from './bridge';

let chain: Promise<unknown> = Promise.resolve();

function enqueue<T>(call: () => Promise<T>): Promise<T> {
  const next = chain.then(call, call);
  chain = next.catch(() => undefined);
  return next;
}

export function vaultSet(secret: string): Promise<boolean> {
  return enqueue(async () => {
    try {
      await invokeCommand('vault_set', { secret });
      return true;
    } catch {
      return false;
    }
  });
}

export function vaultGet(): Promise<string | null> {
  return enqueue(async () => {
    try {
      const v = await invokeCommand<unknown>('vault_get');
      return typeof v === 'string' && v !== '' ? v : null;
    } catch {
      return null;
    }
  });
}

export function vaultDelete(): Promise<boolean> {
  return enqueue(async () => {
    try {
      await invokeCommand('vault_delete');
      return true;
    } catch {
      return false;
    }
  });
}
