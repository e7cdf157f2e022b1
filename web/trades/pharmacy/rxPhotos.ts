// Prescription photos of chemist's bills, queued on this computer per shop until their bill is in
// the cloud, then sent oldest first. Kept in the local database (a bill's record depends on it);
// the count of unsent work counts every shop's pending photos.
import { markText } from '../../i18n/translate';
import { ApiError } from '../../cloud/errors';
import { putJson, p } from '../../cloud/endpoints/request';
import { currentBusinessId } from '../../cloud/session';
import { get, meta, onWipe, RX_PHOTOS_KEY, setMeta } from '../../cloud/localdb';

export const RX_KEY = RX_PHOTOS_KEY;
export const RX_QUEUE_MAX = 30;
export const RX_PHOTO_MAX_CHARS = 2_100_000;
export const RX_REFUSED_KEPT = 20;

export const SIGN_IN_TEXT = markText('Sign in again to keep the photo');
export const PICK_PHOTO_TEXT = markText('Pick a photo');
export const TOO_BIG_TEXT = markText('That photo is too big. Take it again a little further away.');
export const TOO_MANY_TEXT = markText('Too many prescription photos are waiting to be sent. Connect to the internet first.');
export const NO_CONSENT_TEXT = markText('Not sent: no consent was recorded when this photo was taken');

/** `consent` is what the customer said when the photo was taken; entries queued before it was kept have none. */
export interface RxPhoto { localInvoiceId: string; serverInvoiceId: string | null; dataUrl: string; at: number; consent?: boolean }
export interface RxRefusal { localInvoiceId: string; reason: string; at: number }
export interface RxPhotoQueue { v: 1; shops: Record<string, { pending: RxPhoto[]; refused: RxRefusal[] }> }

export interface RxDeps {
  shop: () => string | null;
  read: () => Promise<unknown>;
  write: (q: RxPhotoQueue) => Promise<void>;
  /** The bill's row on this computer: gone, or its cloud id once synced. */
  bill: (localId: string) => Promise<{ serverId?: string | null } | undefined>;
  upload: (serverInvoiceId: string, dataUrl: string, consent: boolean) => Promise<unknown>;
  now: () => number;
}

export const defaultRxDeps: RxDeps = {
  shop: () => currentBusinessId(),
  read: () => meta(RX_KEY),
  write: (q) => setMeta(RX_KEY, q),
  bill: async (id) => (await get('invoices', id)) as { serverId?: string | null } | undefined,
  upload: (id, dataUrl, consent) => putJson(p`/pharmacy/prescriptions/${id}`, { imageDataUrl: dataUrl, consent }),
  now: () => Date.now(),
};

/** The stored queue, or an empty one when it is not of its form. */
export function queueOf(v: unknown): RxPhotoQueue {
  const q = v as RxPhotoQueue | null;
  if (!q || q.v !== 1 || !q.shops || typeof q.shops !== 'object') return { v: 1, shops: {} };
  return q;
}

const isImage = (dataUrl: string) => /^data:image\/(jpeg|png);base64,[A-Za-z0-9+/=]+$/.test(dataUrl);

function problemOf(q: RxPhotoQueue, shop: string | null, localId: string | null, dataUrl: string): string | null {
  if (!shop) return SIGN_IN_TEXT;
  if (!isImage(dataUrl)) return PICK_PHOTO_TEXT;
  if (dataUrl.length > RX_PHOTO_MAX_CHARS) return TOO_BIG_TEXT;
  const pending = q.shops[shop]?.pending ?? [];
  if (pending.length >= RX_QUEUE_MAX && !pending.some((x) => x.localInvoiceId === localId)) return TOO_MANY_TEXT;
  return null;
}


type ShopQueue = RxPhotoQueue['shops'][string];

let changes: Promise<unknown> = Promise.resolve();
// The queue as last read or written, for the deps it came through.
let held: { deps: RxDeps; q: RxPhotoQueue } | null = null;

/** Drops the copy in memory (the local store was wiped): the next change reads the store. */
export function forgetRxPhotos(): void { held = null; }
onWipe(forgetRxPhotos);

/** Every change of the queue runs here, one after another, on the one copy in memory: a photo queued
 *  while a send waits on the network is never written over by the send's older copy. `fn` gives the
 *  shop's new part, or null to write nothing; the copy changes only once the store has it. */
function changeShop<T>(deps: RxDeps, shop: string, fn: (mine: ShopQueue, q: RxPhotoQueue) => Promise<[T, ShopQueue | null]> | [T, ShopQueue | null]): Promise<T> {
  const run = changes.then(async () => {
    if (held?.deps !== deps) held = { deps, q: queueOf(await deps.read()) };
    const q = held.q;
    const [value, next] = await fn(q.shops[shop] ?? { pending: [], refused: [] }, q);
    if (next) {
      const written: RxPhotoQueue = { v: 1, shops: { ...q.shops, [shop]: next } };
      await deps.write(written);
      if (held?.deps === deps) held.q = written;
    }
    return value;
  });
  changes = run.catch(() => undefined);
  return run;
}

export function canQueueRxPhoto(dataUrl: string, deps: RxDeps = defaultRxDeps): Promise<string | null> {
  const shop = deps.shop();
  return shop ? changeShop(deps, shop, (_mine, q) => [problemOf(q, shop, null, dataUrl), null]) : Promise.resolve(SIGN_IN_TEXT);
}

const samePhoto = (a: RxPhoto, b: RxPhoto) => a.localInvoiceId === b.localInvoiceId && a.at === b.at && a.dataUrl === b.dataUrl;

/** Queues a bill's photo with the consent given when it was taken (replacing a pending one of the same bill); null, or why not. */
export function queueRxPhoto(localInvoiceId: string, serverInvoiceId: string | null, dataUrl: string, consent: boolean, deps: RxDeps = defaultRxDeps): Promise<string | null> {
  const shop = deps.shop();
  if (!shop) return Promise.resolve(SIGN_IN_TEXT);
  return changeShop(deps, shop, (mine, q) => {
    const problem = problemOf(q, shop, localInvoiceId, dataUrl);
    if (problem) return [problem, null];
    return [null, {
      pending: [...mine.pending.filter((x) => x.localInvoiceId !== localInvoiceId), { localInvoiceId, serverInvoiceId, dataUrl, at: deps.now(), consent }],
      refused: mine.refused.filter((x) => x.localInvoiceId !== localInvoiceId),
    }];
  });
}

let running: Promise<number> | null = null;

/** Sends what can be sent; the number still pending. A call while one runs joins it. */
export function sendRxPhotos(deps: RxDeps = defaultRxDeps): Promise<number> {
  if (!running) running = sendOnce(deps).finally(() => { running = null; });
  return running;
}

async function sendOnce(deps: RxDeps): Promise<number> {
  const shop = deps.shop();
  if (!shop) return 0;
  const left = () => changeShop(deps, shop, (mine) => [mine.pending.length, null]);
  // Photos of discarded bills are dropped; the others learn their bill's cloud id once it has one.
  const ready = await changeShop(deps, shop, async (mine) => {
    if (!mine.pending.length) return [[] as RxPhoto[], null];
    const linked: RxPhoto[] = [];
    for (const ph of mine.pending) {
      if (ph.serverInvoiceId) { linked.push(ph); continue; }
      const row = await deps.bill(ph.localInvoiceId);
      if (!row) continue;
      linked.push(row.serverId ? { ...ph, serverInvoiceId: row.serverId } : ph);
    }
    return [linked.filter((ph) => ph.serverInvoiceId).sort((a, b) => a.at - b.at), { ...mine, pending: linked }];
  });
  const settle = (ph: RxPhoto, reason: string | null) => changeShop(deps, shop, (mine) => [undefined, {
    pending: mine.pending.filter((x) => !samePhoto(x, ph)),
    refused: reason === null ? mine.refused : [{ localInvoiceId: ph.localInvoiceId, reason, at: deps.now() }, ...mine.refused].slice(0, RX_REFUSED_KEPT),
  }]);
  for (const ph of ready) {
    // Only a photo the customer agreed to when it was taken leaves this computer.
    if (ph.consent !== true) { await settle(ph, NO_CONSENT_TEXT); continue; }
    try {
      await deps.upload(ph.serverInvoiceId!, ph.dataUrl, true);
      await settle(ph, null);
    } catch (e) {
      const status = e instanceof ApiError ? e.status : 0;
      // Not a refusal of this photo: the rest wait for the next run.
      if (status < 400 || status > 499 || status === 401 || status === 429) return left();
      await settle(ph, (e as Error).message || 'Refused');
    }
  }
  return left();
}
