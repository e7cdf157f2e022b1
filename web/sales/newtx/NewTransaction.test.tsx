import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { resetAiConsentForTests, setAiConsent } from '../../assistant/consent';
import { visibleGroups } from './tiles';
import { NewTransaction } from './NewTransaction';

afterEach(() => { cleanup(); resetAiConsentForTests(); });

describe('which tiles a trade sees', () => {
  it('drops a group whose screens the trade lacks, and keeps the order of the rest', () => {
    const noPurchases = visibleGroups((s) => !['newPurchaseBill', 'purchases', 'supplierDebitNote', 'purchaseOrders'].includes(s));
    expect(noPurchases.map((g) => g.group)).toEqual(['Sales', 'Other']);
    const some = visibleGroups((s) => ['newInvoice', 'challans', 'purchases', 'suppliers'].includes(s));
    expect(some.map((g) => [g.group, g.tiles.map((t) => t.label)])).toEqual([
      ['Sales', ['Sale Invoice', 'Delivery Challan']], ['Purchases', ['Payment-Out']], ['Other', ['New Supplier']],
    ]);
  });
});

describe('the chooser', () => {
  beforeEach(() => setAiConsent(false));

  it('with the AI consent off, the scan tile and the voice card open the notice; a sale invoice still opens', async () => {
    const go = vi.fn();
    render(<NewTransaction go={go} business={{ id: 'b', industryType: 'kirana' }} />);
    fireEvent.click(screen.getByRole('button', { name: /Scan Document/ }));
    await screen.findByRole('button', { name: 'Agree' });
    fireEvent.click(screen.getByRole('button', { name: 'Not now' }));
    fireEvent.click(screen.getByRole('button', { name: /Just say what you need/ }));
    await screen.findByRole('button', { name: 'Agree' });
    expect(go).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: /Sale Invoice/ }));
    expect(go).toHaveBeenCalledWith({ name: 'newInvoice' });
  }, 20_000);

  it('names the return tile with the trade\'s word and opens each form in its new mode', () => {
    const go = vi.fn();
    render(<NewTransaction go={go} business={{ id: 'b', industryType: 'pharmacy' }} />);
    fireEvent.click(screen.getByRole('button', { name: /Medicine return/ }));
    expect(go).toHaveBeenLastCalledWith({ name: 'creditNote', mode: 'new' });
    fireEvent.click(screen.getByRole('button', { name: /Payment-In/ }));
    expect(go).toHaveBeenLastCalledWith({ name: 'recordPayment' });
  }, 20_000);
});
