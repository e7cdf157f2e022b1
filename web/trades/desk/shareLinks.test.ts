import { describe, expect, it } from 'vitest';
import { mailtoLink, messageWithLink, smsLink, whatsAppLink, whatsAppNumber } from './shareLinks';

describe('share addresses', () => {
  it.each([
    ['09876543210', '919876543210'], ['98765 43210', '919876543210'], ['+91 98765-43210', '919876543210'],
    ['447911123456', '447911123456'], ['987654321', null], ['1234567890123456', null], [null, null],
  ])('whatsAppNumber(%j) = %j', (phone, want) => expect(whatsAppNumber(phone)).toBe(want));

  it('builds WhatsApp and SMS addresses, an unusable phone giving an empty chat or no SMS', () => {
    expect(whatsAppLink('9876543210', 'Bill 5 & more')).toBe('https://wa.me/919876543210?text=Bill%205%20%26%20more');
    expect(whatsAppLink('98765', 'Hi')).toBe('https://wa.me/?text=Hi');
    expect(smsLink('09876543210', 'Hi\nPDF: x')).toBe('sms:+919876543210?body=Hi%0APDF%3A%20x');
    expect(smsLink('98765', 'Hi')).toBeNull();
  });

  it.each([
    ['ram@shop.in', 'ram@shop.in'], [' ram@shop.in ', 'ram@shop.in'], ['ram,s@shop.in', ''], ['ram@shop', ''], ['', ''],
  ])('mail to %j goes to %j', (email, to) => expect(mailtoLink(email, 'Slip 4', 'Hello there')).toBe(`mailto:${to}?subject=Slip%204&body=Hello%20there`));

  it('adds only an https link to the message', () => {
    expect(messageWithLink('Your patti', ' HTTPS://x.in/p/1 ', 'PDF')).toBe('Your patti\nPDF: HTTPS://x.in/p/1');
    expect(messageWithLink('Your patti', 'http://x.in/p/1', 'PDF')).toBe('Your patti');
    expect(messageWithLink('Your patti', null, 'Track')).toBe('Your patti');
  });
});
