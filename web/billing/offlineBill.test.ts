import { beforeEach, describe, expect, it } from 'vitest';
import { all, createLocal, get, putRows, type LocalRow } from '../cloud/localdb';
import { setMeta } from '../cloud/localdb';
import { LINE, freshShop } from '../cloud/sync/sync.testkit';
import { billProblem, billsPartPaidOffline, billsSettledOffline, createLocalInvoice, dropLocalPayment, erroredPaymentsFor, invoicePill, offlineNumberText, offlinePill, priceLocalBill, queueFullPayment, queuePayment, type LocalBillInputLine } from './offlineBill';

const line = (fields: Partial<LocalBillInputLine> = {}): LocalBillInputLine => ({
  productLocalId: 'p1', name: 'Rice 5 kg', quantity: '2', unitPricePaise: 30_000, gstRateBps: 500, priceIncludesTax: false,
  hsnCode: '1006', ...fields,
});

async function customer(fields: Record<string, unknown>): Promise<string> {
  return (await createLocal('contacts', { displayName: 'Walk-in customer', type: 'CUSTOMER', ...fields })).id;
}

beforeEach(async () => {
  await freshShop();
  await setMeta('offlineLine', LINE);
});

describe('createLocalInvoice', () => {
  it('prices, numbers and stores the bill as an estimate', async () => {
    const c = await customer({});
    const bill = await createLocalInvoice({ contactLocalId: c, lines: [line()], placeOfSupply: '24', numbered: true, roundOn: true });
    expect(bill).toMatchObject({
      contactLocalId: c, subtotalPaise: 60_000, taxPaise: 3_000, totalPaise: 63_000, isEstimate: true,
      invoiceNumber: 'INVD1/0001', offline: { series: 'INVD1', sequence: 1, number: 'INVD1/0001' },
      placeOfSupplyStateCode: '24', godownId: null, status: 'DRAFT', _sync: 'pending', serverId: null,
    });
    expect(bill.lines[0]).toMatchObject({ productLocalId: 'p1', subtotalPaise: 60_000, taxPaise: 3_000, flatDiscountPaise: 0, hsnCode: '1006' });
    expect(bill).not.toHaveProperty('landPaise');
    expect(await get('invoices', bill.id)).toEqual(bill);
  });

  it.each([
    ['no GSTIN, no address', {}, null],
    ['only a city', { billingAddress: { city: 'Anand' } }, 'INVD1/0001'],
    ['a GSTIN', { gstin: '24ABCPM4821E1Z4' }, 'INVD1/0001'],
  ])('a Rs 60,000 bill to a customer with %s', async (_what, fields, number) => {
    const c = await customer(fields);
    const bill = await createLocalInvoice({
      contactLocalId: c, lines: [line({ quantity: '1', unitPricePaise: 6_000_000, gstRateBps: 0 })], placeOfSupply: '24', numbered: true,
    });
    expect(bill.invoiceNumber).toBe(number);
  });

  it('just under Rs 50,000 to a walk-in still takes a number', async () => {
    const c = await customer({});
    const bill = await createLocalInvoice({
      contactLocalId: c, lines: [line({ quantity: '1', unitPricePaise: 4_999_999, gstRateBps: 0 })], placeOfSupply: '24', numbered: true, roundOn: false,
    });
    expect(bill.invoiceNumber).toBe('INVD1/0001');
  });

  it('copies only the named extras; id, bookkeeping, totals, number and status are its own', async () => {
    const c = await customer({});
    const bill = await createLocalInvoice({
      contactLocalId: c, lines: [line()], placeOfSupply: '24', numbered: true, roundOn: false,
      extras: {
        storeId: 's1', counterStaffId: 'st1', patientName: 'A. Shah',
        ...({ id: 'evil', status: 'ISSUED', totalPaise: 1, offline: null, invoiceNumber: 'X', _sync: 'synced', serverId: 'srv', junk: 1 } as object),
      },
    });
    expect(bill).toMatchObject({ storeId: 's1', counterStaffId: 'st1', patientName: 'A. Shah', status: 'DRAFT', totalPaise: 63_000,
      invoiceNumber: 'INVD1/0001', _sync: 'pending', serverId: null });
    expect(bill.id).not.toBe('evil');
    expect(bill).not.toHaveProperty('junk');
  });

  it('bill discount, offers and charges steer the price', async () => {
    const priced = priceLocalBill([line()], false, {
      billDiscountPaise: 5_000, offersPaise: 5_000, charges: [{ name: 'Packing', amountPaise: 1_000, gstRateBps: 1800, sacCode: '9985' }],
    });
    // 600 - 100 discount = 500 taxable at 5 % → 25; packing 10 + 1.80.
    expect(priced).toMatchObject({ subtotalPaise: 51_000, taxPaise: 2_680, totalPaise: 53_680 });
    expect(priced.lines[0].billDiscountPaise).toBe(10_000);
  });

  it.each([
    [[], '24', 'A bill needs at least one item'],
    [[line({ hsnCode: ' ' }), line({ name: 'Dal', hsnCode: '' })], '24', 'These items have no HSN code: Rice 5 kg, Dal. Add it on the item, then save the bill.'],
    [[line()], '', 'Choose a Place of Supply — this customer has no state on record, and GST cannot be split into CGST/SGST or IGST without one.'],
  ])('refuses %#', async (lines, pos, message) => {
    await expect(createLocalInvoice({ contactLocalId: 'c', lines, placeOfSupply: pos, numbered: true })).rejects.toThrow(message);
    expect(await all('invoices')).toHaveLength(0);
  });

  it('a charge without SAC code is a problem; a bad quantity is refused with its name', () => {
    expect(billProblem([line()], '24', [{ name: 'Freight', amountPaise: 100, gstRateBps: 0 }]))
      .toEqual({ message: 'These charges have no SAC code: {0}. Pick the charge again from the list, then save the bill.', values: ['Freight'] });
    expect(() => priceLocalBill([line({ quantity: '1.2345' })], false)).toThrow('Invalid quantity for "Rice 5 kg"');
  });

  it('a number format that breaks the GST rules refuses the bill before anything is written', async () => {
    await setMeta('offlineLine', { ...LINE, numberFormat: '{SERIES}/{FY}/{N:6}' });
    const c = await customer({ gstin: '24ABCPM4821E1Z4' });
    await expect(createLocalInvoice({ contactLocalId: c, lines: [line()], placeOfSupply: '24', numbered: true }))
      .rejects.toThrow("This computer's next offline bill number would be INVD1/2026-27/000001, which GST does not allow");
    expect(await all('invoices')).toHaveLength(0);
  });

  it('without a line the bill is kept with no number; a lost online create is remembered', async () => {
    await setMeta('offlineLine', null);
    const c = await customer({});
    const bill = await createLocalInvoice({
      contactLocalId: c, lines: [line()], placeOfSupply: '24', numbered: true,
      createAttempt: { key: 'k-1', body: { contactId: 'srv-c', lines: [] } },
    });
    expect(bill).toMatchObject({ invoiceNumber: null, offline: null, _createKey: 'k-1', _createBody: { contactId: 'srv-c', lines: [] } });
  });
});

describe('queued payments', () => {
  it('full and part payments, and the sets lists read', async () => {
    const full = await queueFullPayment('b1', null, 'UPI', 'shift-9');
    expect(full).toMatchObject({ invoiceLocalId: 'b1', source: 'UPI', counterSessionId: 'shift-9', _sync: 'pending' });
    expect(full).not.toHaveProperty('receivedPaise');
    const part = await queuePayment({ invoiceLocalId: 'b2', receivedPaise: 4_000, reference: '  ', source: '' });
    expect(part).toMatchObject({ source: 'CASH', reference: null, receivedPaise: 4_000 });
    await expect(queuePayment({ invoiceLocalId: 'b2', receivedPaise: 0 })).rejects.toThrow('Enter the amount received.');
    await expect(queuePayment({ invoiceLocalId: 'b2', receivedPaise: 1.5 })).rejects.toThrow('Enter the amount received.');

    const invoices = [{ id: 'b1', serverId: 'in_1' }] as LocalRow[];
    const payments = await all('payments');
    expect(billsSettledOffline(payments, invoices)).toEqual(new Set(['b1', 'in_1']));
    expect(billsPartPaidOffline(payments, invoices)).toEqual(new Set(['b2']));
    expect(billsSettledOffline(undefined, invoices)).toBeUndefined();
    // A queued full payment shows the bill as paid before the sync runs.
    expect(invoicePill({ id: 'b1', status: 'ISSUED', totalPaise: 100, _sync: 'synced' } as unknown as LocalRow,
      { queued: billsSettledOffline(payments, invoices) })?.label).toBe('Paid');

    await putRows('payments', [{ ...part, _sync: 'error', _error: 'no' }]);
    const errored = erroredPaymentsFor(await all('payments'), invoices, ['b2']);
    expect(errored.map((p) => p.id)).toEqual([part.id]);
    await dropLocalPayment(errored[0]);
    expect((await all('payments')).map((p) => p.id)).toEqual([full.id]);
  });
});

describe('labels', () => {
  const b = (fields: Record<string, unknown>) => ({ id: 'b', serverId: null, _sync: 'pending', _error: null, updatedAt: '', ...fields }) as LocalRow;
  it('offline number text and pill', () => {
    expect(offlineNumberText(b({ offline: { number: 'D1/7' } }))).toBe('D1/7');
    expect(offlineNumberText(b({ _sync: 'error' }))).toBe('—');
    expect(offlineNumberText(b({}))).toBe('Saving…');
    expect(offlinePill(b({ offline: { number: 'D1/7' } }))).toEqual({ label: 'Offline · waiting to sync', tone: 'warning' });
    expect(offlinePill(b({ offline: { number: 'D1/7' }, _sync: 'error' }))).toEqual({ label: 'Needs attention', tone: 'danger' });
    expect(offlinePill(b({ offline: { number: 'D1/7' }, _sync: 'synced' }))).toBeNull();
  });

  it.each([
    [{ _sync: 'error' }, 'Needs review', 'danger', undefined],
    [{ _sync: 'synced', status: 'ISSUED', totalPaise: 1000, balanceDuePaise: 0 }, 'Paid', 'success', '₹0.00'],
    [{ _sync: 'synced', status: 'ISSUED', totalPaise: 1000, balanceDuePaise: 400 }, 'Part paid', 'warning', '₹6.00 of ₹10.00'],
    [{ _sync: 'synced', status: 'ISSUED', totalPaise: 1000, balanceDuePaise: 1000, dueDate: '2026-01-01T00:00:00Z' }, 'Overdue', 'danger', '₹10.00'],
    [{ _sync: 'synced', status: 'ISSUED', totalPaise: 1000, balanceDuePaise: 1000 }, 'Unpaid', 'neutral', '₹10.00'],
    [{ _sync: 'pending', status: 'ISSUED', totalPaise: 1000 }, 'Draft', 'neutral', undefined],
    // A credit note takes its share off what is due; it is not money received.
    [{ _sync: 'synced', status: 'ISSUED', totalPaise: 123_600, creditedPaise: 10_529, amountPaidPaise: 0, balanceDuePaise: 113_071 }, 'Credited', 'neutral', '₹1,130.71'],
    [{ _sync: 'synced', status: 'ISSUED', totalPaise: 123_600, creditedPaise: 10_529, amountPaidPaise: 50_000, balanceDuePaise: 63_071 }, 'Part paid', 'warning', '₹500.00 of ₹1,236.00'],
    [{ _sync: 'synced', status: 'ISSUED', totalPaise: 123_600, creditedPaise: 10_529, balanceDuePaise: 63_071 }, 'Part paid', 'warning', '₹500.00 of ₹1,236.00'],
    [{ _sync: 'synced', status: 'ISSUED', totalPaise: 123_600, creditedPaise: 123_600, amountPaidPaise: 0, balanceDuePaise: 0 }, 'Credited', 'success', '₹0.00'],
  ])('invoice pill %#', (fields, label, tone, amount) => {
    const pill = invoicePill(b(fields), { queued: new Set(), today: '2026-06-01', amount: true });
    expect(pill).toMatchObject({ label, tone });
    expect(pill?.amount).toBe(amount);
  });
});
