import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { all, get, putRows, setMeta } from '../../../cloud/localdb';
import { pushPayments } from '../../../cloud/sync/pushPayments';
import { pushInvoices } from '../../../cloud/sync/pushBills';
import { LINE, freshShop, is, knownShopCloud, type MiniCloud } from '../../../cloud/sync/sync.testkit';
import { blankForm, blankRow, draftFromForm, type InvoiceForm } from '../form';
import { blankPayNow, newTender } from './payNow';
import { liveSaveDeps, offlineTotalPaise, saveBill, type SaveRequest } from './saveBill';

let cloud: MiniCloud;
const noSync = { ...liveSaveDeps, sync: () => Promise.resolve() };
const ctx = { inclusiveDefault: false, tradeFieldsAccepted: false, editing: false, isPharmacy: false, loyaltyOn: false, creditBlocked: false, isOwner: true };

/** An export bill to a known party with one known item, a due date and a delivery address. */
function exportForm(): InvoiceForm {
  return {
    ...blankForm('2026-12-10'), dueDate: '2027-01-09', dueTouched: true, notes: 'Ship by sea',
    customer: { id: 'ct_1', displayName: 'Dubai Traders', stateCode: null },
    exportInfo: { exportType: 'WITHOUT_IGST_LUT', destinationCountryCode: 'AE', shippingBillNumber: 'SB1234567', shippingBillDate: '2026-12-09', portCode: 'inmun1' },
    shipTo: { name: 'Warehouse 4', line1: 'Jebel Ali Free Zone', city: 'Dubai', state: 'Dubai', stateCode: '97' },
    rows: [{ ...blankRow(), product: { id: 'pr_1', name: 'Cumin seed 25 kg', hsnCode: '0909', sellingPricePaise: 450_000, defaultGstRateBps: 500 } as never, quantity: '2' }],
  };
}

function request(over: Partial<SaveRequest> = {}): SaveRequest {
  const form = over.form ?? exportForm();
  return {
    action: 'review', online: true, form, draft: draftFromForm(form, ctx)! as never, dontSend: false, payNow: blankPayNow(), shopState: '24',
    taxInvoice: true, inclusiveDefault: false, roundOn: false, godownId: null, ...over,
  };
}

const DETAILS = {
  dueDate: '2027-01-09', supplyType: 'EXPORT', exportType: 'WITHOUT_IGST_LUT', destinationCountryCode: 'AE', shippingBillNumber: 'SB1234567',
  portCode: 'INMUN1', placeOfSupplyStateCode: '96', shipTo: { name: 'Warehouse 4', line1: 'Jebel Ali Free Zone', city: 'Dubai', state: 'Dubai', stateCode: '97' },
};

beforeEach(async () => {
  await freshShop();
  await setMeta('offlineLine', LINE);
  cloud = await knownShopCloud();
});
afterEach(() => { vi.unstubAllGlobals(); });

describe('saving a new bill', () => {
  it('online: a draft is created and the clerk goes on to the bill, or to the list for a draft', async () => {
    const to = await saveBill(request(), noSync);
    const [only] = [...cloud.invoices.values()];
    expect(to).toEqual({ name: 'invoice', id: only.id });
    expect(only).toMatchObject({ status: 'DRAFT', ...DETAILS });
    expect(await saveBill(request({ action: 'whatsapp' }), noSync)).toMatchObject({ name: 'invoice', then: 'whatsapp' });
    expect(await saveBill(request({ action: 'list' }), noSync)).toEqual({ name: 'invoices' });
  });

  it('a create whose answer was lost is kept here under the same key and body; the sync makes one bill with every detail', async () => {
    cloud.dropNext(is('POST', '/invoices'));
    expect(await saveBill(request(), noSync)).toEqual({ name: 'invoices' });
    expect(cloud.invoices.size).toBe(1); // the cloud did take it
    const [local] = await all('invoices');
    expect(local).toMatchObject({ invoiceNumber: 'INVD1/0001', _createKey: expect.any(String), _createBody: { series: 'INV', ...DETAILS } });
    cloud.clearFaults();
    expect(await pushInvoices()).toMatchObject({ sent: 1, refused: 0 });
    expect(cloud.invoices.size).toBe(1);
    expect([...cloud.invoices.values()][0]).toMatchObject({ status: 'ISSUED', invoiceNumber: 'INVD1/0001', ...DETAILS });
  });

  it('offline: the local bill keeps the due date, delivery address and export details, and the sync sends them', async () => {
    expect(await saveBill(request({ online: false, dontSend: true }), noSync)).toEqual({ name: 'invoices' });
    const [local] = await all('invoices');
    expect(local).toMatchObject({ placeOfSupplyStateCode: '96', noAutoSend: true, dueDate: '2027-01-09', shipTo: DETAILS.shipTo, exportType: 'WITHOUT_IGST_LUT' });
    expect(local._createKey).toBeUndefined();
    expect(cloud.invoices.size).toBe(0);
    await pushInvoices();
    const [sent] = [...cloud.invoices.values()];
    expect(sent).toMatchObject({ status: 'ISSUED', notes: 'Ship by sea', ...DETAILS });
    expect(cloud.writes()).toContain('POST /messaging/skip');
  });

  it('paid now in cash and UPI: each tender is a payment row against the bill, sent once it is issued', async () => {
    const payNow = { on: true, first: { ...newTender('CASH'), amount: '3000' }, more: [{ ...newTender('UPI'), amount: '2000' }] };
    await saveBill(request({ online: false, payNow }), noSync);
    const [bill] = await all('invoices');
    const rows = await all('payments');
    expect(rows.map((p) => [p.invoiceLocalId, p.source, p.receivedPaise]).sort()).toEqual([[bill.id, 'CASH', 300_000], [bill.id, 'UPI', 200_000]]);
    await pushInvoices();
    await pushPayments();
    const inv = [...cloud.invoices.values()][0];
    expect([inv.amountPaidPaise, inv.balanceDuePaise]).toEqual([500_000, 900_000 - 500_000]);
  });

  it('offline, an export under LUT carries no GST on its goods or its charges', async () => {
    const form: InvoiceForm = { ...exportForm(), charges: [{ key: 1, name: 'Packing', amount: '200', rateBps: 1800, sacCode: '998540' }] };
    await saveBill(request({ online: false, form, draft: draftFromForm(form, ctx)! as never }), noSync);
    const [local] = await all('invoices');
    expect(local).toMatchObject({ totalPaise: 920_000, charges: [{ name: 'Packing', gstRateBps: 0 }] });
  });

  it('offline: the chosen godown goes with the bill; a used item sold on its margin is taxed on the margin only', async () => {
    const form: InvoiceForm = { ...exportForm(), exportInfo: null, shipTo: null, customer: { id: 'ct_1', stateCode: '24' } };
    form.rows = [{ ...form.rows[0], tradeFields: { uMarginCostRs: '8000', uMarginItc: true } }];
    await saveBill(request({ online: false, form, draft: draftFromForm(form, ctx)! as never, godownId: 'gd_2' }), noSync);
    const [local] = await all('invoices');
    // ₹9,000 sold against ₹8,000 paid: GST of 18 % on the ₹1,000 margin.
    expect(local).toMatchObject({ godownId: 'gd_2', totalPaise: 918_000 });
    expect(offlineTotalPaise(form, draftFromForm(form, ctx), true, false, false, '24')).toBe(918_000);
  });

  it.each([
    ['a customer not on this computer', { customer: { id: 'ct_far', displayName: 'Far away' } }, 'This customer has not synced to this machine yet.'],
    ['an item not on this computer', { rows: [{ ...blankRow(), product: { id: 'pr_far', name: 'Saffron 1 g', hsnCode: '0910' } as never }] }, '"Saffron 1 g" has not synced to this machine yet.'],
  ])('offline, %s stops the save and writes nothing', async (_n, patch, text) => {
    const form = { ...exportForm(), ...patch } as InvoiceForm;
    await expect(saveBill(request({ online: false, form }), noSync)).rejects.toThrow(text);
    expect(await all('invoices')).toEqual([]);
  });
});

describe('correcting a saved bill offline', () => {
  it('a local draft is priced again and keeps the change for the cloud; anything else is refused with its text', async () => {
    await putRows('invoices', [{ id: 'loc1', serverId: 'in_9', _sync: 'synced', _error: null, updatedAt: 'x', status: 'DRAFT', lines: [] },
      { id: 'loc2', serverId: 'in_8', _sync: 'synced', _error: null, updatedAt: 'x', status: 'ISSUED', lines: [] }]);
    expect(await saveBill(request({ online: false, editId: 'in_9' }), noSync)).toEqual({ name: 'invoices' });
    const row = await get('invoices', 'loc1');
    expect(row).toMatchObject({ _sync: 'pending', isEstimate: true, totalPaise: 900_000, _patch: { dueDate: '2027-01-09', notes: 'Ship by sea' } });
    await expect(saveBill(request({ online: false, editId: 'in_8' }), noSync)).rejects.toThrow('Only a draft can be corrected. An issued bill is reversed with a credit note.');
    await expect(saveBill(request({ online: false, editId: 'in_404' }), noSync)).rejects.toThrow('This bill has not reached this computer, so it cannot be corrected without a connection.');
  });
});

describe('the total this computer works out', () => {
  it('holds the GST, split or not by the place of supply, and none on an export under LUT', () => {
    const local: InvoiceForm = { ...exportForm(), exportInfo: null, shipTo: null, customer: { id: 'ct_1', stateCode: '24' } };
    const total = (f: InvoiceForm) => offlineTotalPaise(f, draftFromForm(f, ctx), true, false, false, '24');
    expect(total(local)).toBe(945_000);
    expect(total({ ...local, billDisc: '1000' })).toBe(840_000);
    expect(total(exportForm())).toBe(900_000);
    expect(offlineTotalPaise(local, null, true, false, false, '24')).toBeNull();
  });
});
