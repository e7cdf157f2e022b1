// Devices and the sync feed: the calls as they go over the wire. Registration and the offline
// number line build on these.
import { getJson, del, p, postJson, query } from './request';

export function getOfflineLine(deviceId: string): Promise<unknown> {
  return getJson(p`/devices/${deviceId}/offline-line`);
}

export function registerDeviceCall(body: Record<string, unknown>): Promise<unknown> {
  return postJson('/devices/register', body);
}

export function deviceStatusCall(deviceId: string): Promise<unknown> {
  return getJson(p`/devices/status/${deviceId}`);
}

export function recordUnsentDiscarded(body: Record<string, unknown>): Promise<unknown> {
  return postJson('/devices/unsent-discarded', body);
}

export function listDevices(): Promise<unknown> {
  return getJson('/devices');
}

export function signOutDevice(id: string): Promise<unknown> {
  return postJson(p`/devices/${id}/sign-out`);
}

export function removeDevice(id: string): Promise<unknown> {
  return del(p`/devices/${id}`);
}

export function syncChanges(params: Record<string, string | number | boolean | null | undefined>): Promise<unknown> {
  return getJson(`/sync/changes${query(params)}`);
}

export function listSyncConflicts(): Promise<unknown> {
  return getJson('/sync/conflicts?resolution=UNRESOLVED&limit=100');
}

export function resolveSyncConflict(id: string, body: Record<string, unknown>): Promise<unknown> {
  return postJson(p`/sync/conflicts/${id}/resolve`, body);
}
