// The key a customer is kept under in the local database's name order, worked out from the row
// itself as it is written, so the customer list can read its first page before every party is in
// memory.
import { plainOrderKey, typeFits } from '../filters/listFilters';
import { ODD_NAME } from './saleKeys';

/** Names the plain order cannot place sort after every plain key (those are put in place when read). */
export const ODD_PARTY = ODD_NAME;

interface KeyedParty { displayName?: unknown; name?: unknown; type?: unknown; isActive?: unknown; deletedAt?: unknown }

/** The name-order key of a listed customer (or both-side party); none for any other row. */
export function partyKeyOf(row: KeyedParty): string | undefined {
  if (row.deletedAt || row.isActive === false || !typeFits(typeof row.type === 'string' ? row.type : null, 'CUSTOMER')) return undefined;
  const name = String(row.displayName ?? row.name ?? '');
  return plainOrderKey(name) ?? ODD_PARTY + name;
}
