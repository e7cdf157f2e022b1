import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createScheduler } from '../scheduler';
import { resetSessionForTests, setSession } from '../session';
import { resetTransportForTests, useScheduler } from '../transport';
import { envelope, fakeFetch, tokenWith, type SeenRequest } from '../fakeCloud.testkit';
import {
  CATALOGUE_OPERATIONS, DOCUMENT_OPERATIONS, TRADE_OPERATIONS, cancelEInvoice, documentCalls, tradeCalls,
} from './catalogue';
import { listGenericCollection } from './generic';

beforeEach(() => {
  resetTransportForTests();
  resetSessionForTests();
  useScheduler(createScheduler({ sleep: async () => undefined }));
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r',
    expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});

afterEach(() => vi.unstubAllGlobals());

const qs = (r: SeenRequest) => (r.url.includes('?') ? r.url.slice(r.url.indexOf('?') + 1) : '');
const bare = (r: SeenRequest) => r.path.split('?')[0];
type AnyCall = (...args: unknown[]) => Promise<unknown>;
const allCalls = { ...documentCalls, ...tradeCalls } as unknown as Record<string, AnyCall>;

describe('the operation table', () => {
  it('reads every row into one operation with a sound path, key rule and queue flag', () => {
    expect(CATALOGUE_OPERATIONS).toHaveLength(Object.keys(DOCUMENT_OPERATIONS).length + Object.keys(TRADE_OPERATIONS).length);
    expect(CATALOGUE_OPERATIONS.length).toBeGreaterThan(1100);
    expect(new Set(CATALOGUE_OPERATIONS.map((o) => o.name)).size).toBe(CATALOGUE_OPERATIONS.length);
    const signatures = CATALOGUE_OPERATIONS.map((o) => `${o.method} ${o.path} ${JSON.stringify(o.defaults)}`);
    expect(new Set(signatures).size).toBe(signatures.length);
    for (const op of CATALOGUE_OPERATIONS) {
      const where = `${op.name} ${op.method} ${op.path}`;
      expect(op.path, where).toMatch(/^(\/([a-z0-9.-]+|\{id\}|\{id\}-[a-z]+|\{trade\}))+$/);
      expect(op.key !== 'none', where).toBe(op.method === 'POST' && !op.path.endsWith('/preview'));
      if (op.queueable) expect(op.method, where).not.toBe('GET');
      if (op.raw || op.csv || op.allPages) expect(op.method, where).toBe('GET');
    }
  });

  it('marks the writes the offline keep may queue, and only those', () => {
    const find = (method: string, path: string) => CATALOGUE_OPERATIONS.find((o) => o.method === method && o.path === path);
    for (const [m, path] of [['POST', '/rentals/{id}/return'], ['PATCH', '/enrolments/{id}'], ['POST', '/mandi/lots'],
      ['PUT', '/pharmacy/batches/{id}/short-expiry'], ['POST', '/amc/visits/{id}/skip'], ['PUT', '/care/settings/{id}']]) {
      expect(find(m, path)?.queueable, `${m} ${path}`).toBe(true);
    }
    for (const [m, path] of [['POST', '/estimates'], ['GET', '/rentals'], ['POST', '/rentals/{id}/convert-to-invoice']]) {
      expect(find(m, path)?.queueable, `${m} ${path}`).toBe(false);
    }
    expect(CATALOGUE_OPERATIONS.filter((o) => o.queueable)).toHaveLength(110);
  });
});

describe('paths', () => {
  const hostile = ['a/b', 'a?b=1', 'a#b', '100%', 'x/../../auth/me', 'with space', 'दुकान-१', 'ગ્રાહક', '..a', 'a..'];

  // Over a thousand calls through the whole client: room for a busy machine.
  it('puts every id of every operation into the path as one encoded segment', async () => {
    const { seen } = fakeFetch(() => envelope({ ok: true }));
    URL.createObjectURL = vi.fn(() => 'blob:x');
    for (const op of CATALOGUE_OPERATIONS) {
      if (op.csv) continue;
      const ids = Array.from({ length: op.ids }, (_, i) => hostile[(op.name.length + i) % hostile.length]);
      seen.length = 0;
      await allCalls[op.name](...ids);
      expect(seen, op.name).toHaveLength(1);
      let n = 0;
      const expected = op.path.replace(/\{(id|trade)\}/g, (_, w: string) => (w === 'trade' ? 'pharmacy' : encodeURIComponent(ids[n++])));
      expect(`${seen[0].method} ${bare(seen[0])}`, op.name).toBe(`${op.method} ${expected}`);
      expect(bare(seen[0]).split('/').length, op.name).toBe(op.path.split('/').length);
    }
  }, 60_000);

  it('encodes the awkward ids exactly and refuses ids that would change the path before sending', async () => {
    const { seen } = fakeFetch(() => envelope({}));
    await documentCalls.getEstimate('x/../../auth/me');
    await documentCalls.getEstimate('a?b=1#c 100%');
    await documentCalls.saveMessagingTemplate('invoice reminder', 'हिंदी');
    await tradeCalls.downloadRentalSlip('r/1', '../out');
    expect(seen.map(bare)).toEqual([
      '/estimates/x%2F..%2F..%2Fauth%2Fme',
      '/estimates/a%3Fb%3D1%23c%20100%25',
      '/messaging/templates/invoice%20reminder/%E0%A4%B9%E0%A4%BF%E0%A4%82%E0%A4%A6%E0%A5%80',
      '/rentals/r%2F1/..%2Fout-slip',
    ]);
    for (const bad of ['', '.', '..']) {
      await expect(documentCalls.getEstimate(bad)).rejects.toThrow('That record id is not valid.');
      await expect(tradeCalls.updateRental(bad, { a: 1 })).rejects.toThrow('That record id is not valid.');
    }
    await expect((documentCalls.getEstimate as AnyCall)()).rejects.toThrow('That record id is not valid.');
    expect(seen).toHaveLength(4);
  });

  it('takes the trade section only from the fixed list, pharmacy by default', async () => {
    const { seen } = fakeFetch(() => envelope({ items: [] }));
    await tradeCalls.listCreditClaims({ status: 'OPEN' });
    await tradeCalls.deleteCreditClaimsReceipt('rc 1', { trade: 'lab' });
    expect(seen.map((s) => `${s.method} ${s.path}`)).toEqual([
      'GET /pharmacy/credit-claims?limit=100&status=OPEN&page=1', 'DELETE /lab/credit-claims/receipts/rc%201']);
    for (const trade of ['auth', '../auth', 'pharmacy/../auth', 'Pharmacy', '']) {
      await expect(tradeCalls.listCreditClaims({}, { trade } as never)).rejects.toThrow('That list is not known here.');
    }
    expect(seen).toHaveLength(2);
  });

  it('lists a generic collection only by its fixed names', async () => {
    const { seen } = fakeFetch(() => envelope({ items: [] }));
    for (const name of ['invoices', 'estimates/../auth', 'Estimates', 'estimates?x=1']) {
      await expect(listGenericCollection(name)).rejects.toThrow('That list is not known here.');
    }
    await listGenericCollection('sales-orders');
    expect(seen.map((s) => s.path)).toEqual(['/sales-orders?page=1&limit=20']);
  });
});

describe('requests', () => {
  it('sends the defaults of a row under the caller\'s query, leaving blank keys out', async () => {
    const { seen } = fakeFetch(() => envelope({ items: [] }));
    await documentCalls.listEstimates({ search: '  Mehta ', status: '', page: 3 });
    await documentCalls.listActivePriceLists();
    await documentCalls.deleteBillingReportsGstr3bLossReversal({ query: { period: '2026-04' } });
    expect(seen.map(qs)).toEqual(['page=3&limit=20&search=Mehta', 'isActive=true&limit=100', 'period=2026-04']);
  });

  it('sends a caller key with a create, a fresh key otherwise, and a reason as X-Edit-Reason', async () => {
    const { seen } = fakeFetch(() => envelope({ id: 'e1' }));
    await documentCalls.createEstimate({ contactId: 'c1' }, { key: 'key-1' });
    await documentCalls.sendEstimate('e1');
    await documentCalls.cancelEstimate('e1', { note: 'x' }, { reason: ' Customer changed mind ' });
    await documentCalls.cancelEstimate('e2', undefined, { reason: '   ' });
    await documentCalls.deletePurchasesBill('pb1', { reason: 'Entered twice' });
    expect(seen[0].headers['idempotency-key']).toBe('key-1');
    expect(seen[1].headers['idempotency-key']).toMatch(/.{8,}/);
    expect(seen[1].headers['idempotency-key']).not.toBe('key-1');
    expect([seen[1].body, seen[2].body]).toEqual([null, { note: 'x' }]);
    expect(seen[2].headers['x-edit-reason']).toBe('Customer%20changed%20mind');
    expect(seen[3].headers['x-edit-reason']).toBeUndefined();
    expect(seen[4]).toMatchObject({ method: 'DELETE', body: null, headers: { 'x-edit-reason': 'Entered%20twice' } });
  });

  it('sends an empty object from a trade desk when no body is given, and the body when one is', async () => {
    const { seen } = fakeFetch(() => envelope({}));
    await tradeCalls.returnRental('r1');
    await tradeCalls.createRental({ itemId: 'tent' }, { key: 'k-r' });
    await tradeCalls.saveRentalsStock('s1', { qty: 4 });
    expect(seen.map((s) => s.body)).toEqual([{}, { itemId: 'tent' }, { qty: 4 }]);
    expect(seen[1].headers['idempotency-key']).toBe('k-r');
  });

  it('reads a trade list page by page, one page when the caller names it, and other replies as they come', async () => {
    const { seen } = fakeFetch((req) => {
      if (req.path.startsWith('/rentals/due-back')) return envelope([{ id: 'bare' }]);
      const page = Number(new URLSearchParams(qs(req)).get('page'));
      return envelope({ items: [`r${page}`], pagination: { totalPages: 3 } });
    });
    const every = await tradeCalls.listRentals<{ items: string[] }>({ status: 'OUT' });
    expect(every.items).toEqual(['r1', 'r2', 'r3']);
    expect(seen.map(qs)).toEqual(['limit=100&status=OUT&page=1', 'limit=100&status=OUT&page=2', 'limit=100&status=OUT&page=3']);
    seen.length = 0;
    const one = await tradeCalls.listRentals<{ items: string[] }>({ page: 2, limit: 10 });
    expect([one.items, seen.map(qs)]).toEqual([['r2'], ['page=2&limit=10']]);
    expect(await tradeCalls.getRentalsDueBack()).toEqual([{ id: 'bare' }]);
  });

  it('downloads raw files as blobs and saves envelope CSV exports as text/csv files', async () => {
    fakeFetch((req) => (req.path.includes('format=csv')
      ? envelope({ csv: 'a,b\n1,2\n', fileName: 'cmp-08.csv' })
      : new Response('%PDF-1', { status: 200 })));
    const made: Blob[] = [];
    URL.createObjectURL = vi.fn((b: Blob) => { made.push(b); return 'blob:x'; });
    URL.revokeObjectURL = vi.fn();
    const pdf = await tradeCalls.downloadWarehouseLotStatement('lot 7');
    expect(await pdf.text()).toBe('%PDF-1');
    const saved = await documentCalls.exportGstComplianceCmp08Csv({ fy: '2026-27' });
    expect(saved).toEqual({ name: 'cmp-08.csv', path: null });
    expect([made[0].type, await made[0].text()]).toEqual(['text/csv', 'a,b\n1,2\n']);
  });

  it('cancels an e-invoice with its reason code and remark', async () => {
    const { seen } = fakeFetch(() => envelope({}));
    await cancelEInvoice('inv/1', '2', 'Wrong GSTIN');
    expect(seen[0]).toMatchObject({ method: 'POST', path: '/e-invoice/inv%2F1/cancel', body: { reasonCode: '2', remark: 'Wrong GSTIN' } });
  });
});

// Checked by the type checker only: the table's names and their id counts are part of the types.
export async function typeChecks(): Promise<void> {
  const pdf: Blob = await documentCalls.downloadAdvanceVoucherPdf('v1');
  void pdf;
  // @ts-expect-error an id is missing
  await documentCalls.getEstimate();
  // @ts-expect-error two ids are needed
  await documentCalls.saveMessagingTemplate('invoice', {});
  // @ts-expect-error a write whose key the client makes takes none from the caller
  await documentCalls.sendEstimate('e1', {}, { key: 'k' });
  // @ts-expect-error only known trade sections
  await tradeCalls.listCreditClaims({}, { trade: 'auth' });
  // @ts-expect-error no such operation
  await tradeCalls.listEverything();
}
