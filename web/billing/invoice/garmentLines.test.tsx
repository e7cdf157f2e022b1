import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { VariantMatrix } from '../../trades/garments/VariantMatrix';
import { blankRow, type InvoiceFormRow } from './form';
import { AlterationButton, rowsWithVariants } from './garmentLines';
import type { Product } from '../../items/product';

const item = (id: string, size: string, colour: string) =>
  ({ id, name: `Shirt ${size} ${colour}`, parentProductId: 'shirt', variantSize: size, variantColour: colour, sellingPricePaise: 49_900, unit: 'PCS' }) as Product & { id: string };
afterEach(() => { cleanup(); localStorage.clear(); });

const variants = [item('s-w', 'S', 'White'), item('m-w', 'M', 'White'), item('s-b', 'S', 'Black')];

describe('the size and colour sheet on a bill', () => {
  it('fills from a size run, refuses a wrong box, and hands back one line per filled variant', () => {
    const done = vi.fn();
    render(<VariantMatrix parent={{ name: 'Shirt' }} variants={variants} onClose={() => undefined} onDone={done} />);
    expect(screen.getByRole('dialog', { name: 'Shirt — sizes and colours' })).toBeTruthy();
    // Black has no M.
    expect(screen.queryByLabelText('Quantity of M Black')).toBeNull();
    fireEvent.change(screen.getByLabelText('Number of sets'), { target: { value: '0' } });
    expect(screen.getByText('Sets must be a whole number from 1 to 999.')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Fill every colour' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Number of sets'), { target: { value: '2' } });
    fireEvent.change(screen.getByLabelText('Pieces of size S in a set'), { target: { value: '1' } });
    fireEvent.change(screen.getByLabelText('Pieces of size M in a set'), { target: { value: '2' } });
    expect(screen.getByText('3 pieces in a set.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Fill every colour' }));
    expect((screen.getByLabelText('Quantity of M White') as HTMLInputElement).value).toBe('4');
    fireEvent.change(screen.getByLabelText('Quantity of S Black'), { target: { value: 'abc' } });
    expect((screen.getByRole('button', { name: 'Add 3 lines' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Quantity of S Black'), { target: { value: '' } });
    fireEvent.click(screen.getByRole('button', { name: 'Add 2 lines' }));
    expect(done.mock.calls[0][0].map((r: { product: Product; qty: string }) => [r.product.id, r.qty])).toEqual([['s-w', '2'], ['m-w', '4']]);
  }, 20_000);

  it('the sheet\'s lines take the article\'s row, or the first empty row, with a blank row after', () => {
    const article = { ...blankRow(), product: { id: 'shirt', name: 'Shirt' } as Product } as InvoiceFormRow;
    const other = { ...blankRow(), product: { id: 'cap', name: 'Cap' } as Product } as InvoiceFormRow;
    const picked = [{ product: variants[0], qty: '2' }, { product: variants[1], qty: '1.5' }];
    const rows = rowsWithVariants([other, article], article.key, picked, true);
    expect(rows.map((r) => [r.product?.id ?? null, r.quantity])).toEqual([['cap', '1'], ['s-w', '2'], ['m-w', '1.5'], [null, '1']]);
    expect(rows[1].inclusive).toBe(true);
    const empty = blankRow();
    expect(rowsWithVariants([other, empty], -1, picked, false).map((r) => r.product?.id ?? null)).toEqual(['cap', 's-w', 'm-w', null]);
  });
});

describe('"+ Alteration" on the bill', () => {
  const kept = (list: unknown[]) => localStorage.setItem('vq.services.shop-g', JSON.stringify(list));
  const svc = (id: string, name: string) => ({ id, name, sku: null, sacCode: '998723', unit: null, sellingPricePaise: 15000, defaultGstRateBps: 1800, isGstExempt: false });

  it('a shop with one kept alteration service puts it on the first empty row at once', () => {
    kept([svc('alt', 'Alteration'), svc('dc', 'Dry cleaning')]);
    const setRows = vi.fn();
    const cap = { ...blankRow(), product: { id: 'cap', name: 'Cap' } as Product } as InvoiceFormRow;
    render(<AlterationButton shop="shop-g" online rows={[cap, blankRow()]} setRows={setRows} />);
    fireEvent.click(screen.getByRole('button', { name: '+ Alteration' }));
    const rows = setRows.mock.calls[0][0] as InvoiceFormRow[];
    expect(rows.map((r) => r.product?.id ?? r.service?.id ?? null)).toEqual(['cap', 'alt', null]);
    expect(screen.queryByRole('dialog')).toBeNull();
  }, 20_000);

  it('with none, the dialog offers both suggestions, and offline says it needs the internet', () => {
    kept([svc('dc', 'Dry cleaning')]);
    render(<AlterationButton shop="shop-g" online={false} rows={[blankRow()]} setRows={() => undefined} />);
    fireEvent.click(screen.getByRole('button', { name: '+ Alteration' }));
    const dialog = screen.getByRole('dialog', { name: '+ Alteration' });
    expect((screen.getByRole('button', { name: 'Stitching to measure (customer\'s cloth)' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByRole('button', { name: 'Alteration / repair of a garment' })).toBeTruthy();
    expect(dialog.textContent).toContain('SAC 998822 · 5%');
    expect(dialog.textContent).toContain('SAC 998723 · 18%');
    expect(screen.getByText('Connect once to add an alteration service. Your bill stays as it is.')).toBeTruthy();
  }, 20_000);
});
