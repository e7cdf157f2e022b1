import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { failure, fakeFetch } from '../../../cloud/fakeCloud.testkit';
import { charge } from '../../../trades/listTypes';
import { blankForm, draftFromForm, type InvoiceForm } from '../form';
import { ChargesCard } from './ChargesCard';
import { MoreDetails } from './MoreDetails';
import { billFieldSwitches } from './billDetails';

beforeEach(() => { fakeFetch(() => failure(404, 'Not here')); });
afterEach(() => { cleanup(); vi.unstubAllGlobals(); });

const DRAFT_CTX = { inclusiveDefault: false, tradeFieldsAccepted: false, editing: false, isPharmacy: false, loyaltyOn: false, creditBlocked: false, isOwner: true };
let latest: InvoiceForm;
// Each test clicks through a real card and dialog: room for a busy machine.
const ROOM = { timeout: 20_000 };

function Harness({ sections = ['vehicles'], presets = [] as ReturnType<typeof charge>[] }) {
  const [form, setForm] = useState<InvoiceForm>({ ...blankForm('2026-12-01'), customer: { id: 'ct_1', displayName: 'Mehta' } });
  latest = form;
  const onForm = (p: Partial<InvoiceForm>) => setForm((f) => ({ ...f, ...p }));
  return (
    <>
      <MoreDetails form={form} onForm={onForm} switches={billFieldSwitches(() => true, form)} online={false} placeCode="24" />
      <ChargesCard form={form} onForm={onForm} lineRates={[500]} taxInvoice online={false} estimate={null} chargeLines={null}
        presets={presets} tradeDefaultBps={1800} sections={sections} />
    </>
  );
}

describe('the charges card', () => {
  it('a new charge is Freight at the lines\' rate; ticking paid-for-the-customer zeroes its GST and fills the receipt amount', ROOM, () => {
    render(<Harness />);
    fireEvent.click(screen.getByRole('button', { name: '+ Add a charge (freight, packing, delivery)' }));
    const row = screen.getByTestId('charge-row');
    expect((within(row).getByLabelText('GST') as HTMLSelectElement).value).toBe('500');
    fireEvent.change(within(row).getByLabelText('Amount ₹'), { target: { value: '500' } });
    fireEvent.click(within(row).getByRole('checkbox'));
    expect(latest.charges[0]).toMatchObject({ name: 'Freight', sacCode: '996791', rateBps: 0, receiptAmount: '500.00', pureAgent: true });
    expect((within(row).getByLabelText('GST') as HTMLSelectElement).disabled).toBe(true);
    expect(within(row).getByRole('alert').textContent).toMatch(/Type the receipt number/);
    fireEvent.change(within(row).getByLabelText('Receipt no. (RTO receipt, or insurer policy and receipt no.)'), { target: { value: 'RTO-7781' } });
    expect(within(row).queryByRole('alert')).toBeNull();
    expect(draftFromForm(latest, DRAFT_CTX)!.additionalCharges).toEqual([
      { name: 'Freight', amountPaise: 50000, gstRateBps: 0, sacCode: '996791', pureAgent: true, receiptNo: 'RTO-7781' }]);
  });

  it('the eleventh charge cannot be added: the add button and the preset chips go at 10', ROOM, () => {
    render(<Harness presets={[charge('Loading', '996719')]} />);
    const loading = screen.getByRole('button', { name: '+ Loading' });
    fireEvent.click(loading);
    expect((screen.getByRole('button', { name: '+ Loading' }) as HTMLButtonElement).disabled).toBe(true);
    for (let i = 0; i < 9; i++) fireEvent.click(screen.getByRole('button', { name: '+ Add a charge (freight, packing, delivery)' }));
    expect(screen.getAllByTestId('charge-row')).toHaveLength(10);
    expect(screen.queryByRole('button', { name: '+ Add a charge (freight, packing, delivery)' })).toBeNull();
    expect(screen.queryByRole('button', { name: '+ Loading' })).toBeNull();
  });

  it('the paid-for-the-customer box shows only for a vehicle dealer', ROOM, () => {
    render(<Harness sections={['garments']} />);
    fireEvent.click(screen.getByRole('button', { name: '+ Add a charge (freight, packing, delivery)' }));
    expect(within(screen.getByTestId('charge-row')).queryByRole('checkbox')).toBeNull();
  });
});

describe('more details', () => {
  it('opening export details sends place of supply 96 at once; the chip names the country once chosen', ROOM, () => {
    render(<Harness />);
    fireEvent.click(screen.getByRole('button', { name: /\+ More details/ }));
    fireEvent.click(screen.getByRole('button', { name: '+ This is an export' }));
    expect(draftFromForm(latest, DRAFT_CTX)!.placeOfSupplyStateCode).toBe('96');
    fireEvent.change(screen.getByLabelText('How is it going out? —'), { target: { value: 'WITHOUT_IGST_LUT' } });
    fireEvent.change(screen.getByLabelText('Country of destination —'), { target: { value: 'AE' } });
    fireEvent.change(screen.getByLabelText('Port code'), { target: { value: 'in-nsa1x' } });
    expect(latest.exportInfo).toMatchObject({ exportType: 'WITHOUT_IGST_LUT', destinationCountryCode: 'AE', portCode: 'INNSA1' });
    fireEvent.click(screen.getAllByRole('button', { name: 'Done' }).at(-1)!);
    expect(screen.getByRole('button', { name: 'Export to United Arab Emirates · under LUT' })).toBeTruthy();
  });

  it('an e-way bill number of 11 digits is red; 12 digits clear it', ROOM, () => {
    render(<Harness />);
    fireEvent.click(screen.getByRole('button', { name: /\+ More details/ }));
    fireEvent.click(screen.getByRole('button', { name: '+ Transport & order details' }));
    const box = screen.getByLabelText('E-way bill no. (12 digits)') as HTMLInputElement;
    fireEvent.change(box, { target: { value: '12345678901' } });
    expect(box.className).toContain('bad');
    fireEvent.change(box, { target: { value: '123456789012' } });
    expect(box.className).not.toContain('bad');
    expect(draftFromForm(latest, DRAFT_CTX)!.ewayBillNumber).toBe('123456789012');
  });

  it('unticking "deliver to the customer\'s address" opens an empty delivery address; another state is flagged', ROOM, () => {
    render(<Harness />);
    fireEvent.click(screen.getByRole('button', { name: /\+ More details/ }));
    fireEvent.click(screen.getByRole('checkbox', { name: "Deliver to the customer's address" }));
    expect(screen.getByText('Needs an address line, a city and a state before it can go on the bill.')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Address line 1'), { target: { value: '4 Mill Road' } });
    fireEvent.change(screen.getByLabelText('City'), { target: { value: 'Pune' } });
    fireEvent.change(screen.getByLabelText('PIN code (optional)'), { target: { value: '41100-12' } });
    fireEvent.change(screen.getByLabelText('State'), { target: { value: '27' } });
    expect(latest.shipTo).toMatchObject({ line1: '4 Mill Road', city: 'Pune', pincode: '411001', stateCode: '27' });
    expect(screen.getByText('Delivery is to another state. GST follows the bill-to state here; check with your CA.')).toBeTruthy();
  });
});

describe('the more-details chip', () => {
  it('shows only when the shop uses one of its parts or the bill carries one', ROOM, () => {
    const form = { ...blankForm('2026-12-01'), customer: { id: 'ct_1', displayName: 'Mehta' } };
    const { rerender } = render(<MoreDetails form={form} onForm={() => undefined} switches={billFieldSwitches(() => false, form)} online placeCode="24" />);
    expect(screen.queryByRole('button', { name: /More details/ })).toBeNull();
    const shipped = { ...form, transportOn: true };
    rerender(<MoreDetails form={shipped} onForm={() => undefined} switches={billFieldSwitches(() => false, shipped)} online placeCode="24" />);
    fireEvent.click(screen.getByRole('button', { name: /More details/ }));
    expect(screen.getByRole('button', { name: 'Transport details — not filled yet' })).toBeTruthy();
  });
});
