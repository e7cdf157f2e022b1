// A return at the counter in Chromium against the stand-in cloud: three teas sold for cash, one
// brought back through the counter's Returns and handed back in cash. The note's GST is a third of
// the bill's to the paisa, the shelf has one more tea, the books show the note and the cash paid out,
// and a second return of three is refused. A note issued and not yet paid back is changed from one
// tea to two with a reason: its number stays, the shelf and the credit follow, and its history
// keeps the reason.
// Talks only to the stand-in cloud on 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshotsAtSizes, until } from './lib.mjs';
import { TEA_BARCODE, payExactCash, standAtCounter } from './counterFlow.mjs';

const PIN = '5931';
const OWNER = 'ramesh@ganesh-kirana.example';

let stand; let cloud; let page; let owner; let get;
before(async () => {
  // A manager at the counter: Returns asks no one else's PIN.
  stand = await standAtCounter(PIN, { email: OWNER, staff: 'Hetal' });
  ({ cloud, page, owner, get } = stand);
});
after(async () => { await stand?.stop(); });

// Each account's balance in the books (debit less credit) by its code.
const ledgerBalances = async () => Object.fromEntries((await get('/accounting/ledgers')).accounts.map((a) => [a.code, a.balancePaise]));
const teaOnHand = async () => Number((await get('/inventory-items/by-product/pr_tea')).quantityOnHand);

test('three teas sold, one returned with cash back, three more refused', { timeout: 180000 }, async () => {
  const stockBefore = await teaOnHand();
  await page.getByRole('button', { name: /Assam tea 250 g/ }).first().focus();
  for (let i = 0; i < 3; i += 1) {
    await page.keyboard.type(TEA_BARCODE, { delay: 0 });
    await page.keyboard.press('Enter');
  }
  await until('three teas on the cart', () => page.locator('.pos-line input[aria-label="Quantity"]').first().inputValue().then((v) => v === '3'), 15000);
  const saved = await payExactCash(page);
  await saved.getByRole('button', { name: 'New sale' }).click();

  // The sale reaches the cloud as an issued, paid bill.
  const bill = await until('the bill in the cloud', async () => {
    const list = await get('/invoices?status=ISSUED&limit=20');
    const row = (list.items ?? list).find((b) => b.lines?.some((l) => l.productId === 'pr_tea' && l.quantity === '3') && b.balanceDuePaise === 0);
    return row ? get(`/invoices/${row.id}`) : null;
  }, 60000);
  assert.equal(await teaOnHand(), stockBefore - 3);
  const booksBefore = await ledgerBalances();

  await page.getByRole('button', { name: 'Returns' }).click();
  const find = page.getByRole('dialog', { name: 'Return' });
  await find.getByLabel('Bill number').fill(bill.invoiceNumber);
  await find.getByRole('button', { name: 'Find' }).click();
  await find.getByRole('button', { name: bill.invoiceNumber }).click();

  const qty = page.getByLabel('Quantity coming back: Assam tea 250 g');
  await qty.waitFor({ timeout: 20000 });
  await page.getByLabel(/^Reason/).selectOption('Wrong item');
  await qty.fill('1');
  await screenshotsAtSizes(page, 'returns-form');
  await page.getByRole('button', { name: 'Save draft note' }).click();
  await page.getByRole('heading', { name: 'Credit Note (draft)' }).waitFor({ timeout: 20000 });
  await page.getByRole('button', { name: 'Issue credit note' }).click();
  await page.getByRole('button', { name: 'Yes, issue it' }).click();
  await page.getByRole('heading', { name: /^Credit Note CN\// }).waitFor({ timeout: 20000 });

  const card = page.getByRole('region', { name: 'Pay it back' });
  await card.getByText('had paid this bill').waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'returns-issued');
  await card.getByRole('radio', { name: 'Cash' }).click();
  await card.getByRole('button', { name: /^Pay ₹140\.00 back/ }).click();
  await card.getByRole('button', { name: 'Yes, record it' }).click();
  await page.getByTestId('paid-back').waitFor({ timeout: 20000 });
  assert.match(await page.getByTestId('paid-back').textContent(), /₹140\.00 paid back to/);

  const notes = (await get(`/credit-notes?status=ISSUED&limit=20`)).items.filter((n) => n.originalInvoiceId === bill.id);
  assert.equal(notes.length, 1);
  const note = notes[0];
  assert.equal(note.totalTaxPaise, Math.round(bill.totalTaxPaise / 3));
  assert.equal(note.totalPaise, bill.totalPaise / 3);
  assert.equal((await get(`/credit-notes/${note.id}/pay-back`)).paidBackPaise, note.totalPaise);
  assert.equal(await teaOnHand(), stockBefore - 2);

  // The books: sales and GST down by the note's share, the cash handed back out of the cash in hand,
  // the customer square again, and the books still balanced.
  const booksAfter = await ledgerBalances();
  const moved = (code) => (booksAfter[code] ?? 0) - (booksBefore[code] ?? 0);
  assert.equal(moved('4000'), note.totalPaise - note.totalTaxPaise);
  assert.equal(moved('2200'), note.totalTaxPaise);
  assert.equal(moved('1000'), -note.totalPaise);
  assert.equal(moved('1100'), 0);
  assert.equal((await get('/accounting/reports/balance-sheet')).balanced, true);
  const dayBook = (await get('/accounting/daybook')).rows.filter((r) => r.voucherNumber === note.creditNoteNumber).map((r) => r.voucherType);
  assert.deepEqual(dayBook, ['CREDIT_NOTE', 'PAYMENT_OUT']);

  // Only two are left to come back: a return of three is refused by the cloud and nothing is made.
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.getByRole('button', { name: /^Against / }).click();
  // The note's own action bar has a "More actions" too: wait for the bill's.
  await page.getByRole('heading', { name: bill.invoiceNumber }).waitFor({ timeout: 30000 });
  await page.getByRole('button', { name: 'More actions' }).click();
  await page.getByRole('menuitem', { name: 'Return (credit note)' }).click();
  await qty.waitFor({ timeout: 20000 });
  await page.getByLabel(/^Reason/).selectOption({ label: 'Other — type your own' });
  await page.getByLabel('Type the reason').fill('Changed their mind');
  await qty.fill('3');
  await page.getByRole('button', { name: 'Save draft note' }).click();
  await page.getByRole('alert').filter({ hasText: 'can still come back' }).waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'returns-refused');
  assert.equal((await get('/credit-notes?limit=20')).items.filter((n) => n.originalInvoiceId === bill.id).length, 1);
  assert.equal(await teaOnHand(), stockBefore - 2);
});

test('an issued note changed from one of three to two keeps its number, and its history the reason', { timeout: 180000 }, async () => {
  await page.setViewportSize({ width: 1440, height: 900 });
  const call = async (method, path, body) => {
    const r = await cloud.request(method, path, body, owner.accessToken);
    assert.ok(r.status < 300, `${method} ${path}: ${JSON.stringify(r.body)}`);
    return r.body.data;
  };
  const stockBefore = await teaOnHand();
  // Three teas billed to a customer who paid for them.
  const buyer = await call('POST', '/contacts', { displayName: 'Edit Esha', type: 'CUSTOMER', stateCode: '24' });
  const made = await call('POST', '/invoices', { contactId: buyer.id, lines: [{ productId: 'pr_tea', quantity: '3' }] });
  const bill = await call('POST', `/invoices/${made.id}/issue`, {});
  const paid = await call('POST', '/payments', { source: 'CASH', amountPaise: bill.totalPaise, contactId: buyer.id });
  await call('POST', `/payments/${paid.id}/allocate`, { allocations: [{ invoiceId: bill.id, amountPaise: bill.totalPaise }] });

  // From the list of notes, a new return against that bill.
  await page.getByRole('button', { name: 'Cancel' }).last().click();
  await page.getByRole('button', { name: /^\+ New/ }).click();
  await page.locator('#cn-invoice').click();
  await page.locator('#cn-invoice').fill(bill.invoiceNumber);
  await page.getByRole('option').filter({ hasText: bill.invoiceNumber }).first().click();
  const qty = page.getByLabel('Quantity coming back: Assam tea 250 g');
  await qty.waitFor({ timeout: 20000 });
  await page.getByLabel(/^Reason/).selectOption('Wrong item');
  await qty.fill('1');
  await page.getByRole('button', { name: 'Save draft note' }).click();
  await page.getByRole('button', { name: 'Issue credit note' }).click();
  await page.getByRole('button', { name: 'Yes, issue it' }).click();
  const heading = page.getByRole('heading', { name: /^Credit Note CN\// });
  await heading.waitFor({ timeout: 20000 });
  const number = (await heading.textContent()).replace('Credit Note ', '');
  assert.equal(await teaOnHand(), stockBefore - 2);

  // Changed before anything is paid back: the form keeps the number and date, and the cloud asks why.
  await page.getByRole('button', { name: 'Edit', exact: true }).click();
  await page.getByText(`Edit credit note ${number}`).waitFor({ timeout: 20000 });
  await qty.waitFor({ timeout: 20000 });
  assert.equal(await page.getByLabel('Note date').isDisabled(), true);
  await qty.fill('2');
  await screenshotsAtSizes(page, 'returns-edit');
  await page.getByRole('button', { name: 'Save changes' }).click();
  const why = page.getByRole('dialog', { name: 'Why are you changing this?' });
  await why.getByRole('textbox').fill('Two packets came back torn');
  await why.getByRole('button', { name: 'Confirm' }).click();
  await page.getByRole('heading', { name: `Credit Note ${number}` }).waitFor({ timeout: 20000 });

  const note = await until('the changed note', async () => {
    const n = (await get('/credit-notes?status=ISSUED&limit=50')).items.find((x) => x.originalInvoiceId === bill.id);
    return n?.lines?.[0]?.quantity === '2' ? n : null;
  }, 20000);
  assert.equal(note.creditNoteNumber, number);
  assert.equal(note.totalPaise, Math.round((bill.totalPaise * 2) / 3));
  assert.equal(note.totalTaxPaise, Math.round((bill.totalTaxPaise * 2) / 3));
  assert.equal(await teaOnHand(), stockBefore - 1);
  assert.equal((await get(`/credit-notes/${note.id}/pay-back`)).owedPaise, note.totalPaise);
  await page.getByRole('region', { name: 'Pay it back' }).getByText(/₹280\.00 is owed back/).waitFor({ timeout: 20000 });

  await page.getByRole('button', { name: 'History', exact: true }).click();
  const history = page.getByRole('dialog', { name: 'History' });
  await history.getByText('Two packets came back torn').waitFor({ timeout: 20000 });
  assert.deepEqual(await history.getByTestId('history-row').evaluateAll((rows) => rows.map((r) => r.cells[1].textContent)), ['Changed', 'Issued']);
  await screenshotsAtSizes(page, 'returns-history');
  await history.getByRole('button', { name: 'Close' }).click();
});
