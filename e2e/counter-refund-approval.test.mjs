// A cashier's cash refund at the counter in Chromium against the stand-in cloud: Kiran (a cashier)
// sells a tea, takes it back through Returns and tries to hand the money back on his own; the cloud
// refuses it, and the manager's PIN typed on the prompt it asks for approves that one note and amount.
// The money goes back once, and the approval cannot be used again. Screenshots of the prompt and of
// the refusal at 1440 x 900 and 1024 x 600 are kept under e2e/artifacts/. Talks only to the
// stand-in cloud on 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshotsAtSizes, until } from './lib.mjs';
import { sellTeaForCash, standAtCounter } from './counterFlow.mjs';

const PIN = '7315';
const OWNER = 'ramesh@ganesh-kirana.example';

let stand; let cloud; let page; let owner; let get;
before(async () => {
  // The shop's sign-in on its counter, and Kiran, a cashier, at it.
  stand = await standAtCounter(PIN, { email: OWNER, staff: 'Kiran' });
  ({ cloud, page, owner, get } = stand);
});
after(async () => { await stand?.stop(); });

const typePin = async (pin) => { await page.keyboard.type(pin); await page.keyboard.press('Enter'); };
const managerAsk = () => page.getByRole('dialog', { name: 'Manager’s PIN needed' });
async function hetalApproves() {
  const ask = managerAsk();
  await ask.getByRole('button', { name: /Hetal/ }).click();
  await typePin(PIN);
  await ask.waitFor({ state: 'detached', timeout: 15000 });
}

test('a cashier is refused a cash refund without a manager, and with the manager\'s PIN it goes through once', { timeout: 180000 }, async () => {
  const saved = await sellTeaForCash(page);
  await saved.getByRole('button', { name: 'New sale' }).click();
  const bill = await until('the paid bill in the cloud', async () => {
    const list = await get('/invoices?status=ISSUED&limit=20');
    const row = (list.items ?? list).find((b) => b.lines?.some((l) => l.productId === 'pr_tea') && b.balanceDuePaise === 0);
    return row ? get(`/invoices/${row.id}`) : null;
  }, 60000);

  // Returns is guarded for a cashier: the manager lets him open it.
  await page.getByRole('button', { name: 'Returns' }).click();
  await managerAsk().getByText('A manager must approve: Refund').waitFor({ timeout: 10000 });
  await hetalApproves();
  const find = page.getByRole('dialog', { name: 'Return' });
  await find.getByLabel('Bill number').fill(bill.invoiceNumber);
  await find.getByRole('button', { name: 'Find' }).click();
  await find.getByRole('button', { name: bill.invoiceNumber }).click();
  const qty = page.getByLabel('Quantity coming back: Assam tea 250 g');
  await qty.waitFor({ timeout: 20000 });
  await page.getByLabel(/^Reason/).selectOption('Wrong item');
  await qty.fill('1');
  await page.getByRole('button', { name: 'Save draft note' }).click();
  await page.getByRole('button', { name: 'Issue credit note' }).click();
  await page.getByRole('button', { name: 'Yes, issue it' }).click();
  await page.getByRole('heading', { name: /^Credit Note CN\// }).waitFor({ timeout: 20000 });
  const note = await until('the issued note', async () => (await get('/credit-notes?status=ISSUED&limit=20')).items.find((n) => n.originalInvoiceId === bill.id), 20000);

  // The hand-back itself: the cloud holds it for a manager's approval of this note and amount.
  const card = page.getByRole('region', { name: 'Pay it back' });
  const payBack = async () => {
    await card.getByRole('radio', { name: 'Cash' }).click();
    await card.getByRole('button', { name: /^Pay ₹140\.00 back/ }).click();
    await card.getByRole('button', { name: 'Yes, record it' }).click();
  };
  await payBack();
  await managerAsk().getByText('A manager must approve: Refund').waitFor({ timeout: 15000 });
  await screenshotsAtSizes(page, 'refund-approval-asked');
  // No manager comes: the cashier closes the prompt, and nothing is handed back.
  await managerAsk().getByRole('button', { name: 'Close' }).click();
  await card.getByRole('alert').filter({ hasText: 'A manager must approve this first.' }).waitFor({ timeout: 15000 });
  await screenshotsAtSizes(page, 'refund-approval-refused');
  assert.equal((await get(`/credit-notes/${note.id}/pay-back`)).paidBackPaise, 0);

  // The manager's PIN on the prompt: the money goes back once.
  await payBack();
  await hetalApproves();
  await page.getByTestId('paid-back').waitFor({ timeout: 20000 });
  assert.match(await page.getByTestId('paid-back').textContent(), /₹140\.00 paid back to/);
  assert.equal((await get(`/credit-notes/${note.id}/pay-back`)).paidBackPaise, note.totalPaise);

  // The approval was made by Hetal's PIN for this note and amount, asked by Kiran, and is used up.
  const approvals = (await get('/pos/approvals')).approvals.filter((a) => a.targetId === note.id);
  assert.deepEqual(approvals.map((a) => [a.action, a.staffId, a.askedStaffId, a.amountPaise, a.via, typeof a.usedAt]),
    [['refund', 'st_hetal', 'st_kiran', note.totalPaise, 'online', 'string']]);
  const payment = (await get('/payments?page=1&limit=100')).items.find((p) => p.allocations?.some((a) => a.invoiceId === bill.id));
  const again = await cloud.request('POST', `/payments/${payment.id}/refund`,
    { amountPaise: note.totalPaise, reason: 'Again', counterStaffId: 'st_kiran', approvalId: approvals[0].id }, owner.accessToken);
  // Refused, either for the used approval or because nothing is left to hand back on that payment.
  assert.ok([403, 422].includes(again.status), `${again.status} ${JSON.stringify(again.body)}`);
  const after = (await get('/pos/approvals')).approvals.filter((a) => a.targetId === note.id);
  assert.deepEqual(after.map((a) => a.id), [approvals[0].id], 'no new approval came of it');
});
