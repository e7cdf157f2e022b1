// What the sale screen tells the customer display: one message per state, on a channel named
// after the shop. Only the latest state matters; a display that opens late says "hello" and is
// sent the last message again.
export type CustomerQr = { size: number; path: string };
export type CustomerLine = { name: string; qty: string; amount: string | null };
export type CustomerScreenMessage =
  | { kind: 'idle'; shop: string; line: string }
  | { kind: 'cart'; shop: string; total: string; dues: string | null; lines: CustomerLine[] }
  | { kind: 'pay'; shop: string; total: string; qr: CustomerQr | null; dues: string | null }
  | { kind: 'thanks'; shop: string; total: string };

export const HELLO = 'hello';
export const IDLE_LINE_MAX = 80;

export function customerChannelName(shopId: string | null): string {
  return `vq.pos.customer.${shopId || '-'}`;
}

// Two carriers of the same messages, the latest state winning on either: the channel, and a
// browser-storage entry whose change event reaches the other windows of this origin (the desktop
// shell's web view does not carry channel messages between its windows). Losing the entry loses
// nothing but what the customer sees until the next change.
let channel: BroadcastChannel | null = null;
let storeKey: string | null = null;
let onStorage: ((e: StorageEvent) => void) | null = null;
let last: CustomerScreenMessage | null = null;
let lastText = '';
let seq = 0;

const helloKey = (key: string) => `${key}.hello`;

function storage(): Storage | null {
  try { return typeof localStorage === 'undefined' ? null : localStorage; } catch { return null; }
}

function send(msg: CustomerScreenMessage): void {
  try { channel?.postMessage(msg); } catch { /* the display went away */ }
  if (storeKey) {
    try { storage()?.setItem(storeKey, JSON.stringify({ n: ++seq, msg })); } catch { /* full or blocked */ }
  }
}

export function openCustomerChannel(shopId: string | null): void {
  if (storeKey) return;
  const key = customerChannelName(shopId);
  storeKey = key;
  onStorage = (e: StorageEvent) => { if (e.key === helloKey(key) && last) send(last); };
  if (typeof window !== 'undefined') window.addEventListener('storage', onStorage);
  if (typeof BroadcastChannel === 'undefined') return;
  const c = new BroadcastChannel(key);
  c.onmessage = (e: MessageEvent) => { if (e.data === HELLO && last) send(last); };
  channel = c;
}

export function closeCustomerChannel(): void {
  channel?.close();
  channel = null;
  if (onStorage && typeof window !== 'undefined') window.removeEventListener('storage', onStorage);
  if (storeKey) {
    try { storage()?.removeItem(storeKey); } catch { /* blocked */ }
  }
  onStorage = null;
  storeKey = null;
  last = null;
  lastText = '';
}

export function postCustomerScreen(msg: CustomerScreenMessage): void {
  if (msg.kind === 'pay') msg = { ...msg, qr: safeQr(msg.qr) };
  if (msg.kind === 'idle') msg = { ...msg, line: msg.line.slice(0, IDLE_LINE_MAX) };
  last = msg;
  const text = JSON.stringify(msg);
  if (text === lastText) return;
  lastText = text;
  send(msg);
}

function stored(text: string | null): unknown {
  if (!text) return null;
  try { return (JSON.parse(text) as { msg?: unknown })?.msg ?? null; } catch { return null; }
}

/** The display's side: every object message goes to onMessage; anything else (another display's
 *  "hello") is ignored. */
export function listenCustomerChannel(shopId: string | null, onMessage: (msg: unknown) => void): () => void {
  const key = customerChannelName(shopId);
  const pass = (m: unknown) => { if (m && typeof m === 'object') onMessage(m); };
  const onStore = (e: StorageEvent) => { if (e.key === key) pass(stored(e.newValue)); };
  const store = storage();
  if (typeof window !== 'undefined') window.addEventListener('storage', onStore);
  let c: BroadcastChannel | null = null;
  if (typeof BroadcastChannel !== 'undefined') {
    c = new BroadcastChannel(key);
    c.onmessage = (e: MessageEvent) => pass(e.data);
    c.postMessage(HELLO);
  }
  try {
    pass(stored(store?.getItem(key) ?? null));
    store?.setItem(helloKey(key), String(Date.now()) + Math.random());
  } catch { /* blocked: the channel alone */ }
  return () => {
    c?.close();
    if (typeof window !== 'undefined') window.removeEventListener('storage', onStore);
  };
}

const QR_PATH_RE = /^[MmHhVvLlZz0-9 ,.\-]*$/;

/** A UPI code is drawn only from plain SVG path data of module squares. */
export function safeQr(qr: unknown): CustomerQr | null {
  if (!qr || typeof qr !== 'object') return null;
  const { size, path } = qr as { size?: unknown; path?: unknown };
  if (typeof size !== 'number' || !Number.isInteger(size) || size < 21 || size > 177) return null;
  if (typeof path !== 'string' || path.length === 0 || path.length > 200_000 || !QR_PATH_RE.test(path)) return null;
  return { size, path };
}

// "Rs." is how a slip prints the rupee; on a screen it is the currency sign.
const SLIP_RUPEE_RE = /\bRs\.?\s*(?=\d)/g;

/** The text lines of the cloud's UPI box as a screen shows them: texts only, money with the sign. */
export function upiScreenLines(lines: unknown, symbol: string): string[] {
  if (!Array.isArray(lines)) return [];
  return lines.filter((x): x is string => typeof x === 'string').map((l) => l.replace(SLIP_RUPEE_RE, symbol));
}

/** Puts the bill's UPI code on the pay state being shown, once the code has been read. */
export function postPayCode(qr: unknown): void {
  if (last?.kind === 'pay') postCustomerScreen({ ...last, qr: safeQr(qr) });
}

export interface CustomerStateInput {
  shop: string;
  idleLine: string;
  savedTotal: string | null;  // a sale was just saved and its confirmation is open
  paying: boolean;
  total: string | null;       // the bill total once priced
  dues: string | null;
  lines: CustomerLine[];
  hideLines: boolean;         // a pharmacy shows no medicine names to the queue
}

/** What the counter shows the customer, in order: thanks, pay, cart, idle. */
export function customerMessage(s: CustomerStateInput): CustomerScreenMessage {
  if (s.savedTotal !== null) return { kind: 'thanks', shop: s.shop, total: s.savedTotal };
  if (s.paying && s.total !== null) return { kind: 'pay', shop: s.shop, total: s.total, qr: null, dues: s.dues };
  if (s.lines.length > 0 && s.total !== null) {
    return { kind: 'cart', shop: s.shop, total: s.total, dues: s.dues, lines: s.hideLines ? [] : s.lines };
  }
  return { kind: 'idle', shop: s.shop, line: s.idleLine };
}

export function lastCustomerKind(): CustomerScreenMessage['kind'] | null {
  return last?.kind ?? null;
}
