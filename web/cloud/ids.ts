// The install id's form and the idempotency keys of writes.
/** The meta key (and old browser storage key) of this computer's install id. */
export const INSTALL_ID_KEY = 'vq-install-id';

export function randomUuid(): string {
  const c = globalThis.crypto;
  if (c && typeof c.randomUUID === 'function') return c.randomUUID();
  const b = new Uint8Array(16);
  c.getRandomValues(b);
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = [...b].map((x) => x.toString(16).padStart(2, '0')).join('');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

export function newInstallId(): string {
  return `desk-${randomUuid()}`;
}

/** The keys a kept payment is sent under, made from its local id: every send of it is the same request. */
export function paymentSendKeys(localId: string): { create: string; allocate: string } {
  return { create: `pay:${localId}`, allocate: `pay-alloc:${localId}` };
}

export function newIdempotencyKey(): string {
  return randomUuid();
}

/** 32-bit FNV-1a over UTF-16 code units, lower-case hex. */
export function fnv1a(text: string): string {
  let h = 2166136261;
  for (let i = 0; i < text.length; i += 1) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 16777619) >>> 0;
  }
  return (h >>> 0).toString(16);
}

/** Same local record with the same content gives the same key, so a repeated push is recognised. */
export function derivedIdempotencyKey(kind: string, localId: string, body: unknown): string {
  const json = JSON.stringify(body === undefined ? null : body) ?? 'null';
  return `${kind}:${localId}:${fnv1a(json)}`;
}
