import { describe, expect, it } from 'vitest';
import { translateWith } from '../../i18n/translate';
import type { Product } from '../../items/product';
import {
  applyItem, blankForm, blankRow, draftFromForm, dueDateFor, formFromInvoice, localCreditCheck, neededSerials, rowProblem, setRow,
  type DraftContext, type InvoiceForm, type Party,
} from './form';
import type { LocalRow } from '../../cloud/localdb';

/** A row of the local store as it is kept. */
const stored = (r: Record<string, unknown> & { id: string }) => ({ serverId: null, _sync: 'synced' as const, _error: null, updatedAt: '2026-05-01T00:00:00.000Z', ...r }) as LocalRow;

const CTX: DraftContext = { inclusiveDefault: false, tradeFieldsAccepted: true, editing: false, isPharmacy: false, loyaltyOn: false, creditBlocked: false, isOwner: false };
const soap = { id: 'p1', name: 'Soap', unit: 'PCS', sellingPricePaise: 4500, defaultGstRateBps: 500 } as Product & { id: string };
const customer: Party = { id: 'local-1', serverId: 'ct_1', displayName: 'Mehta', stateCode: '24' };

function formWith(patch: Partial<InvoiceForm>, rows = [{ ...blankRow(), product: soap }]): InvoiceForm {
  return { ...blankForm('2026-11-28'), customer, rows: [...rows, blankRow()], ...patch };
}

describe('the draft of the form', () => {
  it('sends the filled rows only, under the customer\'s cloud id; percent and rupee boxes each when above 0', () => {
    const d = draftFromForm(formWith({}, [{ ...blankRow(), product: soap, discountPct: '5', discount: '' }, { ...blankRow(), product: soap, discount: '2.50', priceOverride: '0' }]), CTX)!;
    expect(d.contactId).toBe('ct_1');
    expect(d.lines).toEqual([
      { productId: 'p1', quantity: '1', priceIncludesTax: false, discountBps: 500 },
      { productId: 'p1', quantity: '1', priceIncludesTax: false, discountPaise: 250, unitPricePaise: 0 },
    ]);
    expect(draftFromForm({ ...formWith({}), customer: null }, CTX)).toBeNull();
  });

  it('export: open details without a country send place 96 and no supply type; a reopened SEZ bill keeps SEZ', () => {
    const open = { exportType: '', destinationCountryCode: '', shippingBillNumber: '', shippingBillDate: '', portCode: '' };
    const a = draftFromForm(formWith({ exportInfo: open }), CTX)!;
    expect([a.placeOfSupplyStateCode, a.supplyType]).toEqual(['96', undefined]);
    const sez = draftFromForm(formWith({ exportInfo: { ...open, supplyType: 'SEZ', exportType: 'WITH_IGST' } }), CTX)!;
    expect(sez.supplyType).toBe('SEZ');
    const exp = draftFromForm(formWith({ exportInfo: { ...open, exportType: 'WITHOUT_IGST_LUT', destinationCountryCode: 'AE', shippingBillDate: '2026-11-20', portCode: 'inmun1x' } }), CTX)!;
    expect(exp).toMatchObject({ supplyType: 'EXPORT', destinationCountryCode: 'AE', shippingBillDate: '2026-11-20T00:00:00.000Z', portCode: 'INMUN1' });
  });

  it('a cleared price list goes out as null only when a saved bill is edited; TCS above 10 % sends nothing', () => {
    expect(draftFromForm(formWith({}), CTX)!).not.toHaveProperty('priceListId');
    expect(draftFromForm(formWith({}), { ...CTX, editing: true })!.priceListId).toBeNull();
    expect(draftFromForm(formWith({ tcsPct: '12' }), CTX)!).not.toHaveProperty('tcsRateBps');
    expect(draftFromForm(formWith({ tcsPct: '0.1' }), CTX)!.tcsRateBps).toBe(10);
  });

  it('the credit reason goes out only for a blocked bill, from the owner, with "Bill anyway" on and 3 to 240 letters', () => {
    const f = formWith({ creditOverride: true, creditReason: ' Known buyer ' });
    expect(draftFromForm(f, { ...CTX, creditBlocked: true, isOwner: true })!.creditOverrideReason).toBe('Known buyer');
    expect(draftFromForm(f, { ...CTX, creditBlocked: true, isOwner: false })!).not.toHaveProperty('creditOverrideReason');
    expect(draftFromForm({ ...f, creditReason: 'ok' }, { ...CTX, creditBlocked: true, isOwner: true })!).not.toHaveProperty('creditOverrideReason');
  });
});

describe('rows', () => {
  it('an item\'s default flat discount follows the quantity until the clerk types one', () => {
    const item = { ...soap, defaultDiscountPaise: 200 };
    let r = applyItem(blankRow(), item, false);
    expect(r.discount).toBe('2.00');
    r = setRow(r, { quantity: '3' });
    expect(r.discount).toBe('6.00');
    r = setRow(r, { discount: '5.00' });
    r = setRow(r, { quantity: '4' });
    expect(r.discount).toBe('5.00');
  });

  it('quantities have at most 9 digits and 3 decimals; serial items need a whole quantity of serials', () => {
    expect(rowProblem({ ...blankRow(), product: soap, quantity: '1234567890' })).toBe('qty');
    expect(rowProblem({ ...blankRow(), product: soap, quantity: '1.2345' })).toBe('qty');
    expect(rowProblem({ ...blankRow(), product: soap, quantity: '123456789.125' })).toBeNull();
    const phone = { ...soap, tracksSerials: true, unitRates: [{ unit: 'BOX', factor: '2', ratePaise: 1 }] };
    expect(neededSerials({ ...blankRow(), product: phone, quantity: '1.5' })).toBeNull();
    expect(neededSerials({ ...blankRow(), product: phone, quantity: '3', unit: 'BOX' })).toBe(6);
    expect(rowProblem({ ...blankRow(), product: phone, quantity: '2', serials: ['A'] })).toBe('serials');
    expect(rowProblem({ ...blankRow(), service: { id: 's', name: 'Fitting' } })).toBe('price');
  });
});

describe('a saved bill read back', () => {
  const inv = {
    status: 'DRAFT', contactId: 'ct_1', buyerSnapshot: { displayName: 'Mehta', stateCode: '27' }, invoiceDate: '2026-11-28T00:00:00Z',
    supplyType: 'SEZ', exportType: 'WITH_IGST', billDiscountPaise: 2000,
    lines: [
      { productId: 'p1', name: 'Soap', quantity: '2', unitPricePaise: 4500, priceIncludesTax: true, inclusivePricePaise: 4500,
        flatDiscountPaise: 0, discountPaise: 1042, discountBps: null, unit: 'BOX', unitFactor: '1' },
      { productId: 'p2', name: 'Tea', quantity: '3', unitPricePaise: 3050, discountBps: 1000, discountPaise: 519, unit: 'BOX', unitFactor: '10' },
      { isCharge: true, name: 'Freight', unitPricePaise: 5000, gstRateBps: 0 },
      { isCharge: true, name: 'Packing', unitPricePaise: 1000 },
    ],
  };

  it('keeps its own discounts (not the bill discount\'s share), its SEZ supply and its charges\' rates', () => {
    const { form, refused } = formFromInvoice(inv, [], translateWith);
    expect(refused).toBeNull();
    expect(form.rows.map((r) => [r.discount, r.discountPct, r.unit, r.hydrate])).toEqual([['', '', '', 'fields'], ['', '10', 'BOX', 'fields']]);
    expect(form.exportInfo?.supplyType).toBe('SEZ');
    expect(draftFromForm(form, CTX)!.supplyType).toBe('SEZ');
    expect(form.charges.map((c) => c.rateBps)).toEqual([0, 1800]);
    expect([form.invoiceDate, form.billDisc, form.billDiscMode]).toEqual(['2026-11-28', '20.00', '₹']);
  });

  it('refuses a bill that is neither a draft nor an editable issued bill', () => {
    expect(formFromInvoice({ ...inv, status: 'CANCELLED' }, [], translateWith).refused).toMatch(/^This invoice is CANCELLED\./);
    expect(formFromInvoice({ ...inv, status: 'ISSUED', editLock: { editable: false, reason: null } }, [], translateWith).refused).toMatch(/credit \/ debit note/);
    expect(formFromInvoice({ ...inv, status: 'ISSUED', invoiceNumber: 'INV/1', editLock: { editable: true } }, [], translateWith).correctionNo).toBe('INV/1');
  });
});

describe('dates and credit', () => {
  it('due date: the bill date plus the terms, or a later harvest day', () => {
    expect(dueDateFor('2026-11-28', { id: 'c', paymentTermsDays: 30 })).toBe('2026-12-28');
    expect(dueDateFor('2026-11-28', { id: 'c' })).toBe('2026-11-28');
    expect(dueDateFor('2026-11-28', { id: 'c', paymentTermsDays: 30, tradeFields: { harvestOn: '2027-02-10' } })).toBe('2027-02-10');
    expect(dueDateFor('2026-11-28', { id: 'c', tradeFields: { harvestOn: '2027-02-30' } })).toBe('2026-11-28');
  });

  it('offline credit: Rs 8,000 due and a Rs 3,000 bill pass a Rs 10,000 limit; waiting payments and other parties do not count', () => {
    const bills = [
      { id: 'b1', contactId: 'c1', status: 'ISSUED', balanceDuePaise: 800_000, dueDate: '2026-01-01' },
      { id: 'b2', contactId: 'c1', status: 'ISSUED', balanceDuePaise: 50_000 },
      { id: 'b3', contactId: 'other', status: 'ISSUED', balanceDuePaise: 999_999 },
      { id: 'b4', contactId: 'c1', status: 'DRAFT', _sync: 'synced', serverId: 's4', totalPaise: 70_000 },
    ].map(stored);
    const c = localCreditCheck(bills, ['c1'], 1_000_000, 300_000, Date.parse('2026-06-01'), [stored({ id: 'pay1', _sync: 'pending', invoiceLocalId: 'b2' })]);
    expect(c).toEqual({ creditLimitPaise: 1_000_000, outstandingPaise: 800_000, afterBillPaise: 1_100_000, exceedsLimit: true, overdueCount: 1 });
  });

  it('offline credit from the rows as kept: the payments still waiting here come off the bills they pay', () => {
    // A cloud bill of Rs 8,000 due and a bill made here (naming the party by its local id) of Rs 1,500.
    const bills = [
      stored({ id: 'l1', serverId: 's1', contactId: 'ct_1', status: 'ISSUED', balanceDuePaise: 800_000 }),
      stored({ id: 'l2', contactLocalId: 'local-1', status: 'DRAFT', _sync: 'pending', totalPaise: 150_000 }),
    ];
    const ids = ['local-1', 'ct_1'];
    const at = Date.parse('2026-06-01');
    expect(localCreditCheck(bills, ids, 1_000_000, 100_000, at).outstandingPaise).toBe(950_000);
    const payments = [
      // Rs 5,000 taken against the cloud bill, known here by its server id only.
      stored({ id: 'p1', _sync: 'pending', invoiceLocalId: 's1', invoiceServerId: 's1', source: 'UPI', receivedPaise: 500_000 }),
      // The bill made here settled in full.
      stored({ id: 'p2', _sync: 'pending', invoiceLocalId: 'l2', invoiceServerId: null, source: 'CASH' }),
      // Already sent, or refused: the bill rows carry those.
      stored({ id: 'p3', _sync: 'synced', invoiceLocalId: 'l1', receivedPaise: 300_000 }),
      stored({ id: 'p4', _sync: 'error', invoiceLocalId: 'l1', receivedPaise: 300_000 }),
    ];
    expect(localCreditCheck(bills, ids, 1_000_000, 100_000, at, payments))
      .toEqual({ creditLimitPaise: 1_000_000, outstandingPaise: 300_000, afterBillPaise: 400_000, exceedsLimit: false, overdueCount: 0 });
  });
});
