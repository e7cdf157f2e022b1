// Session and shop: the shops of this user, switching shop, joining a team, the step-up PIN.
import { setCountry } from '../country';
import { currentBusinessId, sessionFromTokens, tokenClaims, currentSession, type AuthTokens } from '../session';
import { rememberBusinessNames } from '../localdb';
import { getJson, itemsOf, p, patchJson, postJson, putJson } from './request';
import { translate } from '../../i18n/translate';

export interface Business {
  id: string;
  tradeName?: string | null;
  legalName?: string | null;
  countryCode?: string | null;
  stateCode?: string | null;
  role?: string;
  myBoxes?: string[];
  [field: string]: unknown;
}

export const SHOP_STATE_KEY = 'vq.shopState';

export function businessName(b: Pick<Business, 'tradeName' | 'legalName'> | null | undefined): string {
  const trade = typeof b?.tradeName === 'string' ? b.tradeName.trim() : '';
  if (trade) return trade;
  const legal = typeof b?.legalName === 'string' ? b.legalName.trim() : '';
  return legal || translate('Unnamed business');
}

export function shopStateCode(): string | null {
  try {
    return localStorage.getItem(SHOP_STATE_KEY);
  } catch {
    return null;
  }
}

export async function listMyBusinesses(): Promise<Business[]> {
  const list = itemsOf<Business>(await getJson('/businesses/me'));
  const current = list.find((b) => String(b.id) === currentBusinessId());
  const ctry = tokenClaims(currentSession()?.accessToken).ctry;
  setCountry(ctry ?? current?.countryCode ?? null);
  try {
    if (current?.stateCode) localStorage.setItem(SHOP_STATE_KEY, String(current.stateCode));
  } catch { /* storage full */ }
  rememberBusinessNames(list.map((b) => ({ id: b.id, name: businessName(b) })));
  return list;
}

export async function switchBusiness(id: string): Promise<void> {
  const reply = await postJson<AuthTokens>('/businesses/switch', { businessId: id });
  sessionFromTokens(reply);
}

export async function acceptTeamInvitation(token: string): Promise<{ businessId: string | null; role: string | null }> {
  const reply = await postJson<AuthTokens & { businessId?: string; role?: string }>('/auth/team-invitations/accept', { token });
  const s = sessionFromTokens(reply);
  const claims = tokenClaims(s.accessToken);
  return { businessId: reply.businessId ?? claims.businessId, role: reply.role ?? claims.role };
}

/** What a step-up token is for, when it proves one act only (e.g. cancelling one dish). */
export interface StepUpFor {
  purpose: string;
  subject: string;
}

/** Exchanges the app-lock PIN for a short-lived step-up token, bound to one act when one is named. */
export async function stepUpWithPin(pin: string, bound?: StepUpFor): Promise<string> {
  const reply = await postJson<{ stepUpToken: string }>('/auth/step-up/pin', bound ? { pin, purpose: bound.purpose, subject: bound.subject } : { pin });
  return reply.stepUpToken;
}

export function getBusiness(id: string): Promise<Business> {
  return getJson(p`/businesses/${id}`);
}

export function updateBusiness(id: string, changes: Record<string, unknown>): Promise<Business> {
  return patchJson(p`/businesses/${id}`, changes);
}

export function listTeamMembers(): Promise<unknown> {
  return getJson('/businesses/team-members');
}

export function getPrintSettings(): Promise<unknown> {
  return getJson('/businesses/print-settings');
}

export function getBusinessPreferences(): Promise<Record<string, unknown>> {
  return getJson('/business-preferences');
}

export function setItemBarcodeAnswer(yes: boolean): Promise<unknown> {
  return putJson('/business-preferences', { itemBarcodeEnabled: yes });
}

export async function updateTradePrefs(prefs: Record<string, unknown>): Promise<Record<string, unknown>> {
  const reply = await putJson<{ tradePrefs?: Record<string, unknown> } | null>('/business-preferences', { tradePrefs: prefs });
  return reply?.tradePrefs ?? {};
}
