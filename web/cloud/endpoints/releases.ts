// Calls made without a session: the application's release record and the GST rate search.
import { publicRequest } from '../api';
import { query } from './request';

export function latestRelease(platform: string, version: string): Promise<unknown> {
  return publicRequest(`/app-releases/latest${query({ platform, version })}`);
}

export function releaseHistory(platform: string): Promise<unknown> {
  return publicRequest(`/app-releases/history${query({ platform })}`);
}

export function searchGstRates(q: string, limit = 20, kind?: 'HSN' | 'SAC'): Promise<unknown> {
  return publicRequest(`/gst/rates/search${query({ q, limit, kind })}`);
}

export function previewTeamInvitation(token: string): Promise<unknown> {
  return publicRequest('/auth/team-invitations/preview', { method: 'POST', body: JSON.stringify({ token }) });
}
