// What the chosen customer owes from this computer's bills and payments, for the customer screen's
// "Earlier balance" line. Worked out when the customer changes, not on every cart change.
import { useEffect, useState } from 'react';
import { currentRows } from '../cloud/localdb';
import { localCreditCheck, type LocalBill } from '../billing/invoice/form';

export interface DuesCustomer { id: string; serverId?: string | null }

/** The customer's outstanding paise over the local bills and payments; null when nothing is owed. */
export async function localDuesOf(customer: DuesCustomer, now = Date.now()): Promise<number | null> {
  const [bills, payments] = await Promise.all([currentRows('invoices'), currentRows('payments')]);
  const ids = [customer.id, customer.serverId ?? ''].filter(Boolean);
  const owed = localCreditCheck(bills as unknown as LocalBill[], ids, null, 0, now, payments).outstandingPaise;
  return owed > 0 ? owed : null;
}

/** The dues to show, or null: when the screen shows no dues, no customer is chosen, or nothing is owed. */
export function useCustomerDues(showDues: boolean, customer: DuesCustomer | null): number | null {
  const [dues, setDues] = useState<{ key: string; paise: number | null } | null>(null);
  const key = showDues && customer ? `${customer.id}\u0000${customer.serverId ?? ''}` : '';
  useEffect(() => {
    if (!key || !customer) return;
    let alive = true;
    localDuesOf(customer).then((paise) => { if (alive) setDues({ key, paise }); }, () => { if (alive) setDues({ key, paise: null }); });
    return () => { alive = false; };
  }, [key]); // eslint-disable-line react-hooks/exhaustive-deps
  return key && dues?.key === key ? dues.paise : null;
}
