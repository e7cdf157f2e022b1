// Pure rules of the counter frame: zoom, status lights, the sign-out block.
import { markText } from '../i18n/translate';

export const MIN_ZOOM = 0.85;

export function counterZoom(innerWidth: number): number {
  if (!Number.isFinite(innerWidth) || innerWidth <= 0) return 1;
  return Math.min(1, Math.max(MIN_ZOOM, innerWidth / 1440));
}

export function signOutBlock(s: { bills: number; other: number; shiftOpen: boolean }): 'unsynced' | 'shift' | null {
  if (s.bills + s.other > 0) return 'unsynced';
  return s.shiftOpen ? 'shift' : null;
}

export type LightState = 'ok' | 'warn' | 'bad';
export interface Light { key: string; label: string; word: string; state: LightState }

export function counterLights(s: { online: boolean; printerOn: boolean; via: 'window' | 'port'; screenOn: boolean; screenOpen: boolean }): Light[] {
  return [
    { key: 'net', label: markText('Internet'), word: s.online ? markText('Connected') : markText('Offline'), state: s.online ? 'ok' : 'bad' },
    { key: 'printer', label: markText('Printer'), word: s.printerOn ? markText('Ready') : markText('Not set up'), state: s.printerOn ? 'ok' : 'warn' },
    { key: 'paper', label: markText('Paper'), word: s.printerOn ? markText('Not checked') : markText('Not set up'), state: 'warn' },
    drawerReady(s) ? { key: 'drawer', label: markText('Cash drawer'), word: markText('Ready'), state: 'ok' }
      : { key: 'drawer', label: markText('Cash drawer'), word: markText('Not connected'), state: 'bad' },
    !s.screenOn ? { key: 'cust', label: markText('Customer screen'), word: markText('Off'), state: 'bad' }
      : s.screenOpen ? { key: 'cust', label: markText('Customer screen'), word: markText('Open'), state: 'ok' }
        : { key: 'cust', label: markText('Customer screen'), word: markText('Not open'), state: 'warn' },
  ];
}

export function drawerReady(s: { printerOn: boolean; via: 'window' | 'port' }): boolean {
  return s.printerOn && s.via === 'port';
}

export const NAV_OPEN_KEY = 'vq.pos.navOpen';

export function readNavOpen(): boolean {
  try { return localStorage.getItem(NAV_OPEN_KEY) !== '0'; } catch { return true; }
}

export function saveNavOpen(open: boolean): void {
  try { localStorage.setItem(NAV_OPEN_KEY, open ? '1' : '0'); } catch { /* ignored */ }
}
