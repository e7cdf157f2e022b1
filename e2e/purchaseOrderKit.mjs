// The purchase order desk as a clerk works it in the browser tests: open an order from the list,
// and write a bill from it (the quantity handed on checked, then cut to what came), saved.
import assert from 'node:assert/strict';
import { until } from './lib.mjs';

export function orderScreens(page, order) {
  const open = async () => {
    await page.getByRole('button', { name: 'Purchase orders' }).click({ timeout: 30000 });
    await page.getByTestId('po-row').filter({ hasText: order.orderNumber }).click({ timeout: 30000 });
    await page.getByText('Bills against this order').waitFor({ timeout: 30000 });
  };
  const writeBill = async (expected, typed, billNo) => {
    await page.getByRole('button', { name: 'The goods came — write the bill' }).click();
    await page.getByRole('heading', { name: `Bill for ${order.orderNumber}` }).waitFor({ timeout: 30000 });
    const qty = page.getByLabel('Qty').first();
    assert.equal(await qty.inputValue(), expected);
    await qty.fill(typed);
    await page.getByLabel('Supplier bill no.').fill(billNo);
    const save = page.getByRole('button', { name: 'Save bill' });
    await until('the bill can be saved', async () => save.isEnabled(), 60000);
    await save.click();
    await page.getByText('Bill saved').waitFor({ timeout: 60000 });
  };
  return { open, writeBill };
}
