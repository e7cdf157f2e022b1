// What the sale screen tells the customer display: a message on a channel named per shop.
export type CustomerScreenMessage =
  | { kind: 'idle'; line: string }
  | { kind: 'cart'; lines: { name: string; qty: string; amount: string }[]; total: string; dues: string | null }
  | { kind: 'pay'; total: string; qr: unknown | null }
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
  const text = JSON.stringify(msg);
  if (text === last) return;
  last = text;
  try { channel.postMessage(msg); } catch { /* the display went away */ }
}
