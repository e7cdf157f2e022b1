import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { OfflineReceipt } from './OfflineReceipt';
import { offlineReceiptModel, type LocalBill, type ReceiptBusiness } from './offlineReceipt';
import { setTrade } from '../trades/tradeStore';
import { setTradePrefsCloud } from '../trades/tradeCloud';

const shop: ReceiptBusiness = {
  tradeName: 'Anand Kirana', legalName: 'Anand Traders LLP', gstin: '24AAAAA0000A1Z5', stateCode: '24',
  registrationType: 'regular', gstRegisteredOn: '2020-07-01',
};

const bill = (over: Partial<LocalBill> = {}): LocalBill => ({
  id: 'loc1',
  invoiceDate: '2026-12-15',
  createdAt: '2026-12-15T04:05:00Z',
  placeOfSupplyStateCode: '24',
  lines: [
    { name: 'Rice', quantity: '2', unitPricePaise: 5000, hsnCode: '1006', productId: 'p1', gstRateBps: 500, taxPaise: 500 },
    { name: 'Repair', quantity: '1', unitPricePaise: 10000, sacCode: '998729', gstRateBps: 1800, taxPaise: 1800 },
  ],
  subtotalPaise: 20000,
  taxPaise: 2300,
  roundOffPaise: 0,
  totalPaise: 22300,
  _sync: 'pending',
  ...over,
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  setTradePrefsCloud(null);
});

describe('offline receipt figures', () => {
  it('a bill without an offline number is an estimate: every figure marked, no codes or rates', () => {
    const m = offlineReceiptModel(shop, bill())!;
    expect(m.title).toBe('ESTIMATE — not a tax invoice yet');
    expect(m.number).toBeNull();
    expect(m.lines[0].detail).toBe('2 × ₹50.00');
    expect(m.lines.every((l) => l.split === null)).toBe(true);
    expect(m.totals.map((t) => t.label)).toEqual(['Taxable (estimated)', 'GST (estimated)', 'TOTAL (estimated)']);
    expect(m.savedNote).toContain('Saved on this computer');
  });

  it('a numbered bill prints the tax title, the number, HSN or SAC with the rate and a CGST/SGST split', () => {
    const m = offlineReceiptModel(shop, bill({ offline: { number: 'POS/26-27/0007' } }))!;
    expect(m.title).toBe('TAX INVOICE');
    expect(m.number).toBe('POS/26-27/0007');
    // 04:05 UTC is 09:35 in India whatever the computer's zone.
    expect(m.when).toBe('15 Dec 2026 09:35');
    expect(m.lines[0].detail).toBe('2 × ₹50.00 · HSN 1006 · GST 5%');
    expect(m.lines[1].detail).toBe('1 × ₹100.00 · SAC 998729 · GST 18%');
    expect(m.lines[0].split).toBe('CGST 2.5% ₹2.50 + SGST 2.5% ₹2.50');
    expect(m.totals.map((t) => `${t.label}=${t.value}`)).toEqual(['Taxable=₹200.00', 'CGST=₹11.50', 'SGST=₹11.50', 'TOTAL=₹223.00']);
  });

  it('another state gets IGST; a bill dated before the registration is a bill of supply', () => {
    const igst = offlineReceiptModel(shop, bill({ offline: { number: 'N1' }, placeOfSupplyStateCode: '27' }))!;
    expect(igst.lines[1].split).toBe('IGST 18% ₹18.00');
    expect(igst.totals.map((t) => t.label)).toContain('IGST');
    const early = offlineReceiptModel(shop, bill({ offline: { number: 'N1' }, invoiceDate: '2019-04-01' }))!;
    expect(early.title).toBe('BILL OF SUPPLY');
    expect(early.gstin).toBeNull();
    expect(early.lines[0].detail).toBe('2 × ₹50.00 · HSN 1006');
  });

  it('charges paid on the customer\'s behalf, land outside GST, round off and the even-tax note', () => {
    const m = offlineReceiptModel(shop, bill({
      offline: { number: 'N2' },
      charges: [{ name: 'RTO fee', amountPaise: 50000, gstRateBps: 0, pureAgent: true, receiptNo: 'R-9' }],
      landPaise: 50000, roundOffPaise: -3,
      lines: [{ name: 'Rice', quantity: '1', unitPricePaise: 1001, hsnCode: '1006', productId: 'p', gstRateBps: 500, taxPaise: 51 }],
    }))!;
    expect(m.charges[0].extra).toEqual(['Paid on your behalf · Receipt no. R-9']);
    const labels = m.totals.map((t) => t.label);
    expect(labels).toContain('Paid to RTO / insurer on your behalf');
    expect(labels.some((l) => l.startsWith('Land value'))).toBe(false);
    expect(m.totals.find((t) => t.label === 'Round off')?.value).toBe('-₹0.03');
    expect(labels).toContain('CGST and SGST are kept equal; the odd paisa of tax is in Round off.');
    expect(offlineReceiptModel(null, bill())).toBeNull();
  });
});

describe('OfflineReceipt', () => {
  it('waits for the shop, then prints the receipt alone and clears the marks after printing', async () => {
    const { rerender } = render(<OfflineReceipt business={null} bill={bill()} onClose={() => undefined} />);
    expect(screen.getByRole('status').textContent).toBe('Loading your business details…');
    rerender(<OfflineReceipt business={shop} bill={bill()} onClose={() => undefined} />);
    const print = vi.fn();
    vi.stubGlobal('print', print);
    fireEvent.click(screen.getByRole('button', { name: 'Print estimate receipt' }));
    expect(print).toHaveBeenCalledOnce();
    expect(document.body.classList.contains('print-scope')).toBe(true);
    const target = document.querySelector('.print-scope-target');
    expect(target?.classList.contains('offline-receipt')).toBe(true);
    expect(screen.queryByRole('button', { name: 'Share' })).toBeNull();
    act(() => { window.dispatchEvent(new Event('afterprint')); });
    expect(document.body.classList.contains('print-scope')).toBe(false);
    expect(document.querySelector('.print-scope-target')).toBeNull();
  });

  it('share copies the text when there is no share sheet; a cancelled sheet leaves the button as it was', async () => {
    const numbered = bill({ offline: { number: 'N7' } });
    const writeText = vi.fn(async () => undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    render(<OfflineReceipt business={shop} bill={numbered} onClose={() => undefined} />);
    expect(screen.getByText('Offline · waiting to sync')).toBeTruthy();
    await act(async () => { fireEvent.click(screen.getByRole('button', { name: 'Share' })); });
    expect(writeText).toHaveBeenCalledWith('Anand Kirana\nTAX INVOICE N7\n15 Dec 2026\nTotal ₹223.00');
    expect(screen.getByRole('button', { name: 'Copied' })).toBeTruthy();
    cleanup();

    Object.defineProperty(navigator, 'share', { value: vi.fn(async () => { throw new DOMException('x', 'AbortError'); }), configurable: true });
    render(<OfflineReceipt business={shop} bill={numbered} onClose={() => undefined} />);
    await act(async () => { fireEvent.click(screen.getByRole('button', { name: 'Share' })); });
    expect(screen.getByRole('button', { name: 'Share' })).toBeTruthy();
    delete (navigator as unknown as Record<string, unknown>).share;
  });

  it('counter bills print the licence line, the header trade fields and the line\'s trade fields of the shop\'s trade', async () => {
    setTrade('jewellery');
    setTradePrefsCloud({ getBusinessPreferences: async () => ({ tradePrefs: {} }), updateTradePrefs: async () => ({}) });
    const jeweller = { ...shop, tradeName: 'Soni Jewellers', bisLicenceNo: 'HM/C-123456' } as ReceiptBusiness;
    const ring = {
      name: 'Ring 22K', quantity: '1', unitPricePaise: 7_590_000, hsnCode: '7113', productId: 'p9', gstRateBps: 300, taxPaise: 227_700,
      tradeFields: { metal: 'GOLD', purity: '22K', netWt: '10', huid: 'AB12CD', ratePaise: 700_000, makingMode: 'PER_GRAM', making: '500', wastage: '2', makingDisc: '10' },
    };
    const gold = bill({
      offline: { number: 'N9' }, lines: [ring], subtotalPaise: 7_590_000, taxPaise: 227_700, totalPaise: 7_817_700,
      tradeFields: { oldMetal: 'GOLD', oldPurity: '22K', oldWt: '5', oldDeduct: '2' },
    });
    render(<OfflineReceipt business={jeweller} bill={gold} onClose={() => undefined} />);
    expect(screen.getByText('BIS Lic. No. HM/C-123456')).toBeTruthy();
    expect(await screen.findByText('Old gold taken: Gold 22K, 5 g, less 2%')).toBeTruthy();
    expect(screen.getByText('Gold 22K · Net 10 g · HUID AB12CD')).toBeTruthy();
    expect(screen.getByText(/^Rate ₹7,000\.00\/g · Metal ₹70,000\.00 · Wastage \(2%\) ₹1,400\.00/)).toBeTruthy();
    cleanup();

    // A chemist's bill: the patient is kept on the bill itself, the prescription in its trade fields.
    setTrade('pharmacy');
    const chemist = { ...shop, drugLicenceNo: 'GJ-20B-1' } as ReceiptBusiness;
    const rx = bill({ patientName: 'Ravi Patel', tradeFields: { prescriptionDate: '2026-12-01' } } as Partial<LocalBill>);
    render(<OfflineReceipt business={chemist} bill={rx} onClose={() => undefined} />);
    expect(screen.getByText('Drug Lic. No. GJ-20B-1')).toBeTruthy();
    expect(await screen.findByText('Patient name: Ravi Patel')).toBeTruthy();
    expect(screen.getByText('Prescription date: 01/12/2026')).toBeTruthy();
  });
});
