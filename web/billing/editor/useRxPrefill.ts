// The customer's saved eye prescription copied into a document's trade fields when the customer
// changes, so an optical shop does not type it again on every paper.
import { useEffect, useRef } from 'react';
import { useLocalRows } from '../../shell/state/hooks';
import { isPlainObject, type TradeFieldValues } from '../../trades/fieldValues';
import type { TradeFieldDef } from '../../trades/fieldTypes';

const filled = (v: unknown) => v !== undefined && v !== null && v !== '';

/**
 * The document's values with the customer's prescription in them, or null when nothing is copied:
 * the document shows no prescription fields, already holds one of them, or the customer has none.
 */
export function rxFromCustomer(doc: TradeFieldValues | null | undefined, customer: unknown,
  fields: readonly Pick<TradeFieldDef, 'key'>[]): TradeFieldValues | null {
  const keys = fields.map((f) => f.key).filter((k) => k.startsWith('rx'));
  if (!keys.length || !isPlainObject(customer)) return null;
  if (keys.some((k) => filled(doc?.[k]))) return null;
  const copied: TradeFieldValues = {};
  for (const k of keys) if (filled(customer[k])) copied[k] = customer[k];
  return Object.keys(copied).length ? { ...(doc ?? {}), ...copied } : null;
}

interface Contact { id?: unknown; serverId?: unknown; tradeFields?: unknown }

/**
 * Copies the prescription when the chosen customer changes; the customer a saved document was
 * opened with does not count. The customer's fields come from the caller, else the local contacts.
 */
export function useRxPrefill({ fields, customerId, customerTradeFields, value, onChange, editing = false }: {
  fields: readonly TradeFieldDef[]; customerId: string | null; customerTradeFields?: unknown;
  value: TradeFieldValues | null | undefined; onChange: (v: TradeFieldValues) => void; editing?: boolean;
}): void {
  const contacts = useLocalRows('contacts') as Contact[] | undefined;
  const last = useRef<string | null | undefined>(editing ? customerId : undefined);
  useEffect(() => {
    if (customerId === last.current) return;
    const saved = customerTradeFields !== undefined ? customerTradeFields
      : contacts?.find((c) => c.id === customerId || c.serverId === customerId)?.tradeFields;
    // The local contacts may still be loading: wait for them before the change counts.
    if (customerId && saved === undefined && contacts === undefined) return;
    last.current = customerId;
    if (!customerId) return;
    const next = rxFromCustomer(value, saved, fields);
    if (next) onChange(next);
  }, [customerId, customerTradeFields, contacts, fields, value, onChange]);
}
