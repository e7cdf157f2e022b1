// The kit's line grid against rows held by a small host, the way the sales papers hold theirs.
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, fakeFetch, tokenWith } from '../../cloud/fakeCloud.testkit';
import { putRows, resetLocalDbForTests } from '../../cloud/localdb';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { readPreviewReply, type PreviewReply } from '../invoiceDraft';
import { DocLineGrid, type DiscountMode } from './DocLineGrid';
import { blankLine, dropLine, isFilledLine, reserveLineKeys, withBlankEnd, type DocLineRow } from './lineRows';

beforeEach(async () => {
  await resetLocalDbForTests();
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
  fakeFetch(() => envelope({ items: [] }));
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); });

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

function Host({ start, priced = true, discount = 'both', preview = null, onRows }: {
  start: DocLineRow[]; priced?: boolean; discount?: DiscountMode; preview?: PreviewReply | null; onRows?: (r: DocLineRow[]) => void;
}) {
  const [rows, setRows] = useState(start);
  return <DocLineGrid rows={rows} onChange={(r) => { setRows(r); onRows?.(r); }} blank={blankLine} idPrefix="t" priced={priced} discount={discount} preview={preview} />;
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
