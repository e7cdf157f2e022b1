// Scanning onto the invoice grid: one row per item counted up, a priced packet on a row of its own.
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { failure, fakeFetch, tokenWith } from '../../cloud/fakeCloud.testkit';
import { putRows, resetLocalDbForTests } from '../../cloud/localdb';
import { resetSessionForTests, setSession } from '../../cloud/session';
import type { Product } from '../../items/product';
import { blankRow, isFilled, type InvoiceFormRow } from './form';
import { InvoiceLines } from './InvoiceLines';
import { LinesScanBox, scanRows } from './lineScan';

const soap = { id: 'p1', name: 'Soap', unit: 'PCS', sellingPricePaise: 4000, defaultGstRateBps: 1800, priceIncludesTax: true } as Product & { id: string };
const dal = { id: 'p2', name: 'Dal', unit: 'KGS', sellingPricePaise: 12000, defaultGstRateBps: 0 } as Product & { id: string };

describe('where a scanned item lands', () => {
  const scanTwice = (hit: Parameters<typeof scanRows>[1]) => {
    const once = scanRows([blankRow()], hit, false).rows;
    return scanRows(once, hit, false).rows.filter(isFilled);
  };
  it('the same item twice is one row of 2; a weighed sticker adds its weight', () => {
    expect(scanTwice({ item: soap }).map((r) => r.quantity)).toEqual(['2']);
    expect(scanTwice({ item: dal, qty: '0.75' }).map((r) => r.quantity)).toEqual(['1.5']);
  });
  it('a priced sticker twice is two rows, each with its price typed as GST-inclusive', () => {
    const rows = scanTwice({ item: dal, pricePaise: 9050 });
    expect(rows.map((r) => [r.quantity, r.priceOverride, r.inclusive])).toEqual([['1', '90.50', true], ['1', '90.50', true]]);
  });
  it('an item sold in another unit on its row gets a row of its own; the grid still ends on an empty row', () => {
    const boxed = { ...blankRow(), product: soap, unit: 'BOX', quantity: '1' };
    const out = scanRows([boxed], { item: soap }, false).rows;
    expect(out.map((r) => [r.product?.id ?? null, r.unit, r.quantity])).toEqual([['p1', 'BOX', '1'], ['p1', '', '1'], [null, '', '1']]);
  });
});

describe('the scan box', () => {
  beforeEach(async () => {
    await resetLocalDbForTests();
    setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
    fakeFetch(() => failure(404, 'Not here'));
  });
  afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); });

  function Grid() {
    const [rows, setRows] = useState<InvoiceFormRow[]>([blankRow()]);
    return (
      <>
        <LinesScanBox rows={rows} onRows={setRows} inclusiveDefault={false} />
        <InvoiceLines rows={rows} onRows={setRows} preview={null} inclusiveDefault={false} taxInvoice pharmacy={false} lineFields={[]}
          canEditItems={false} onSaveHsn={async () => null} billDay="2026-11-28" byAmountOn={false} />
        <output data-testid="qty">{rows.filter(isFilled).map((r) => `${r.product?.name} ${r.quantity}`).join(',')}</output>
      </>
    );
  }

  it('a typed code and Enter puts the item on the bill and clears the box; an unknown code says how to go on', async () => {
    await putRows('products', [{ ...soap, barcode: '8901234567890', isActive: true, _sync: 'synced' }] as never);
    render(<Grid />);
    const box = screen.getByLabelText('Scan a barcode here, or type the code and press Enter') as HTMLInputElement;
    for (const _ of [1, 2]) {
      fireEvent.change(box, { target: { value: '8901234567890' } });
      fireEvent.keyDown(box, { key: 'Enter' });
      await waitFor(() => expect(box.value).toBe(''), { timeout: 10_000 });
    }
    expect(screen.getByTestId('qty').textContent).toBe('Soap 2');
    fireEvent.change(box, { target: { value: '999' } });
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(await screen.findByText('No item with code 999 — search by name or + New item', undefined, { timeout: 10_000 })).toBeTruthy();
    expect(box.value).toBe('999');
  }, 20_000);
});
