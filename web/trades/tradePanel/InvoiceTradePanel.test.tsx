// The trade panel of a saved bill against a fake cloud: its rows, the prescription card and the
// garments exchange from the first tap to the new bill.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setReachable } from '../../cloud/transport';
import { envelope, failure, fakeFetch } from '../../cloud/fakeCloud.testkit';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { InvoiceTradePanel, tradePanelRows, type TradePanelBill } from './InvoiceTradePanel';

configure({ asyncUtilTimeout: 10_000 });
beforeEach(async () => { await freshShop('b1'); setReachable(true); });
afterEach(() => { cleanup(); vi.unstubAllGlobals(); vi.restoreAllMocks(); setReachable(true); });

const shirtBill: TradePanelBill = {
  id: 'in_1', status: 'ISSUED', documentType: 'TAX_INVOICE', placeOfSupplyStateCode: '24', contactId: 'ct_1', balanceDuePaise: 0,
  lines: [{ id: 'ln_1', name: 'Shirt M', quantity: '1', lineTotalPaise: 105000 }, { id: 'ln_2', name: 'Bag', quantity: '1', lineTotalPaise: 500, isCharge: true }],
};
const shirtL = { id: 'pr_l', serverId: 'pr_l', name: 'Shirt L', sellingPricePaise: 100000, defaultGstRateBps: 500, isActive: true, kind: 'PRODUCT' };
const garments = { id: 'b1', industryType: 'garments', stateCode: '24', priceIncludesTaxDefault: false };

describe('the panel rows', () => {
  it.each([
    ['patient with age, doctor with number', { patientName: 'Ravi', patientAge: '42', doctorName: 'Dr Shah', doctorRegNo: 'MMC-1' },
      [['Patient', 'Ravi (42)'], ['Doctor', 'Dr Shah · MMC-1']]],
    ['doctor only', { doctorName: 'Dr Shah' }, [['Doctor', 'Dr Shah']]],
    ['coupon and points with discounts', { couponCode: 'DIWALI', couponDiscountPaise: 5000, loyaltyPointsRedeemed: 120, loyaltyDiscountPaise: 1200 },
      [['Coupon', 'DIWALI · ₹50.00 off'], ['Points used', '120 · ₹12.00 off']]],
    ['coupon without a known discount', { couponCode: 'NEW' }, [['Coupon', 'NEW']]],
    ['nothing', {}, []],
  ])('%s', (_t, extra, want) => { expect(tradePanelRows({ id: 'x', ...extra })).toEqual(want); });
});

describe('the prescription card', () => {
  it('uploads a scaled photo only after consent, shows it and removes it', async () => {
    let photo: string | null = null;
    const { seen } = fakeFetch((r) => {
      if (r.path === '/pharmacy/consent-text') return envelope({ text: 'Kept for the record.' });
      if (r.path === '/pharmacy/prescriptions/in_1' && r.method === 'GET') return photo ? envelope({ imageDataUrl: photo }) : failure(404, 'No photo');
      if (r.method === 'PUT') { photo = (r.body as { imageDataUrl: string }).imageDataUrl; return envelope({ invoiceId: 'in_1' }); }
      if (r.method === 'DELETE') { photo = null; return envelope({ deleted: true }); }
      return envelope({});
    });
    vi.stubGlobal('createImageBitmap', async () => ({ width: 4000, height: 3000 }));
    const drawn: number[][] = [];
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue({ drawImage: (_b: unknown, _x: number, _y: number, w: number, h: number) => drawn.push([w, h]) } as never);
    vi.spyOn(HTMLCanvasElement.prototype, 'toDataURL').mockReturnValue('data:image/jpeg;base64,AAAA');
    render(<InvoiceTradePanel invoice={{ id: 'in_1', status: 'ISSUED' }} business={{ id: 'b1', industryType: 'pharmacy' }} go={() => {}} />);
    await screen.findByText('Kept for the record.');
    screen.getByText('Kept private with this bill. Never printed or shared.');
    const file = () => screen.getByText('Upload photo').querySelector('input') as HTMLInputElement;
    expect(file().disabled).toBe(true);
    fireEvent.click(screen.getByRole('switch', { name: 'The customer agrees' }));
    expect(file().disabled).toBe(false);
    fireEvent.change(file(), { target: { files: [new File(['x'], 'rx.jpg', { type: 'image/jpeg' })] } });
    expect((await screen.findByRole('img', { name: 'Prescription photo' })).getAttribute('src')).toBe('data:image/jpeg;base64,AAAA');
    expect(drawn).toEqual([[1600, 1200]]);
    expect(seen.filter((r) => r.method === 'PUT').map((r) => r.body)).toEqual([{ imageDataUrl: 'data:image/jpeg;base64,AAAA', consent: true }]);
    fireEvent.click(screen.getByRole('button', { name: 'Remove photo' }));
    await screen.findByRole('switch', { name: 'The customer agrees' });
    expect(seen.filter((r) => r.method === 'DELETE').map((r) => r.path)).toEqual(['/pharmacy/prescriptions/in_1']);
  }, 30_000);

  it('refuses a file that is not an image and shows the cloud\'s refusal', async () => {
    fakeFetch((r) => {
      if (r.path === '/pharmacy/prescriptions/in_1' && r.method === 'GET') return failure(404, 'No photo');
      if (r.method === 'PUT') return failure(422, "The customer's consent is needed to keep the photo.");
      return envelope({ text: 'Kept for the record.' });
    });
    vi.stubGlobal('createImageBitmap', async () => ({ width: 100, height: 100 }));
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue({ drawImage: () => {} } as never);
    vi.spyOn(HTMLCanvasElement.prototype, 'toDataURL').mockReturnValue('data:image/jpeg;base64,AAAA');
    render(<InvoiceTradePanel invoice={{ id: 'in_1', status: 'ISSUED' }} business={{ id: 'b1', industryType: 'pharmacy' }} go={() => {}} />);
    fireEvent.click(await screen.findByRole('switch', { name: 'The customer agrees' }));
    const file = () => screen.getByText('Upload photo').querySelector('input') as HTMLInputElement;
    fireEvent.change(file(), { target: { files: [new File(['x'], 'rx.pdf', { type: 'application/pdf' })] } });
    expect((await screen.findByRole('alert')).textContent).toBe('Pick a photo');
    fireEvent.change(file(), { target: { files: [new File(['x'], 'rx.jpg', { type: 'image/jpeg' })] } });
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe("The customer's consent is needed to keep the photo."));
  }, 30_000);

  it('offline, says only that it needs the internet', async () => {
    fakeFetch(() => envelope({}));
    setReachable(false);
    render(<InvoiceTradePanel invoice={{ id: 'in_1', status: 'ISSUED' }} business={{ id: 'b1', industryType: 'pharmacy' }} go={() => {}} />);
    expect((await screen.findByRole('region', { name: 'Prescription' })).textContent).toBe('PrescriptionThe prescription photo needs the internet.');
  });
});

describe('the garments exchange', () => {
  it('shows the button only on an issued garments bill', () => {
    fakeFetch(() => envelope({}));
    const { container, rerender } = render(<InvoiceTradePanel invoice={{ ...shirtBill, status: 'DRAFT' }} business={garments} go={() => {}} />);
    expect(container.textContent).toBe('');
    rerender(<InvoiceTradePanel invoice={shirtBill} business={{ ...garments, industryType: 'kirana' }} go={() => {}} />);
    expect(container.textContent).toBe('');
    rerender(<InvoiceTradePanel invoice={shirtBill} business={garments} go={() => {}} />);
    screen.getByRole('button', { name: 'Exchange — goods back, new goods out' });
  });

  it('estimates, sends the exchange with a reason and opens the new bill', async () => {
    const result = { creditNote: { creditNoteNumber: 'CN/2026-27/0001' }, returnedPaise: 105000, invoice: { id: 'in_2', invoiceNumber: 'INV/2026-27/0002' },
      newBillPaise: 105000, movedPaidPaise: 105000, refundDuePaise: 0, balanceDuePaise: 0 };
    const { seen } = fakeFetch((r) => {
      if (r.path.startsWith('/products')) return envelope({ items: [shirtL], pagination: { page: 1, limit: 20, total: 1 } });
      if (r.path === '/exchanges') return envelope(result, 201);
      return envelope({});
    });
    const go = vi.fn();
    const changed = vi.fn();
    render(<InvoiceTradePanel invoice={shirtBill} business={garments} go={go} onChanged={changed} />);
    fireEvent.click(screen.getByRole('button', { name: 'Exchange — goods back, new goods out' }));
    const dialog = await screen.findByRole('dialog', { name: 'Exchange' });
    expect(dialog.textContent).not.toContain('Bag');
    expect(dialog.textContent).toContain('Sold 1 · ₹1,050.00');
    fireEvent.change(screen.getByRole('textbox', { name: 'Shirt M coming back' }), { target: { value: '1' } });
    fireEvent.change(screen.getByRole('textbox', { name: 'Search items' }), { target: { value: 'Shirt' } });
    fireEvent.click(await screen.findByRole('option', { name: /Shirt L/ }));
    expect(dialog.textContent).toContain('Going out (estimate)₹1,050.00');
    expect(dialog.textContent).toContain('Already paid, moved to the new bill₹1,050.00');
    expect(dialog.textContent).toContain('Even exchange — nothing to pay');
    const exchange = screen.getByRole('button', { name: 'Exchange' }) as HTMLButtonElement;
    expect(exchange.disabled).toBe(true);
    fireEvent.change(screen.getByRole('combobox', { name: 'Why is it coming back?' }), { target: { value: 'Size issue' } });
    fireEvent.click(exchange);
    await screen.findByRole('dialog', { name: 'Exchange done' });
    expect(seen.filter((r) => r.path === '/exchanges')[0].body).toEqual({
      originalInvoiceId: 'in_1', returnLines: [{ originalInvoiceLineId: 'ln_1', quantity: '1' }],
      newBill: { contactId: 'ct_1', lines: [{ productId: 'pr_l', quantity: '1' }] }, reason: 'Size issue',
    });
    expect(screen.getByRole('dialog', { name: 'Exchange done' }).textContent).toContain('CN/2026-27/0001 · ₹1,050.00');
    fireEvent.click(screen.getByRole('button', { name: 'Done' }));
    expect(go).toHaveBeenCalledWith({ name: 'invoice', id: 'in_2' });
    expect(changed).toHaveBeenCalled();
  }, 30_000);

  it('shows the cloud\'s refusal in the dialog and keeps what was typed', async () => {
    fakeFetch((r) => {
      if (r.path.startsWith('/products')) return envelope({ items: [shirtL], pagination: { page: 1, limit: 20, total: 1 } });
      if (r.path === '/exchanges') return failure(422, 'More than was sold less what came back already on "Shirt M": 0 can still come back.');
      return envelope({});
    });
    render(<InvoiceTradePanel invoice={shirtBill} business={garments} go={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'Exchange — goods back, new goods out' }));
    await screen.findByRole('dialog', { name: 'Exchange' });
    fireEvent.change(screen.getByRole('combobox', { name: 'Why is it coming back?' }), { target: { value: 'Size issue' } });
    fireEvent.click(screen.getByRole('button', { name: 'Exchange' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Pick what comes back and what goes out');
    fireEvent.change(screen.getByRole('textbox', { name: 'Shirt M coming back' }), { target: { value: '1' } });
    fireEvent.change(screen.getByRole('textbox', { name: 'Search items' }), { target: { value: 'Shirt' } });
    fireEvent.click(await screen.findByRole('option', { name: /Shirt L/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Exchange' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toContain('can still come back'));
    expect((screen.getByRole('textbox', { name: 'Shirt M coming back' }) as HTMLInputElement).value).toBe('1');
  }, 30_000);
});
