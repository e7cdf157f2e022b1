import { describe, expect, it } from 'vitest';
import { bookingBody, canTick, moveBody, quoteAsk, statusWord, type BookingForm, type Quote } from './courierRules';

const form = (more: Partial<BookingForm> = {}): BookingForm => ({
  customer: null, walkIn: 'Ravi Traders', senderPhone: '', name: 'Anil Shah', phone: '', pincode: '', address: '',
  zone: 'Mumbai', weight: '1.2', pieces: '1', contents: '', partnerAwb: '', cod: '', freight: '', ...more,
});
const priced: Quote = { freightPaise: 15000, codFeePaise: 0, problem: null };
const unpriced: Quote = { freightPaise: null, codFeePaise: 0, problem: 'The rate chart is empty.' };

describe('booking a parcel', () => {
  it('sends what was typed, trimmed, and only the optional texts that were typed', () => {
    expect(bookingBody(form(), priced)).toEqual({ consignorName: 'Ravi Traders', consigneeName: 'Anil Shah', zone: 'Mumbai', weightGrams: 1200, pieces: 1 });
    const all = bookingBody(form({
      customer: { id: 'ct_mehta', name: 'Mehta Caterers' }, walkIn: 'ignored', senderPhone: ' 98250 11111 ', phone: '98200 22222', pincode: '400001',
      address: ' Fort ', zone: ' Mumbai ', weight: '1000', pieces: '3', contents: ' Sweets ', partnerAwb: 'DL123', cod: '1,500',
    }), { ...priced, codFeePaise: 3000 });
    expect(all).toEqual({
      consignorName: 'Mehta Caterers', consignorContactId: 'ct_mehta', consignorPhone: '98250 11111', consigneeName: 'Anil Shah', consigneePhone: '98200 22222',
      consigneeAddress: 'Fort', consigneePincode: '400001', zone: 'Mumbai', weightGrams: 1_000_000, pieces: 3, contents: 'Sweets', partnerAwb: 'DL123', codPaise: 150000,
    });
  });

  it.each([
    ['a weight of 0', { weight: '0' }],
    ['a weight of 1000.001 kg', { weight: '1000.001' }],
    ['a pincode starting with 0', { pincode: '012345' }],
    ['a five-digit pincode', { pincode: '40000' }],
    ['no sender', { walkIn: '  ' }],
    ['no receiver', { name: ' ' }],
    ['no zone', { zone: '' }],
    ['a COD amount that does not read', { cod: '15.555' }],
  ])('is held for %s', (_what, more) => {
    expect(bookingBody(form(more), priced)).toBeNull();
  });

  it('takes 1 piece for an empty or 0 count, and waits for the quote', () => {
    expect(bookingBody(form({ pieces: '' }), priced)?.pieces).toBe(1);
    expect(bookingBody(form({ pieces: '0' }), priced)?.pieces).toBe(1);
    expect(bookingBody(form(), null)).toBeNull();
  });

  it('needs a typed freight only when the chart cannot price the parcel, and sends it only then', () => {
    expect(bookingBody(form({ zone: 'Anywhere' }), unpriced)).toBeNull();
    expect(bookingBody(form({ zone: 'Anywhere', freight: '125' }), unpriced)).toMatchObject({ zone: 'Anywhere', freightPaise: 12500 });
    expect(bookingBody(form({ freight: '125' }), priced)).not.toHaveProperty('freightPaise');
  });

  it('asks the quote only with a zone, a weight and a COD amount that read', () => {
    expect(quoteAsk('Local', '0.5', '')).toEqual({ zone: 'Local', weightGrams: 500, codPaise: 0 });
    expect(quoteAsk('Local', '0.5', '1,500.50')).toEqual({ zone: 'Local', weightGrams: 500, codPaise: 150050 });
    expect(quoteAsk(' ', '0.5', '')).toBeNull();
    expect(quoteAsk('Local', '', '')).toBeNull();
    expect(quoteAsk('Local', '0.5', 'abc')).toBeNull();
  });
});

describe('parcels on the list and their moves', () => {
  it.each([
    [{ invoiceId: null, status: 'BOOKED', consignorContactId: 'ct_mehta' }, true],
    [{ invoiceId: null, status: 'DELIVERED', consignorContactId: 'ct_mehta' }, true],
    [{ invoiceId: null, status: 'BOOKED', consignorContactId: null }, false],
    [{ invoiceId: 'inv1', status: 'DELIVERED', consignorContactId: 'ct_mehta' }, false],
    [{ invoiceId: null, status: 'CANCELLED', consignorContactId: 'ct_mehta' }, false],
  ])('%o may be ticked: %s', (row, want) => expect(canTick(row)).toBe(want));

  it('sends the receiver only when typed, and the trimmed reason for a return or cancel', () => {
    expect(moveBody('IN_TRANSIT', 'x', 'y')).toEqual({ status: 'IN_TRANSIT' });
    expect(moveBody('DELIVERED', '  ', 'y')).toEqual({ status: 'DELIVERED' });
    expect(moveBody('DELIVERED', ' Anil ', '')).toEqual({ status: 'DELIVERED', receiverName: 'Anil' });
    expect(moveBody('RETURNED', '', ' Door locked ')).toEqual({ status: 'RETURNED', reason: 'Door locked' });
    expect(moveBody('CANCELLED', 'x', 'Sender asked')).toEqual({ status: 'CANCELLED', reason: 'Sender asked' });
  });

  it('reads any status it does not know as cancelled', () => {
    expect(['BOOKED', 'IN_TRANSIT', 'DELIVERED', 'RETURNED', 'CANCELLED', 'LOST'].map(statusWord))
      .toEqual(['Booked', 'In transit', 'Delivered', 'Returned', 'Cancelled', 'Cancelled']);
  });
});
