import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { newInstallId } from './ids';
import { installId, forgetKeptForTests, keepValue, keptValue, loadKept } from './kept';
import { meta, resetLocalDbForTests, setMeta, wipe } from './localdb';
import { readCart, saveCart, type CounterCart } from '../counter/cart';

const CART: CounterCart = { lines: [{ key: 'k1', item: { id: 'p1', name: 'Tea' }, quantity: '2' }], customerId: null };
const ISSUED = { sig: 's', bill: { id: 'inv-1', number: 'INV-1', totalPaise: 500 } };

/** A restart of the window: what the page read is gone and the start reads the database again. */
async function restart(storage: Storage | null = localStorage): Promise<void> {
  forgetKeptForTests();
  await loadKept(newInstallId, storage);
}

beforeEach(async () => {
  forgetKeptForTests();
  await resetLocalDbForTests();
});
afterEach(async () => { await resetLocalDbForTests(); });

describe('records kept in the local database', () => {
  it('a fresh computer gets its install id on disk at the first start and keeps it across restarts', async () => {
    await loadKept(newInstallId);
    const id = installId();
    expect(id).toMatch(/^desk-[0-9a-f-]{36}$/);
    expect(await meta('vq-install-id')).toBe(id);
    // Browser storage lost in a crash changes nothing.
    localStorage.clear();
    await restart();
    expect(installId()).toBe(id);
  });

  it('an id the page used before the start read answered is the one kept', async () => {
    const early = installId();
    await loadKept(newInstallId);
    expect(installId()).toBe(early);
    await restart();
    expect(installId()).toBe(early);
  });

  it('an existing install moves its browser copies over: the id, the cart and the issued bill; moved copies leave browser storage but the id', async () => {
    localStorage.setItem('vq-install-id', 'desk-old');
    localStorage.setItem('vq.pos.cart.b1', JSON.stringify(CART));
    localStorage.setItem('vq.counter.issuedBill', JSON.stringify(ISSUED));
    localStorage.setItem('vq.pos.cart.b2', '{broken');
    localStorage.setItem('vq.pos.stock.b1', '{}');
    await loadKept(newInstallId);
    expect(installId()).toBe('desk-old');
    expect(readCart('b1')).toEqual(CART);
    expect(await meta('vq.pos.cart.b1')).toEqual(CART);
    expect(await meta('vq.counter.issuedBill')).toEqual(ISSUED);
    // Unreadable copies are not moved; keys that are not kept records are left alone.
    expect(await meta('vq.pos.cart.b2')).toBeUndefined();
    expect(Object.keys(localStorage).sort()).toEqual(['vq-install-id', 'vq.pos.cart.b2', 'vq.pos.stock.b1']);
    // With browser storage gone, the next start still has all of it.
    localStorage.clear();
    await restart();
    expect(installId()).toBe('desk-old');
    expect(readCart('b1')).toEqual(CART);
    expect(keptValue('vq.counter.issuedBill')).toEqual(ISSUED);
  });

  it("the database's value wins over a browser copy", async () => {
    await setMeta('vq-install-id', 'desk-db');
    await setMeta('vq.pos.cart.b1', { lines: [], customerId: null });
    localStorage.setItem('vq-install-id', 'desk-browser');
    localStorage.setItem('vq.pos.cart.b1', JSON.stringify(CART));
    await loadKept(newInstallId);
    expect(installId()).toBe('desk-db');
    expect(readCart('b1').lines).toEqual([]);
  });

  it('a cart emptied by a sale stays empty after a restart, and a cart never saved reads as empty', async () => {
    await loadKept(newInstallId);
    saveCart('b1', CART);
    saveCart('b1', { lines: [], customerId: null });
    await keepValue('probe', 1);  // writes are committed in order: this one after the two carts
    await restart();
    expect(readCart('b1').lines).toEqual([]);
    expect(readCart('other-shop')).toEqual({ lines: [], customerId: null });
  });

  it('a wipe empties the cart and the issued bill but keeps the install id, in the database and in this page', async () => {
    await loadKept(newInstallId);
    const id = installId();
    saveCart('b1', CART);
    await keepValue('vq.counter.issuedBill', ISSUED);
    await wipe();
    expect(readCart('b1').lines).toEqual([]);
    expect(keptValue('vq.counter.issuedBill')).toBeUndefined();
    expect(installId()).toBe(id);
    await restart(null);
    expect(installId()).toBe(id);
    expect(await meta('vq.pos.cart.b1')).toBeUndefined();
  });
});
