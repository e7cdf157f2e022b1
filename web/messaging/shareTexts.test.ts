import { beforeEach, describe, expect, it } from 'vitest';
import { resetSessionForTests, setSession } from '../cloud/session';
import { tokenWith } from '../cloud/fakeCloud.testkit';
import {
  deliveryReasonText, fillMessageTemplate, itemsSummary, payModeLabel, poweredByLine, shareMessage, smsText, whatsAppLink,
  whatsAppNumber, whatsappText, withPoweredBy, type ShareFacts, type ShareLine,
} from './shareTexts';
import { customShareMessage, shareFacts, type ShareReads } from './shareFacts';

const line = (name: string, quantity: string | number | null = '1', unit: string | null = null, isCharge = false): ShareLine =>
  ({ name, quantity, unit, isCharge });

function facts(over: Partial<ShareFacts> = {}): ShareFacts {
  return {
    title: 'Invoice', number: 'INV-7', amount: '₹1,250.00', due: null, lines: [line('Rice', '2.500', 'kg'), line('Dal', '3.000', 'kg')],
    payLink: null, viewLink: null, shop: 'Asha Stores', words: { pay: 'Pay', due: 'due', more: 'more', view: 'View' },
    powered: poweredByLine(), ...over,
  };
}

describe('words', () => {
  it.each([['CASH', 'Cash'], ['BANK', 'Bank transfer'], ['CHEQUE', 'Cheque'], ['WALLET', 'WALLET'], [null, '']])(
    'pay mode %j reads %j', (code, want) => expect(payModeLabel(code)).toBe(want));

  it.each([
    ['opted_out:2026-12-01', 'Customer asked not to get messages'],
    ['consent_not_granted', 'Customer has not agreed to reminders'],
    ['not_confirmed_not_resent', 'Not confirmed by the provider — not sent again, check the chat before you resend'],
    ['carrier_down: 503', 'carrier_down: 503'],
    ['', null], [null, null],
  ])('reason %j reads %j', (reason, want) => expect(deliveryReasonText(reason)).toBe(want));

  it('adds the footer once', () => {
    expect(withPoweredBy('Bill 5')).toBe('Bill 5\nPowered by Quorvel · Morvanta');
    expect(withPoweredBy('Bill 5', ' - ')).toBe('Bill 5\nPowered by Quorvel - Morvanta');
    expect(withPoweredBy('Bill 5\nPowered by Quorvel · Morvanta')).toBe('Bill 5\nPowered by Quorvel · Morvanta');
  });
});

describe('WhatsApp numbers', () => {
  it.each([
    ['09876543210', '919876543210'], ['+91 98765 43210', '919876543210'], ['98765-43210', '919876543210'],
    ['447911123456', '447911123456'], ['98765', null], ['1234567890123456', null], ['', null],
  ])('%j gives %j', (phone, want) => expect(whatsAppNumber(phone)).toBe(want));

  it('a bad number gives an address without a number, never a wrong one', () => {
    expect(whatsAppLink('09876543210', 'Bill 5 & more')).toBe('https://wa.me/919876543210?text=Bill%205%20%26%20more');
    expect(whatsAppLink('98765', 'Hi')).toBe('https://wa.me/?text=Hi');
  });
});

describe('items summary', () => {
  it('counts only named item lines, drops trailing zeros, and tells how many are left', () => {
    const lines = [line('Rice', '2.500', 'kg'), line('Freight', '1', null, true), line('Dal', '3.000', 'kg'), line('Oil', '1.'),
      line('  '), line('Soap', 4, 'pcs'), line('Tea', '0.250', 'kg')];
    expect(itemsSummary(lines, 2, 'more')).toBe('Rice 2.5 kg, Dal 3 kg +3 more');
    expect(itemsSummary(lines, 10, 'more')).toBe('Rice 2.5 kg, Dal 3 kg, Oil 1, Soap 4 pcs, Tea 0.25 kg');
    expect(itemsSummary([line('Pen', null, ' ')], 3, 'more')).toBe('Pen');
  });
});

describe('SMS text', () => {
  it('fits in one message with the shop, two items, the web pay link and the footer', () => {
    const text = smsText(facts({ payLink: 'https://pay.example/p/1', due: '₹250.00' }));
    expect(text).toBe('Asha Stores: Invoice INV-7, Rs 1,250.00 (Rs 250.00 due)\nRice 2.5 kg, Dal 3 kg\nPay: https://pay.example/p/1\nPowered by Quorvel - Morvanta');
  });

  it('a UPI pay link gives way to a view link; alone it is the pay line', () => {
    const upi = 'upi://pay?pa=asha@bank&am=1250';
    expect(smsText(facts({ payLink: upi, viewLink: 'https://v.example/s/1' }))).toContain('\nView: https://v.example/s/1');
    expect(smsText(facts({ payLink: upi }))).toContain(`\nPay: ${upi}`);
    expect(smsText(facts())).not.toMatch(/Pay:|View:/);
  });

  it('drops the second item, then the items, then the shop, and sends the last form when nothing fits', () => {
    const long = (n: number) => 'x'.repeat(n);
    const view = `View: https://v.example/${long(50)}`;
    const base = facts({ shop: 'Asha Stores', viewLink: `https://v.example/${long(50)}`, lines: [line(long(30)), line(long(30))] });
    expect(smsText(base)).toBe(`Asha Stores: Invoice INV-7, Rs 1,250.00\n${long(30)} 1 +1 more\n${view}`);
    expect(smsText({ ...base, lines: [line(long(80)), line(long(30))] }))
      .toBe(`Asha Stores: Invoice INV-7, Rs 1,250.00\n${view}\nPowered by Quorvel - Morvanta`);
    const none = smsText({ ...base, shop: long(40), viewLink: `https://v.example/${long(140)}` });
    expect(none).toBe(`Invoice INV-7, Rs 1,250.00\nView: https://v.example/${long(140)}`);
    expect(none.length).toBeGreaterThan(160);
  });
});

describe('WhatsApp text', () => {
  it('headline and link, three items, a web pay link and the footer', () => {
    const f = facts({ payLink: 'https://pay.example/p/1', lines: [line('A'), line('B'), line('C'), line('D')] });
    expect(whatsappText(f, '', 'https://s.example/1')).toBe([
      'Invoice INV-7 · ₹1,250.00', 'https://s.example/1', 'A 1, B 1, C 1 +1 more', 'Pay: https://pay.example/p/1', 'Powered by Quorvel · Morvanta',
    ].join('\n'));
  });

  it('leaves out a UPI pay line beside a link, a pay link the message holds, and a second footer', () => {
    const upi = facts({ payLink: 'upi://pay?pa=a@b', lines: [] });
    expect(whatsappText(upi, 'Hello', 'https://s.example/1')).toBe('Hello\nPowered by Quorvel · Morvanta');
    expect(whatsappText(upi, 'Hello', null)).toBe('Hello\nPay: upi://pay?pa=a@b\nPowered by Quorvel · Morvanta');
    const web = facts({ payLink: 'https://p/1', lines: [] });
    expect(whatsappText(web, 'Pay at https://p/1\nPowered by Quorvel · Morvanta', null)).toBe('Pay at https://p/1\nPowered by Quorvel · Morvanta');
  });
});

describe('messages', () => {
  it('fills only message words, cleaned and cut, and drops a label whose link is empty', () => {
    expect(fillMessageTemplate('Hi {party}, {secret} {link} View / download: {link} Pay: {pay_link} end', { party: ' Ram\n\tLal ', link: '' }))
      .toBe('Hi Ram Lal, {secret} - end');
    expect(fillMessageTemplate('{party}', { party: 'x'.repeat(400) })).toHaveLength(300);
    expect(fillMessageTemplate('{shop}{shop}{shop}{shop}', { shop: 'y'.repeat(300) })).toHaveLength(1000);
  });

  it('a shop message for a walk-in without a link keeps an unknown word and shows "-" for the link', () => {
    expect(shareMessage('invoice', { party: 'Walk-in Customer', link: '' }, 'Hello {party}, {unknown} {link}')).toBe('Hello, {unknown} -');
  });

  it.each([['walk in'], ['WALKIN'], ['walk-in customer'], [''], [null]])('the default bill message for %j greets without a name', (party) => {
    const m = shareMessage('invoice', { party, number: 'INV-7', amount: '1,250.00', shop: 'Asha Stores', link: 'https://s/1' });
    expect(m).toBe('Namaste, here is your bill INV-7 for ₹1,250.00 from Asha Stores. View / download: https://s/1 Thank you!');
  });

  it('a link the message does not carry goes on a new line', () => {
    expect(shareMessage('receipt', { party: 'Ram', amount: '50.00', shop: 'S', link: 'https://s/2' }, 'Thanks {party}'))
      .toBe('Thanks Ram\nhttps://s/2');
  });
});

describe('facts from the cloud', () => {
  beforeEach(() => {
    resetSessionForTests();
    setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
  });
  const reads = (over: Partial<ShareReads> = {}): ShareReads => ({
    preview: async () => ({
      document: { balanceDuePaise: 50_000, lines: [{ sourceName: 'Rice', quantity: '2.000', unit: 'kg', isCharge: false }, { sourceName: 'Freight', isCharge: true }] },
      slip: { upiUri: 'upi://pay?pa=a@b' },
    }) as never,
    businesses: async () => [{ id: 'other', tradeName: 'Other' }, { id: 'b1', tradeName: '  ', legalName: ' Asha Pvt Ltd ' }],
    templates: async () => ({ items: [
      { kind: 'invoice', channel: 'whatsapp', isDefault: true, body: 'Default {party}' },
      { kind: 'invoice', channel: 'sms', body: 'SMS {party}' },
      { kind: 'invoice', channel: 'WhatsApp', body: 'Ours {party} {amount} {shop}' },
    ] }),
    ...over,
  });

  it('reads the lines, the UPI link, the balance due and the shop', async () => {
    const f = await shareFacts('INVOICE', 'i1', 'INV-7', 125_000, reads());
    expect(f).toMatchObject({ title: 'Invoice', amount: '₹1,250.00', due: '₹500.00', payLink: 'upi://pay?pa=a@b', shop: 'Asha Pvt Ltd' });
    expect(f.lines.map((l) => [l.name, l.isCharge])).toEqual([['Rice', false], ['Freight', true]]);
  });

  it('a failed preview and shop read leave their parts out; a zero total has no amount', async () => {
    const fail = async () => { throw new Error('down'); };
    const f = await shareFacts('CREDIT_NOTE', 'c1', 'CN/1', 0, reads({ preview: fail, businesses: fail }));
    expect(f).toMatchObject({ title: 'Credit note', amount: null, due: null, lines: [], payLink: null, shop: null });
  });

  it('takes the shop\'s own WhatsApp wording, not the default one; none for a type without a message', async () => {
    expect(await customShareMessage('INVOICE', { party: 'Ram', number: 'INV-7', totalPaise: 125_000, link: 'https://s/1' }, reads()))
      .toBe('Ours Ram 1,250.00 Asha Pvt Ltd\nhttps://s/1');
    const none = reads({ templates: async () => { throw new Error('down'); }, businesses: async () => [] });
    expect(await customShareMessage('ESTIMATE', { party: '', number: 'Q-1', totalPaise: null, link: '' }, none))
      .toBe('Namaste, here is your quotation Q-1 for ₹- from our shop. Thank you!');
    expect(await customShareMessage('DELIVERY_CHALLAN', { number: 'DC-1' }, reads())).toBeNull();
  });
});
