// The messaging calls other screens make, and the rules around them: the shop's own wording of a
// document kind, which channels the cloud can send a reminder by, and the WhatsApp address of one
// party's reminder when it cannot. The cloud sends the messages; nothing here does.
import { documentCalls } from '../cloud/endpoints/catalogue';
import type { MessageKind } from './shareTexts';

export const MESSAGE_CHANNELS = ['whatsapp', 'sms', 'email'] as const;
export type MessageChannel = (typeof MESSAGE_CHANNELS)[number];

export interface MessageTemplate { kind?: unknown; channel?: unknown; isDefault?: unknown; body?: unknown }

/** The templates of a reply, whether listed as `items`, `templates` or bare. */
export function templatesOf(reply: unknown): MessageTemplate[] {
  if (Array.isArray(reply)) return reply as MessageTemplate[];
  const r = reply as { items?: unknown; templates?: unknown } | null;
  if (Array.isArray(r?.items)) return r.items as MessageTemplate[];
  if (Array.isArray(r?.templates)) return r.templates as MessageTemplate[];
  return [];
}

/** The body of the shop's own WhatsApp wording of a kind; null leaves the built-in wording in place. */
export function ownWhatsAppBody(reply: unknown, kind: MessageKind): string | null {
  const own = templatesOf(reply).find((t) => t?.kind === kind && String(t?.channel ?? '').toLowerCase() === 'whatsapp'
    && t?.isDefault !== true && typeof t?.body === 'string' && t.body.trim() !== '');
  return own ? (own.body as string) : null;
}

/** The shop's templates; a failed read counts as none. */
export function readTemplates(): Promise<MessageTemplate[]> {
  return documentCalls.listMessagingTemplates().then(templatesOf, () => []);
}

/** The channels the cloud can send by for this shop, in the fixed order: only flags that are true. */
export function channelsOn(flags: Readonly<Record<string, unknown>> | null | undefined): MessageChannel[] {
  return MESSAGE_CHANNELS.filter((ch) => flags?.[ch] === true);
}

/** How a reminder goes: by the cloud over its channels, or from the user's own WhatsApp when it has none. */
export type ReminderPath = { by: 'cloud'; channels: MessageChannel[] } | { by: 'own-whatsapp' };

export function reminderPath(flags: Readonly<Record<string, unknown>> | null | undefined): ReminderPath {
  const channels = channelsOn(flags);
  return channels.length ? { by: 'cloud', channels } : { by: 'own-whatsapp' };
}

const isHttps = (link: unknown): link is string => typeof link === 'string' && /^https:\/\//i.test(link.trim());

export const askReminderLink = (contactId: string) =>
  documentCalls.linkMessagingRemindAll({ contactId }) as Promise<{ waLink?: unknown } | null>;

/**
 * The WhatsApp address of one party's reminder: a fresh one asked of the cloud, else the one the
 * overview listed. Only https addresses are given; null when neither is one.
 */
export async function reminderWhatsAppLink(contactId: string, listed: string | null | undefined,
  ask: (contactId: string) => Promise<{ waLink?: unknown } | null> = askReminderLink): Promise<string | null> {
  try {
    const fresh = (await ask(contactId))?.waLink;
    if (isHttps(fresh)) return fresh;
  } catch {
    // The listed address stands in for a failed request.
  }
  return isHttps(listed) ? listed : null;
}
