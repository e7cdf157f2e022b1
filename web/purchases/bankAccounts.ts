// The shop's active money accounts, read once while online, for a bill's payment account.
import { useEffect, useState } from 'react';
import { documentCalls } from '../cloud/endpoints/catalogueDocuments';
import type { BankAccount } from './editor/Rail';

export function useActiveBankAccounts(online: boolean): BankAccount[] {
  const [accounts, setAccounts] = useState<BankAccount[]>([]);
  useEffect(() => {
    if (!online) return;
    let live = true;
    documentCalls.listBankAccounts<{ accounts?: BankAccount[] }>().then((r) => {
      if (live) setAccounts((r?.accounts ?? []).filter((a) => a && typeof a.id === 'string' && a.isActive !== false));
    }, () => undefined);
    return () => { live = false; };
  }, [online]);
  return accounts;
}
