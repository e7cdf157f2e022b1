// The cloud calls of a party's standing cards: its groups, consent to reminders, sale and payment
// alerts, GST filing and its own TCS rate.
import { getJson, itemsOf, p, postJson, putJson, query } from '../../cloud/endpoints/request';
import {
  addContactGroupMembers, contactGroupMembers, createContactGroup, deleteContactGroup, listContactGroups, listContacts, removeContactGroupMember,
} from '../../cloud/endpoints/contacts';

export type Consent = { channel: string; status: string };
export type FilingStatus = {
  connected?: boolean; message?: string | null; badge?: 'REGULAR' | 'LATE' | 'NOT_FILING' | null;
  lastFiled?: { returnType?: string | null; period?: string | null; filedOn?: string | null } | null;
};

export const listPartyGroups = async (id: string): Promise<Array<{ id: string; name: string }>> => itemsOf(await getJson(p`/contacts/${id}/groups`));
export const getContactNotificationConsent = async (id: string): Promise<Consent[]> => itemsOf(await getJson(p`/notification-consents/contacts/${id}`));
export const updateContactNotificationConsent = (id: string, body: { channel: string; status: string; source: string; legalBasis?: string }) =>
  putJson(p`/notification-consents/contacts/${id}`, body);
export const getPartyAlerts = (id: string): Promise<{ transactionAlerts?: boolean }> => getJson(p`/messaging/parties/${id}`);
export const setPartyAlerts = (id: string, on: boolean) => putJson(p`/messaging/parties/${id}`, { transactionAlerts: on });
export const getFilingStatus = (id: string, refresh = false): Promise<FilingStatus> =>
  getJson(p`/gst-compliance/filing-status/${id}` + query({ refresh: refresh || undefined }));
export const setPartyTcsRate = (id: string, rateBps: number | null, section: string | null = null) =>
  putJson(p`/gst-compliance/tcs/party/${id}`, { rateBps, section });

/** The calls the cards make, replaceable as one set. */
export const CARD_CALLS = {
  listPartyGroups, getContactNotificationConsent, updateContactNotificationConsent, getPartyAlerts, setPartyAlerts, getFilingStatus, setPartyTcsRate,
};
export type CardCalls = typeof CARD_CALLS;

export type ContactGroup = { id: string; name: string; description?: string | null; memberCount?: number };
export type GroupMember = { id: string; displayName?: string; phone?: string | null; email?: string | null };

export const setGroupMrpDiscount = (groupId: string, pct: number): Promise<{ customers?: number }> =>
  postJson(p`/pharmacy/mrp-discount/group/${groupId}`, { pct });

/** The calls of the Groups tab, replaceable as one set. */
export const GROUP_CALLS = {
  listContactGroups: async (): Promise<ContactGroup[]> => itemsOf(await listContactGroups()),
  createContactGroup: (body: { name: string; description?: string }) => createContactGroup(body) as Promise<{ id?: string }>,
  deleteContactGroup,
  listGroupMembers: async (id: string): Promise<GroupMember[]> => itemsOf(await contactGroupMembers(id)),
  addGroupMembers: (id: string, contactIds: string[]) => addContactGroupMembers(id, { contactIds }),
  removeGroupMember: removeContactGroupMember,
  searchContacts: async (search: string): Promise<GroupMember[]> => itemsOf(await listContacts({ search })),
  setGroupMrpDiscount,
};
export type GroupCalls = typeof GROUP_CALLS;
