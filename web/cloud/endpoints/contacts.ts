// Parties: customers and suppliers.
import { ApiError, baseVersionHeaders, isReachable } from '../api';
import { all } from '../localdb';
import { del, getJson, itemsOf, p, patchJson, postJson, putJson, query, type ListReply } from './request';

export interface Contact {
  id: string;
  displayName?: string;
  [field: string]: unknown;
}

export interface ContactListOptions {
  page?: number;
  tag?: string;
  search?: string;
  standing?: string;
  side?: string;
}

/**
 * Page of contacts. When the cloud does not know the `side` filter (a 400), the same query is
 * sent once more with `type` = that side.
 */
export async function listContacts(opts: ContactListOptions = {}): Promise<ListReply<Contact>> {
  const base = { page: opts.page ?? 1, limit: 20, isActive: true, tag: opts.tag, search: opts.search, standing: opts.standing };
  if (!opts.side) return getJson(`/contacts${query({ ...base, type: 'BOTH' })}`);
  try {
    return await getJson(`/contacts${query({ ...base, side: opts.side })}`);
  } catch (error) {
    if (!(error instanceof ApiError) || error.status !== 400) throw error;
    return getJson(`/contacts${query({ ...base, type: opts.side })}`);
  }
}

export function createContact(fields: Record<string, unknown>, key?: string | null): Promise<Contact> {
  return postJson('/contacts', fields, key);
}

export function updateContact(id: string, changes: Record<string, unknown>, baseVersion?: string | null): Promise<Contact> {
  return patchJson(p`/contacts/${id}`, changes, baseVersionHeaders(baseVersion));
}

export function getContact(id: string): Promise<Contact> {
  return getJson(p`/contacts/${id}`);
}

export function deleteContact(id: string): Promise<unknown> {
  return del(p`/contacts/${id}`);
}

export function contactLedger(id: string, opts: { from?: string; to?: string; page?: number } = {}): Promise<unknown> {
  return getJson(p`/contacts/${id}/ledger` + query(opts));
}

export function contactGroupsOf(id: string): Promise<unknown> {
  return getJson(p`/contacts/${id}/groups`);
}

export async function firstHundredContacts(): Promise<Contact[]> {
  return itemsOf<Contact>(await getJson('/contacts?page=1&limit=100'));
}

export function getPayoutAccount(id: string): Promise<unknown> {
  return getJson(p`/contacts/${id}/payout-account`);
}

export function setPayoutAccount(id: string, body: Record<string, unknown>): Promise<unknown> {
  return putJson(p`/contacts/${id}/payout-account`, body);
}

export function createBalanceLink(id: string): Promise<unknown> {
  return postJson(p`/contacts/${id}/balance-link`);
}

export function removeBalanceLink(id: string): Promise<unknown> {
  return del(p`/contacts/${id}/balance-link`);
}

export function listContactGroups(): Promise<unknown> {
  return getJson('/contact-groups?isActive=true&limit=100');
}

export function createContactGroup(body: Record<string, unknown>): Promise<unknown> {
  return postJson('/contact-groups', body);
}

export function deleteContactGroup(id: string): Promise<unknown> {
  return del(p`/contact-groups/${id}`);
}

export function contactGroupMembers(id: string): Promise<unknown> {
  return getJson(p`/contact-groups/${id}/members?limit=100`);
}

export function addContactGroupMembers(id: string, body: Record<string, unknown>): Promise<unknown> {
  return postJson(p`/contact-groups/${id}/members`, body);
}

export function removeContactGroupMember(id: string, contactId: string): Promise<unknown> {
  return del(p`/contact-groups/${id}/members/${contactId}`);
}

/**
 * Contacts by local id and by server id: the local store, plus the cloud's first hundred when it
 * can be reached (server rows win). A cloud failure is passed on only when nothing is kept here.
 */
export async function loadContactMap(): Promise<Map<string, Record<string, unknown>>> {
  const map = new Map<string, Record<string, unknown>>();
  for (const row of await all('contacts')) {
    map.set(row.id, row);
    if (row.serverId) map.set(String(row.serverId), row);
  }
  const online = typeof navigator === 'undefined' || navigator.onLine !== false;
  if (online && isReachable()) {
    try {
      for (const c of await firstHundredContacts()) map.set(String(c.id), c);
    } catch (error) {
      if (map.size === 0) throw error;
    }
  }
  return map;
}
