// What the sale screen tells the customer display: a message on a channel named per shop.
export type CustomerScreenMessage =
  | { kind: 'idle'; line: string }
  | { kind: 'cart'; lines: { name: string; qty: string; amount: string }[]; total: string; dues: string | null }
  | { kind: 'pay'; total: string; qr: { size: number; path: string } | null }
  | { kind: 'thanks' };

let channel: BroadcastChannel | null = null;
let channelShop: string | null = null;

export function openCustomerChannel(shop: string | null): void {
  if (channel && channelShop === shop) return;
  closeCustomerChannel();
  if (typeof BroadcastChannel === 'undefined') return;
  channel = new BroadcastChannel(`vq-customer.${shop || '-'}`);
  channelShop = shop;
}

export function closeCustomerChannel(): void {
  channel?.close();
  channel = null;
  channelShop = null;
}

let last = '';
export function postCustomerScreen(msg: CustomerScreenMessage): void {
  if (!channel) return;
  if (msg.kind === 'pay') msg = { ...msg, qr: safeQr(msg.qr) };
  const text = JSON.stringify(msg);
  if (text === last) return;
  last = text;
  try { channel.postMessage(msg); } catch { /* the display went away */ }
}

const QR_PATH_RE = /^[MmHhVvLlZz0-9 ,.\-]*$/;

/** A UPI code from the cloud is passed on only as plain SVG path data of module squares. */
export function safeQr(qr: unknown): { size: number; path: string } | null {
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
