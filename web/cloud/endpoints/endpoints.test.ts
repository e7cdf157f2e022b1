import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createScheduler } from '../scheduler';
import { resetSessionForTests, setSession, currentSession } from '../session';
import { resetTransportForTests, useScheduler } from '../transport';
import { resetLocalDbForTests } from '../localdb';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../fakeCloud.testkit';
import {
  businessName, cancelInvoice, downloadToFile, channelFlags, createInvoice, getContact, getNumberingSeries, issueInvoice, listContacts,
  listGenericCollection, listMyBusinesses, lookupGstin, recordInvoicePayment, searchRecords, stockByProduct,
  switchBusiness, updateContact,
} from './index';
import { p, query, readAllPages } from './request';

const qs = (r: SeenRequest) => r.url.slice(r.url.indexOf('?') + 1);

beforeEach(async () => {
  resetTransportForTests();
  resetSessionForTests();
  await resetLocalDbForTests();
  useScheduler(createScheduler({ sleep: async () => undefined }));
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r',
    expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});

afterEach(() => vi.unstubAllGlobals());

describe('building requests', () => {
  it('encodes every path segment and refuses ids that would change the path', () => {
    expect(p`/contacts/${'a/b?c#d'}/ledger`).toBe('/contacts/a%2Fb%3Fc%23d/ledger');
    expect(p`/invoices/${12}`).toBe('/invoices/12');
    for (const bad of ['', '.', '..']) expect(() => p`/contacts/${bad}`).toThrow('That record id is not valid.');
  });

  it('leaves out empty, false and blank keys and writes "?" only when a key is set', () => {
    expect(query({ page: 1, search: '  tea  ', tag: '', forSale: false, x: undefined, y: null, n: 0 })).toBe('?page=1&search=tea&n=0');
    expect(query({ search: '   ' })).toBe('');
    expect(query({ q: 'a&b=c' })).toBe('?q=a%26b%3Dc');
  });

  it('percent-encodes a GSTIN after trimming and upper-casing it', async () => {
    const { seen } = fakeFetch(() => envelope({}));
    await lookupGstin(' 24aaacb1234c1z5 ');
    await getContact('x/../../admin');
    expect(seen.map((s) => s.path)).toEqual(['/gstin/24AAACB1234C1Z5', '/contacts/x%2F..%2F..%2Fadmin']);
  });
});

describe('lists', () => {
  it('lists suppliers by side, and once more by type when the cloud answers 400', async () => {
    const { seen } = fakeFetch((req) => (req.url.includes('side=') ? failure(400, 'Unknown filter side') : envelope({ items: [{ id: 1 }] })));
    const reply = await listContacts({ side: 'VENDOR' });
    expect(seen.map(qs)).toEqual(['page=1&limit=20&isActive=true&side=VENDOR', 'page=1&limit=20&isActive=true&type=VENDOR']);
    expect(reply.items).toEqual([{ id: 1 }]);
    seen.length = 0;
    await listContacts({ search: ' ravi ' });
    expect(seen.map(qs)).toEqual(['page=1&limit=20&isActive=true&search=ravi&type=BOTH']);
  });

  it('does not retry another failure of a side query', async () => {
    const { seen } = fakeFetch(() => failure(403, 'Not allowed'));
    await expect(listContacts({ side: 'CUSTOMER' })).rejects.toMatchObject({ status: 403 });
    expect(seen).toHaveLength(1);
  });

  it('reads every page up to 50 and says the list was cut', async () => {
    const pages: number[] = [];
    const reply = await readAllPages<number>(async (page) => { pages.push(page); return { items: [page], pagination: { totalPages: 80 } }; });
    expect(pages).toEqual(Array.from({ length: 50 }, (_, i) => i + 1));
    expect(reply.items).toHaveLength(50);
    expect(reply.truncated).toBe(true);
    const short = await readAllPages<number>(async (page) => ({ items: [page], pagination: { totalPages: 2 } }));
    expect([short.items, short.truncated]).toEqual([[1, 2], false]);
  });

  it('maps stock levels over every page of inventory items', async () => {
    fakeFetch((req) => envelope({
      items: [{ productId: req.url.includes('page=1') ? 7 : 8, quantityOnHand: 3.5, reorderLevel: 2 }],
      pagination: { totalPages: 2 },
    }));
    const { levels, truncated } = await stockByProduct();
    expect(levels.get('7')).toEqual({ onHand: 3.5, reorderLevel: 2, stockValuePaise: null, batchNo: null, batchExpiry: null });
    expect(levels.has('8')).toBe(true);
    expect(truncated).toBe(false);
  });

  it('a caller that joins shares the stock sweep under way; a plain call, or one after the sweep ended, reads again', async () => {
    const { seen } = fakeFetch(() => envelope({ items: [{ productId: 7, quantityOnHand: 1 }], pagination: { totalPages: 1 } }));
    const first = stockByProduct();
    const joined = stockByProduct({ join: true });
    expect(joined).toBe(first);
    const own = stockByProduct();
    expect(own).not.toBe(first);
    expect((await joined).levels.get('7')?.onHand).toBe(1);
    await own;
    expect(seen).toHaveLength(2);
    await stockByProduct({ join: true });
    expect(seen).toHaveLength(3);
  });

  it('reads a generic collection only from the allowed names and maps its rows', async () => {
    const { seen } = fakeFetch(() => envelope({ debitNotes: [{ id: 4, debitNoteNumber: 'DN-4', debitNoteDate: '2026-05-01',
      contact: { displayName: 'Mehta Traders' }, grandTotalPaise: 11800, stage: 'OPEN' }], meta: { total: 9 } }));
    expect(await listGenericCollection('debit-notes')).toEqual({ total: 9, rows: [
      { id: '4', number: 'DN-4', date: '2026-05-01', partyName: 'Mehta Traders', amountPaise: 11800, status: 'OPEN' }] });
    await expect(listGenericCollection('../auth/me')).rejects.toThrow('That list is not known here.');
    expect(seen.map((s) => s.path)).toEqual(['/debit-notes?page=1&limit=20']);
  });
});

describe('bills and payments', () => {
  it('creates with the INV series, issues without a body when nothing is given, cancels with an empty object', async () => {
    const { seen } = fakeFetch(() => envelope({ id: 'inv-1' }));
    await createInvoice({ contactId: 'c1', lines: [] }, 'k-create');
    await issueInvoice('inv-1', null, null, 'k-issue');
    await issueInvoice('inv-1', 'g1');
    await cancelInvoice('inv-1', '   ', '');
    expect(seen[0].body).toEqual({ series: 'INV', contactId: 'c1', lines: [] });
    expect(seen[0].headers['idempotency-key']).toBe('k-create');
    expect([seen[1].path, seen[1].body, seen[1].headers['idempotency-key']]).toEqual(['/invoices/inv-1/issue', null, 'k-issue']);
    expect(seen[2].body).toEqual({ godownId: 'g1' });
    expect(seen[3].body).toEqual({});
  });

  it('sends the base version and device id with a contact edit', async () => {
    const { seen } = fakeFetch(() => envelope({}));
    await updateContact('c 1', { name: 'x' }, '2026-04-01T00:00:00Z');
    expect(seen[0]).toMatchObject({ method: 'PATCH', path: '/contacts/c%201' });
    expect(seen[0].headers['x-base-version']).toBe('2026-04-01T00:00:00Z');
    expect(seen[0].headers['x-device-id']).toMatch(/^desk-/);
  });

  it('cancels a cash payment whose allocation breaks the cash limit and passes the refusal on', async () => {
    const { seen } = fakeFetch((req) => {
      if (req.path === '/payments') return envelope({ id: 'pay-9' });
      if (req.path.endsWith('/allocate')) return failure(422, 'Cash over Rs 2 lakh in a day is not allowed', { code: 'CASH_LIMIT_DAY' });
      return envelope({});
    });
    const err = await recordInvoicePayment({ source: 'CASH', amountPaise: 25000000, contactId: 'c1', reference: '  ',
      invoices: [{ invoiceId: 'inv-1', amountPaise: 25000000 }] }).catch((e: unknown) => e);
    expect(err).toMatchObject({ status: 422, details: { code: 'CASH_LIMIT_DAY' } });
    expect(seen.map((s) => `${s.method} ${s.path}`)).toEqual(['POST /payments', 'POST /payments/pay-9/allocate', 'POST /payments/pay-9/cancel']);
    expect(seen[0].body).toEqual({ source: 'CASH', amountPaise: 25000000, contactId: 'c1', forInvoices: [{ invoiceId: 'inv-1', amountPaise: 25000000 }] });
    expect(seen[2].body).toEqual({ reason: 'Refused: Cash over Rs 2 lakh in a day is not allowed' });
  });

  it('sends cheque details trimmed and no invoice list for a cheque', async () => {
    const { seen } = fakeFetch((req) => envelope(req.path === '/payments' ? { id: 'p1' } : {}));
    await recordInvoicePayment({ source: 'CHEQUE', amountPaise: 100, chequeDate: ' 2026-06-01 ', chequeBank: ' SBI ',
      invoices: [{ invoiceId: 'i', amountPaise: 100 }] });
    expect(seen[0].body).toEqual({ source: 'CHEQUE', amountPaise: 100, chequeDate: '2026-06-01', chequeBank: 'SBI' });
    expect(seen[1].body).toEqual({ allocations: [{ invoiceId: 'i', amountPaise: 100 }] });
  });
});

describe('files', () => {
  it('fails a download to file with the server text or "Could not download that file (n)"', async () => {
    fakeFetch((req) => (req.path.startsWith('/a') ? failure(404, 'That bill has no PDF yet') : new Response('oops', { status: 502 })));
    await expect(downloadToFile('/a.pdf', 'a.pdf')).rejects.toMatchObject({ status: 404, message: 'That bill has no PDF yet' });
    await expect(downloadToFile('/b.pdf', 'b.pdf')).rejects.toMatchObject({ status: 502, message: 'Could not download that file (502)' });
  });
});

describe('shops and look-ups', () => {
  it('names a shop by trade name, legal name or "Unnamed business"', () => {
    expect(businessName({ tradeName: '  Shree Stores ', legalName: 'X' })).toBe('Shree Stores');
    expect(businessName({ tradeName: ' ', legalName: ' Shree Pvt Ltd ' })).toBe('Shree Pvt Ltd');
    expect(businessName({})).toBe('Unnamed business');
  });

  it('keeps the shop state and switches the session on a change of shop', async () => {
    const other = tokenWith({ businessId: 'b2', sub: 'u1', role: 'staff', ctry: 'IN' });
    fakeFetch((req) => (req.path === '/businesses/me'
      ? envelope([{ id: 'b1', tradeName: 'Shree', stateCode: '24' }, { id: 'b2', legalName: 'Two' }])
      : envelope({ accessToken: other, refreshToken: 'r2', expiresIn: 900 })));
    await listMyBusinesses();
    expect(localStorage.getItem('vq.shopState')).toBe('24');
    await switchBusiness('b2');
    expect(currentSession()).toMatchObject({ businessId: 'b2', refreshToken: 'r2' });
  });

  it('keeps the channel flags five minutes and falls back to the last answer', async () => {
    let t = 0;
    let fail = false;
    const { seen } = fakeFetch(() => (fail ? failure(500, 'x') : envelope({ registration: { sms: true, whatsapp: 'yes' } })));
    const first = await channelFlags(() => t);
    expect([first.sms, first.whatsapp, first.einvoice]).toEqual([true, false, false]);
    t = 299_000;
    await channelFlags(() => t);
    expect(seen).toHaveLength(1);
    t = 301_000;
    fail = true;
    expect((await channelFlags(() => t)).sms).toBe(true);
  });

  it('leaves the per-device offline series out of the numbering list', async () => {
    fakeFetch(() => envelope({ series: ['INV', 'INVD1', 'INVM12', 'POS', 'DESK', 'MOB', 'CASH', 'BILLP3', 'BILL', 'INVX1']
      .map((name) => ({ name })), invoiceNext: { name: 'BILL' } }));
    const r = await getNumberingSeries();
    expect(r.series.map((s) => s.name)).toEqual(['INV', 'CASH', 'BILL', 'INVX1']);
    expect(r.maxFormatLength).toBe(16);
  });

  it('does not send a search shorter than two characters', async () => {
    const { seen } = fakeFetch(() => envelope([]));
    expect(await searchRecords(' a ')).toBeNull();
    await searchRecords(' ab ');
    expect(seen.map(qs)).toEqual(['q=ab&scope=all&limit=5']);
  });
});
