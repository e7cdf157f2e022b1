import { describe, expect, it, vi } from 'vitest';
import { channelsOn, ownWhatsAppBody, reminderPath, reminderWhatsAppLink } from './messaging';

describe('the shop\'s own wording', () => {
  const own = { kind: 'invoice', channel: 'whatsapp', isDefault: false, body: 'Ours {party}' };
  it.each([
    ['the shop\'s WhatsApp wording of the kind', { items: [own] }, 'Ours {party}'],
    ['bare list, channel in any case', [{ ...own, channel: 'WhatsApp' }], 'Ours {party}'],
    ['only the built-in wording', { items: [{ ...own, isDefault: true }] }, null],
    ['the shop\'s wording on another channel', { items: [{ ...own, channel: 'sms' }] }, null],
    ['the shop\'s wording of another kind', { items: [{ ...own, kind: 'receipt' }] }, null],
    ['an empty body', { items: [{ ...own, body: '  ' }] }, null],
    ['no reply', null, null],
    ['a reply without a list', { items: 'none' }, null],
  ])('%s', (_what, reply, body) => {
    expect(ownWhatsAppBody(reply, 'invoice')).toBe(body);
  });
});

describe('which way a reminder goes', () => {
  it.each([
    [{ whatsapp: false, sms: false, email: false }, { by: 'own-whatsapp' }],
    [{}, { by: 'own-whatsapp' }],
    [null, { by: 'own-whatsapp' }],
    [{ whatsapp: 'yes', sms: 1 }, { by: 'own-whatsapp' }],
    [{ email: true, telegram: true, sms: false }, { by: 'cloud', channels: ['email'] }],
    [{ email: true, sms: true, whatsapp: true }, { by: 'cloud', channels: ['whatsapp', 'sms', 'email'] }],
  ])('flags %j', (flags, path) => {
    expect(reminderPath(flags as Record<string, unknown> | null)).toEqual(path);
  });

  it('sends by no channel the cloud did not flag true', () => {
    expect(channelsOn({ whatsapp: false, sms: true })).toEqual(['sms']);
  });
});

describe('the WhatsApp address of one party\'s reminder', () => {
  const listed = 'https://wa.me/919812345670?text=old';
  it.each([
    ['a fresh address', async () => ({ waLink: 'https://wa.me/919812345670?text=new' }), 'https://wa.me/919812345670?text=new'],
    ['the request fails', async () => { throw new Error('offline'); }, listed],
    ['the answer has no address', async () => ({}), listed],
    ['the answer is not an https address', async () => ({ waLink: 'javascript:alert(1)' }), listed],
  ])('%s', async (_what, ask, link) => {
    const spy = vi.fn(ask);
    expect(await reminderWhatsAppLink('c1', listed, spy)).toBe(link);
    expect(spy).toHaveBeenCalledWith('c1');
  });

  it('gives nothing when neither address is https', async () => {
    expect(await reminderWhatsAppLink('c1', 'sms:123', async () => { throw new Error('down'); })).toBeNull();
  });
});
