// The size and colour grid of a main item: three sizes by four colours go in one press, a grid
// over the limit of one press is refused before anything is sent, and a size added on its own
// is named after its article and priced as it is.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Product } from '../product';
import { SizeGridMaker, variantBody } from './SizesPanel';

const grid = vi.hoisted(() => vi.fn(async (_id: string, _body: Record<string, unknown>) => ({ created: 12, skipped: 0 })));
vi.mock('../../cloud/endpoints/products', async (real) => ({ ...(await real<object>()), makeVariantGrid: grid }));
vi.mock('../../cloud/sync/pull', () => ({ pullChanges: async () => undefined }));

const AXIS = { first: 'Size', second: 'Colour', title: 'Size & Colour' };
const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });

describe('the size and colour grid', () => {
  afterEach(() => { cleanup(); grid.mockClear(); });

  it('makes 3 sizes by 4 colours in one press', async () => {
    const made = vi.fn();
    render(<SizeGridMaker parentId="pr_shirt" online axis={AXIS} restaurant={false} onMade={made} />);
    type('Size', 'S, M, L, m');
    type('Colour', 'White, Navy, Black, Olive');
    expect(screen.getByText('12 items will be made')).toBeTruthy();
    await act(async () => { fireEvent.click(screen.getByRole('button', { name: 'Make 12 items' })); });
    expect(grid).toHaveBeenCalledTimes(1);
    expect(grid.mock.calls[0]).toEqual(['pr_shirt', { sizes: ['S', 'M', 'L'], colours: ['White', 'Navy', 'Black', 'Olive'] }]);
    expect(screen.getByRole('status').textContent).toBe('Made 12, skipped 0 already there.');
    expect(made).toHaveBeenCalled();
  });

  it.each([
    ['11 sizes by 10 colours', 11, 10, 'At most 100 items in one press — make fewer at a time.'],
    ['21 sizes', 21, 1, 'At most 20 in one list.'],
  ])('refuses %s before sending', (_what, s, c, text) => {
    render(<SizeGridMaker parentId="pr_shirt" online axis={AXIS} restaurant={false} onMade={() => {}} />);
    type('Size', Array.from({ length: s }, (_, i) => `S${i}`).join(', '));
    type('Colour', Array.from({ length: c }, (_, i) => `C${i}`).join(', '));
    expect(screen.getByText(text)).toBeTruthy();
    const press = screen.getAllByRole('button').find((b) => /^Make /.test(b.textContent ?? ''))!;
    expect(press).toHaveProperty('disabled', true);
    expect(grid).not.toHaveBeenCalled();
  });

  it('names a size added on its own after its article, at the article\'s price and rate', () => {
    const shirt = { id: 'l1', name: 'Oxford shirt', hsnCode: '6205', sellingPricePaise: 129900, defaultGstRateBps: 500, isGstExempt: false } as Product;
    const body = variantBody(shirt, 'pr_shirt', ' M ', 'Navy');
    expect(body).toMatchObject({ name: 'Oxford shirt · M · Navy', parentProductId: 'pr_shirt', variantSize: 'M', variantColour: 'Navy',
      sellingPricePaise: 129900, hsnCode: '6205' });
    expect(variantBody(shirt, 'pr_shirt', '', 'Navy')).not.toHaveProperty('variantSize');
  });
});
