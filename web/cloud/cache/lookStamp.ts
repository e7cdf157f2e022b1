// The look stamp: a per-shop time that moves whenever something that changes how documents look
// is saved, so cache keys built with it miss afterwards.

/** Writes under these prefixes (a plain prefix test) change how documents look. */
export const LOOK_CHANGING_PREFIXES: readonly string[] = [
  '/businesses', '/billing-deliveries/pdf-template', '/billing-deliveries/templates', '/bank', '/upload', '/media',
  '/files', '/uploads', '/branding', '/print', '/settings', '/invoice-settings', '/messaging/templates',
];

const keyOf = (shop: string) => `vq.look.${shop}`;

export function isLookChanging(path: string): boolean {
  return LOOK_CHANGING_PREFIXES.some((p) => path.startsWith(p));
}

export function lookStamp(shop: string | null): string {
  if (!shop) return '0';
  try {
    return localStorage.getItem(keyOf(shop)) || '0';
  } catch {
    return '0';
  }
}

/** Sets the stamp to now; two saves in one millisecond still give two stamps. */
export function bumpLookStamp(shop: string | null, now: number = Date.now()): void {
  if (!shop) return;
  const before = Number(lookStamp(shop)) || 0;
  try {
    localStorage.setItem(keyOf(shop), String(Math.max(now, before + 1)));
  } catch { /* a lost stamp only costs a cache miss */ }
}
