// The cloud calls of a party's standing cards: its groups, consent to reminders, sale and payment
// alerts, GST filing and its own TCS rate.
import { getJson, itemsOf, p, putJson, query } from '../../cloud/endpoints/request';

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
