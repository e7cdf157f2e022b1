import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith } from '../../cloud/fakeCloud.testkit';
import { putRows, resetLocalDbForTests, type LocalRow } from '../../cloud/localdb';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { defaultCounterConfig } from '../config';
import { readCart } from '../cart';
import { SaleScreen } from '../SaleScreen';
import { cachedRateBoard } from '../../trades/jewellery/rateBoard';

vi.mock('../../items/beep', () => ({ scanBeep: vi.fn(), prepareBeep: vi.fn() }));

const BOARD = { day: '2026-12-15', items: [{ metal: 'GOLD', purity: '22K', ratePerGramPaise: 700000 }] };
const row = (id: string, f: Record<string, unknown>): LocalRow => ({ id, serverId: `s_${id}`, _sync: 'synced', _error: null, updatedAt: '2026-12-01T00:00:00Z', ...f });
const business = { id: 'b1', registrationType: 'regular', gstin: '24AAKFG5310M1ZE', stateCode: '24', role: 'owner', industryType: 'jewellery' };

beforeEach(async () => {
  localStorage.clear();
  await resetLocalDbForTests();
  await putRows('products', [
    row('ring', { name: 'Gold ring', barcode: 'RING-1', unit: 'PCS', hsnCode: '7113', defaultGstRateBps: 300, tradeFields: { metal: 'GOLD', purity: '22K', netWt: '2.000', making: '500' } }),
  ]);
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); });

describe('the jewellery sale screen', () => {
  it('a scan that matches no code is looked up as a tag, and the card puts the ornament on the bill at its own price', { timeout: 20000 }, async () => {
    const cloud = fakeFetch((req) => {
      if (req.path === '/metal-rates') return envelope(BOARD);
      if (req.path === '/jewellery/tags/by-no/T-77') return envelope({ status: 'IN_STOCK', tagNo: 'T-77', productId: 's_ring', netWt: '3.000', huid: 'HU1234' });
      return failure(404, 'Not here');
    });
    const config = defaultCounterConfig('jewellery')!;
    expect(config.layout.family).toBe('weight');
    render(<SaleScreen shop="b1" config={config} business={business} trade="jewellery" sections={[]} go={vi.fn()} guard={(_a, run) => run()}
      renderHeader={(s) => <header>{s}</header>} onAddCustomer={vi.fn()} />);
    // The weight counter's code loads when it is first shown.
    await screen.findByRole('button', { name: /Gold ring/ }, { timeout: 10000 });
    const box = screen.getByRole('searchbox', { name: 'Scan a barcode or type an item name' });
    fireEvent.change(box, { target: { value: 'T-77' } });
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(await screen.findByText('Tag T-77 · 3.000 g · HUID HU1234')).toBeTruthy();
    expect(screen.queryByText('No item with that code.')).toBeNull();
    // 3 g at ₹7,000 and ₹500 making.
    await screen.findByText('₹21,500.00');
    fireEvent.click(screen.getByRole('button', { name: 'Add to bill' }));
    await waitFor(() => expect(readCart('b1').lines).toHaveLength(1));
    expect(readCart('b1').lines[0]).toMatchObject({ quantity: '1', unitPricePaise: 2_150_000,
      tradeFields: expect.objectContaining({ tagNo: 'T-77', huid: 'HU1234', netWt: '3.000' }) });
    expect(cachedRateBoard('b1')?.board.items[0].ratePerGramPaise).toBe(700000);
    expect(cloud.seen.some((r) => r.path === '/metal-rates')).toBe(true);
  });
});
