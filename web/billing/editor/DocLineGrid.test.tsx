// The kit's line grid against rows held by a small host, the way the sales papers hold theirs.
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, fakeFetch, tokenWith } from '../../cloud/fakeCloud.testkit';
import { putRows, resetLocalDbForTests } from '../../cloud/localdb';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { readPreviewReply, type PreviewReply } from '../invoiceDraft';
import { TRADE_FIELDS_VERSION_KEY } from '../../cloud/cache/shopLookups';
import { setTrade, setTradeSections } from '../../trades/tradeStore';
import { DocLineGrid, type DiscountMode, type ItemEditorSlot } from './DocLineGrid';
import type { ServicePick } from './pickers';
import {
  blankLine, docLineBody, dropLine, hydrateLines, isFilledLine, isLineValid, reserveLineKeys, rowsOfSavedLines, withBlankEnd, type DocLineRow,
} from './lineRows';

beforeEach(async () => {
  await resetLocalDbForTests();
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
  fakeFetch(() => envelope({ items: [] }));
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); setTrade(null); setTradeSections(null); localStorage.clear(); });

const filled = (over: Partial<DocLineRow>): DocLineRow => ({ ...blankLine(), productId: 'p1', name: 'Tea', ...over });

describe('grid rows', () => {
  it('keys run on across the page; the grid always ends on one empty row, also after the only filled row goes', () => {
    const first = reserveLineKeys(3);
    expect(blankLine().key).toBe(first + 3);
    const one = filled({});
    const rows = withBlankEnd([one], blankLine);
    expect(rows.map(isFilledLine)).toEqual([true, false]);
    expect(withBlankEnd(rows, blankLine)).toHaveLength(2);
    const left = dropLine(rows, one.key, blankLine);
    expect(left).toHaveLength(1);
    expect(isFilledLine(left[0]!)).toBe(false);
    expect(dropLine([one], one.key, blankLine).map(isFilledLine)).toEqual([false]);
  });
});

const DELIVERY: ServicePick = { id: 'sv_del', name: 'Home delivery', sacCode: '996812', unit: 'NOS', sellingPricePaise: 3000, defaultGstRateBps: 1800 };
const VISIT: ServicePick = { id: 'sv_visit', name: 'Site visit', sacCode: '998719', unit: 'NOS', sellingPricePaise: null, defaultGstRateBps: 1800 };

describe('saved lines as rows, and rows as the lines a paper sends', () => {
  const saved = [
    { isCharge: true, name: 'Packing', unitPricePaise: 5000 },
    // Sold at ₹118 with GST inside, 10% off; its worked discount holds that percent and is not read back.
    { productId: 'pr_tea', sourceName: 'Assam tea', hsnCode: '0902', quantity: '3', priceIncludesTax: true, unitPricePaise: 10000,
      inclusivePricePaise: 11800, discountBps: 1000, discountPaise: 3540 },
    { productId: 'pr_sugar', name: 'Sugar', quantity: '2.5', priceIncludesTax: false, unitPricePaise: 4500, flatDiscountPaise: 500, discountPaise: 900,
      description: 'Loose', tradeFields: { finish: 'Fine' } },
    { serviceItemId: 'sv_del', quantity: '1', unitPricePaise: 3000 },
    { serviceItemId: 'sv_gone', sourceName: 'Old service', sacCode: '9987', quantity: '1' },
  ];

  it('reads back the rate, the row\'s own discounts, its description and fields, and each service', () => {
    const rows = rowsOfSavedLines(saved, [DELIVERY]);
    expect(rows.map((r) => [r.productId, r.service, r.name, r.quantity, r.rate, r.discount, r.discountPct, r.inclusive, !!r.hydrate])).toEqual([
      ['pr_tea', false, 'Assam tea', '3', '118.00', '', '10', true, true],
      ['pr_sugar', false, 'Sugar', '2.5', '45.00', '5.00', '', false, true],
      ['sv_del', true, 'Home delivery', '1', '30.00', '', '', null, false],
      ['sv_gone', true, 'Old service', '1', '', '', '', null, false],
    ]);
    expect(rows[1]).toMatchObject({ description: 'Loose', tradeFields: { finish: 'Fine' } });
    expect(rows[2]!.product).toMatchObject({ hsnCode: '996812', unit: 'NOS', defaultGstRateBps: 1800 });
    // A service that is no longer kept has no price of its own: the row asks for a rate.
    expect(rows.map((r) => isLineValid(r))).toEqual([true, true, true, false]);
    expect(isLineValid({ ...rows[3]!, rate: '250' })).toBe(true);
  });

  it('sends what the clerk sees: the item or the service, the typed figures, and line fields only when the cloud takes them', () => {
    const [tea, sugar, del] = rowsOfSavedLines(saved, [DELIVERY]);
    const opts = { inclusiveDefault: false, tradeFields: true };
    expect(docLineBody(tea!, opts)).toEqual({ productId: 'pr_tea', quantity: '3', priceIncludesTax: true, unitPricePaise: 11800, discountBps: 1000 });
    expect(docLineBody(sugar!, opts)).toEqual({ productId: 'pr_sugar', quantity: '2.5', priceIncludesTax: false, unitPricePaise: 4500, discountPaise: 500,
      description: 'Loose', tradeFields: { finish: 'Fine' } });
    expect(docLineBody(sugar!, { ...opts, tradeFields: false })).not.toHaveProperty('tradeFields');
    expect(docLineBody({ ...del!, tradeFields: { finish: 'x' } }, opts)).toEqual({ serviceItemId: 'sv_del', quantity: '1', priceIncludesTax: false, unitPricePaise: 3000 });
    // With nothing said on the row, the item's own price mode, then the shop's.
    const fresh = { ...blankLine(), productId: 'p', name: 'P', product: { id: 'p', name: 'P', priceIncludesTax: true } as never, description: ` ${'d'.repeat(600)} ` };
    expect(docLineBody(fresh, opts)).toMatchObject({ priceIncludesTax: true, description: 'd'.repeat(500) });
    expect(docLineBody({ ...fresh, product: null }, opts).priceIncludesTax).toBe(false);
  });

  it('a reopened row takes what its item lacks from the local item of that id, keeping what the paper saved', () => {
    const [tea, sugar] = rowsOfSavedLines(saved, []);
    const local = [{ id: 'loc_1', serverId: 'pr_tea', name: 'Assam tea 250 g', hsnCode: '0000', unit: 'PCS', priceIncludesTax: true, isActive: true }];
    const [t, s2] = hydrateLines([tea!, sugar!], local as never);
    expect(t!.product).toMatchObject({ id: 'pr_tea', name: 'Assam tea', hsnCode: '0902', unit: 'PCS', priceIncludesTax: true });
    expect([t!.hydrate, s2!.hydrate, s2!.product]).toEqual([undefined, undefined, sugar!.product]);
  });
});

function Host({ start, priced = true, discount = 'both', preview = null, onRows, services, kind, inclusiveDefault, itemEditor }: {
  start: DocLineRow[]; priced?: boolean; discount?: DiscountMode; preview?: PreviewReply | null; onRows?: (r: DocLineRow[]) => void;
  services?: ServicePick[]; kind?: string; inclusiveDefault?: boolean; itemEditor?: ItemEditorSlot;
}) {
  const [rows, setRows] = useState(start);
  return <DocLineGrid rows={rows} onChange={(r) => { setRows(r); onRows?.(r); }} blank={blankLine} idPrefix="t" priced={priced} discount={discount} preview={preview}
    services={services} kind={kind} inclusiveDefault={inclusiveDefault} itemEditor={itemEditor} />;
}

describe('the line grid', () => {
  it('a pick fills the row from the item and adds the next empty row; the columns follow the paper', async () => {
    await putRows('products', [{ id: 'p_tea', serverId: 'p_tea', name: 'Assam tea', hsnCode: '0902', unit: 'PCS', defaultGstRateBps: 500, sellingPricePaise: 12000, priceIncludesTax: null, isActive: true, _sync: 'synced' }] as never);
    const seen: DocLineRow[][] = [];
    render(<Host start={[blankLine()]} onRows={(r) => seen.push(r)} />);
    expect(screen.getAllByRole('columnheader').map((h) => h.textContent)).toEqual(['#', 'Item / Description', 'HSN/SAC', 'Unit', 'Qty', 'Disc. % + ₹', 'Rate (₹)', 'GST', 'Amount (₹)', '']);
    fireEvent.change(screen.getByRole('combobox', { name: 'Search items' }), { target: { value: 'assam' } });
    fireEvent.click(await screen.findByRole('option', { name: /Assam tea/ }, { timeout: 10_000 }));
    const rows = screen.getAllByTestId('doc-line');
    expect(rows).toHaveLength(2);
    const cells = within(rows[0]!).getAllByRole('cell');
    expect([cells[1]!.querySelector('b')?.textContent, ...cells.slice(2, 4).map((c) => c.textContent)]).toEqual(['Assam tea', '0902', 'PCS']);
    expect(seen.at(-1)![0]).toMatchObject({ productId: 'p_tea', price: 12000, inclusive: true, quantity: '1' });
    expect(within(rows[1]!).getByRole('combobox', { name: 'Search items' })).toBeTruthy();
  }, 20_000);

  it('the i-th row that is sent takes the i-th priced line; an item with no HSN or GST rate says so', () => {
    const preview = readPreviewReply({ totals: { totalPaise: 0 }, lines: [{ isCharge: true, lineTotalPaise: 1 }, { gstRateBps: 1200, lineTotalPaise: 22400 }] });
    render(<Host preview={preview} start={[
      filled({ name: 'Broken', quantity: '0' }),
      filled({ name: 'Sugar', product: { id: 'p2', name: 'Sugar', unit: 'KGS' } as never }),
      blankLine(),
    ]} />);
    const [bad, ok] = screen.getAllByTestId('doc-line');
    expect(bad!.getAttribute('aria-invalid')).toBe('true');
    const cells = within(ok!).getAllByRole('cell').map((c) => c.textContent);
    expect([cells[2], cells[7], cells[8]]).toEqual(['missing', '12%', '₹224.00']);
    expect(screen.getByRole('status').textContent).toBe('Each line needs a quantity above 0 (up to 3 decimals), and a rate — if you type one — in rupees with up to 2 decimals.');
  });

  it.each<[string, DiscountMode, boolean, string[]]>([
    ['percent only, no rate box', 'percent', false, ['Discount % of Tea']],
    ['rupees only', 'rupees', true, ['Discount ₹ of Tea', 'Rate of Tea']],
  ])('discount %s', (_n, discount, priced, boxes) => {
    render(<Host start={[filled({})]} discount={discount} priced={priced} />);
    const row = screen.getAllByTestId('doc-line')[0]!;
    expect(within(row).getAllByRole('textbox').map((b) => b.getAttribute('aria-label'))).toEqual(['Quantity of Tea', ...boxes]);
  });

  it('removing the only filled row leaves one empty row; "+ Add line" puts the cursor in it', async () => {
    render(<Host start={[filled({}), blankLine()]} />);
    fireEvent.click(screen.getByRole('button', { name: 'Remove' }));
    expect(screen.getAllByTestId('doc-line')).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: '+ Add line' }));
    expect(screen.getAllByTestId('doc-line')).toHaveLength(1);
    await waitFor(() => expect(document.activeElement?.getAttribute('aria-label')).toBe('Search items'));
  });
});

describe('what a paper of a known kind adds to the grid', () => {
  it('offers the shop\'s services after the items; a service without a price asks for a rate', async () => {
    const seen: DocLineRow[][] = [];
    render(<Host start={[blankLine()]} services={[DELIVERY, VISIT]} inclusiveDefault={false} onRows={(r) => seen.push(r)} />);
    fireEvent.change(screen.getByRole('combobox', { name: 'Search items' }), { target: { value: 'site' } });
    fireEvent.click(await screen.findByRole('option', { name: /Site visit/ }));
    const row = screen.getAllByTestId('doc-line')[0]!;
    expect(within(row).getAllByRole('cell').slice(2, 4).map((c) => c.textContent)).toEqual(['998719', 'NOS']);
    expect(seen.at(-1)![0]).toMatchObject({ productId: 'sv_visit', service: true, price: null, inclusive: false });
    expect(row.getAttribute('aria-invalid')).toBe('true');
    const rate = screen.getByLabelText('Rate of Site visit') as HTMLInputElement;
    expect(rate.placeholder).toBe('type price');
    fireEvent.change(rate, { target: { value: '500' } });
    expect(screen.getAllByTestId('doc-line')[0]!.getAttribute('aria-invalid')).toBeNull();
  });

  it('under each row: the price mode and a description, and the kind\'s line fields once the cloud takes trade fields', async () => {
    setTrade('retail'); setTradeSections(['optical']);
    const seen: DocLineRow[][] = [];
    const frame = () => ({ ...blankLine(), productId: 'pr_frame', name: 'Round frame', product: { id: 'pr_frame', name: 'Round frame', priceIncludesTax: true } as never });
    const { unmount } = render(<Host start={[frame()]} kind="quotation" onRows={(r) => seen.push(r)} />);
    expect(screen.queryByLabelText(/^Frame size/)).toBeNull();
    const mode = screen.getByRole('checkbox', { name: 'Price includes GST' }) as HTMLInputElement;
    expect(mode.checked).toBe(true);
    fireEvent.click(mode);
    expect(seen.at(-1)![0]!.inclusive).toBe(false);
    fireEvent.click(screen.getByRole('button', { name: '+ Add description' }));
    fireEvent.change(screen.getByLabelText('Description printed under the item'), { target: { value: 'Blue' } });
    expect(seen.at(-1)![0]!.description).toBe('Blue');
    unmount();
    localStorage.setItem(TRADE_FIELDS_VERSION_KEY, '1');
    render(<Host start={[frame()]} kind="quotation" onRows={(r) => seen.push(r)} />);
    fireEvent.change(await screen.findByLabelText(/^Frame size/), { target: { value: '52-18-140' } });
    expect(seen.at(-1)![0]!.tradeFields).toEqual({ frameSize: '52-18-140' });
    cleanup();
    // Without a kind the grid is the plain one the other papers use.
    render(<Host start={[frame()]} />);
    expect(screen.queryByRole('checkbox')).toBeNull();
    expect(screen.queryByRole('button', { name: '+ Add description' })).toBeNull();
  });

  it('reopened rows show their item\'s unit once the local items are read', async () => {
    await putRows('products', [{ id: 'pr_tea', serverId: 'pr_tea', name: 'Assam tea', unit: 'PCS', isActive: true, _sync: 'synced' }] as never);
    const seen: DocLineRow[][] = [];
    render(<Host start={[...rowsOfSavedLines([{ productId: 'pr_tea', name: 'Assam tea', hsnCode: '0902', quantity: '2' }], []), blankLine()]} onRows={(r) => seen.push(r)} />);
    await waitFor(() => expect(within(screen.getAllByTestId('doc-line')[0]!).getAllByRole('cell')[3]!.textContent).toBe('PCS'));
    expect(seen.at(-1)![0]).toMatchObject({ hydrate: undefined, quantity: '2', product: { hsnCode: '0902', unit: 'PCS' } });
  });
});

describe('"Edit item" on a filled row', () => {
  // Stands in for the item editor a screen lends the grid: it saves the item under a new name and unit.
  const opened: string[] = [];
  const editor: ItemEditorSlot = (id, onDone, onClose) => {
    opened.push(id);
    return (
      <div role="dialog" aria-label="Edit Item">
        <button type="button" onClick={() => onDone({ id: 'loc_tea', serverId: id, name: 'Assam tea 500 g', unit: 'KGS', sellingPricePaise: 15000 })}>Save</button>
        <button type="button" onClick={onClose}>Close</button>
      </div>
    );
  };
  beforeEach(() => { opened.length = 0; });

  it('opens the given editor on the row\'s item and takes the saved name and item onto the row', () => {
    const seen: DocLineRow[][] = [];
    const tea = filled({ productId: 'pr_tea', name: 'Assam tea', price: 12000, product: { id: 'pr_tea', name: 'Assam tea', unit: 'PCS', hsnCode: '0902' } as never });
    render(<Host start={[tea, blankLine()]} itemEditor={editor} onRows={(r) => seen.push(r)} />);
    fireEvent.click(screen.getByRole('button', { name: 'Edit item' }));
    expect(opened).toEqual(['pr_tea']);
    fireEvent.click(within(screen.getByRole('dialog', { name: 'Edit Item' })).getByRole('button', { name: 'Save' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    const row = screen.getAllByTestId('doc-line')[0]!;
    expect(row.querySelector('b')?.textContent).toBe('Assam tea 500 g');
    expect(within(row).getAllByRole('cell')[3]!.textContent).toBe('KGS');
    // The row keeps the id it was picked by, and the quantity typed.
    expect(seen.at(-1)![0]).toMatchObject({ productId: 'pr_tea', name: 'Assam tea 500 g', price: 15000, quantity: '1',
      product: { id: 'pr_tea', hsnCode: '0902', unit: 'KGS' } });
  });

  it('closing the editor leaves the row; services, empty rows and a screen that lends no editor offer no "Edit item"', () => {
    const tea = filled({ product: { id: 'p1', name: 'Tea' } as never });
    const { unmount } = render(<Host start={[tea, filled({ productId: 'sv_del', service: true, name: 'Home delivery', product: { id: 'sv_del', name: 'Home delivery' } as never }), blankLine()]}
      itemEditor={editor} />);
    expect(screen.getAllByRole('button', { name: 'Edit item' })).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Edit item' }));
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getAllByTestId('doc-line')[0]!.querySelector('b')?.textContent).toBe('Tea');
    unmount();
    render(<Host start={[tea, blankLine()]} />);
    expect(screen.queryByRole('button', { name: 'Edit item' })).toBeNull();
  });
});

describe('a cloth shop\'s article with sizes and colours', () => {
  const item = (id: string, name: string, more: Record<string, unknown> = {}) =>
    ({ id, serverId: id, name, hsnCode: '6109', unit: 'PCS', defaultGstRateBps: 500, sellingPricePaise: 49900, isActive: true, _sync: 'synced', ...more });
  beforeEach(async () => {
    await putRows('products', [
      item('pr_kurta', 'Cotton kurta'),
      item('pr_kurta_m', 'Cotton kurta · M · Red', { parentProductId: 'pr_kurta', variantSize: 'M', variantColour: 'Red' }),
      item('pr_kurta_l', 'Cotton kurta · L · Red', { parentProductId: 'pr_kurta', variantSize: 'L', variantColour: 'Red' }),
      item('pr_scarf', 'Silk scarf'),
    ] as never);
  });
  const pickItem = async (text: string, name: string) => {
    const boxes = screen.getAllByRole('combobox', { name: 'Search items' });
    fireEvent.change(boxes.at(-1)!, { target: { value: text } });
    fireEvent.click(await screen.findByRole('option', { name: new RegExp(`^${name}(?! ·)`) }, { timeout: 10_000 }));
  };
  const names = () => screen.getAllByTestId('doc-line').map((r) => r.querySelector('b')?.textContent ?? '');

  it('in the garments trade the sheet\'s variants replace the row, one row each with its quantity; an article without variants is picked directly', async () => {
    setTrade('garments');
    const seen: DocLineRow[][] = [];
    render(<Host start={[blankLine()]} onRows={(r) => seen.push(r)} />);
    await pickItem('kurta', 'Cotton kurta');
    const sheet = await screen.findByRole('dialog', { name: 'Cotton kurta — sizes and colours' });
    expect(seen).toHaveLength(0);
    fireEvent.change(within(sheet).getByLabelText('Quantity of M Red'), { target: { value: '3' } });
    fireEvent.change(within(sheet).getByLabelText('Quantity of L Red'), { target: { value: '2' } });
    fireEvent.click(within(sheet).getByRole('button', { name: 'Add 2 lines' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(seen.at(-1)!.map((r) => [r.productId, r.quantity, r.price])).toEqual([
      ['pr_kurta_m', '3', 49900], ['pr_kurta_l', '2', 49900], [null, '1', null],
    ]);
    await pickItem('scarf', 'Silk scarf');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(names()).toEqual(['Cotton kurta · M · Red', 'Cotton kurta · L · Red', 'Silk scarf', '']);
  }, 30_000);

  it('cancelling the sheet leaves the row empty; in another trade the article is picked as it is', async () => {
    setTrade('garments');
    const { unmount } = render(<Host start={[blankLine()]} />);
    await pickItem('kurta', 'Cotton kurta');
    fireEvent.click(within(await screen.findByRole('dialog')).getByRole('button', { name: 'Cancel' }));
    expect(names()).toEqual(['']);
    unmount();
    setTrade('retail');
    render(<Host start={[blankLine()]} />);
    await pickItem('kurta', 'Cotton kurta');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(names()).toEqual(['Cotton kurta', '']);
  }, 30_000);
});
