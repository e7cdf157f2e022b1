import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, fakeFetch, tokenWith } from '../../cloud/fakeCloud.testkit';
import { createScheduler } from '../../cloud/scheduler';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { resetTransportForTests, useScheduler } from '../../cloud/transport';
import {
  deleteStatementImport, getBankVsBooks, getReconciliation, ignoreStatementLine, importBankStatement, matchStatementLine,
  postStatementLine, previewBankStatement,
} from './api';
import { emptyMapping } from './mapping';

beforeEach(() => {
  resetTransportForTests();
  resetSessionForTests();
  useScheduler(createScheduler({ sleep: async () => undefined }));
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r',
    expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => vi.unstubAllGlobals());

const file = () => new File(['Date,Narration\n01/05/2026,UPI'], 'may.csv', { type: 'text/csv' });

describe('the statement uploads', () => {
  it('send the file as a multipart form without a JSON type; the preview without a key, the import with one', async () => {
    const { seen } = fakeFetch(() => envelope({}));
    await previewBankStatement('ba/1', file());
    const mapping = { ...emptyMapping(2), date: 0, narration: 1, credit: 3 };
    await importBankStatement('ba/1', file(), mapping);
    expect(seen.map((r) => `${r.method} ${r.path}`)).toEqual([
      'POST /bank-accounts/ba%2F1/statements/preview', 'POST /bank-accounts/ba%2F1/statements/import',
    ]);
    for (const r of seen) {
      expect(r.body).toBeInstanceOf(FormData);
      expect(r.headers['content-type']).toBeUndefined();
      expect(((r.body as FormData).get('file') as File).name).toBe('may.csv');
    }
    expect(seen[0].headers['idempotency-key']).toBeUndefined();
    expect(seen[1].headers['idempotency-key']).toMatch(/^[0-9a-f-]{36}$/);
    expect(JSON.parse((seen[1].body as FormData).get('mapping') as string)).toEqual(mapping);
  });
});

describe('the reconciliation calls', () => {
  it('send JSON with a fresh key each, the entries as kind and id only, and the line ids encoded', async () => {
    const { seen } = fakeFetch(() => envelope({}));
    const entry = { kind: 'receipt', id: 'r1', date: '2026-05-01', description: 'x', inPaise: 100, outPaise: 0, attributed: false };
    await matchStatementLine('ba1', 'l1', [entry]);
    await matchStatementLine('ba1', 'l1', [entry]);
    await ignoreStatementLine('ba1', 'l2', false);
    await postStatementLine('ba1', 'l/3', { kind: 'expense', category: 'Bank charges' }, 'form-key');
    expect(seen.map((r) => [r.path, r.body])).toEqual([
      ['/bank-accounts/ba1/reconciliation/match', { lineId: 'l1', entries: [{ kind: 'receipt', id: 'r1' }] }],
      ['/bank-accounts/ba1/reconciliation/match', { lineId: 'l1', entries: [{ kind: 'receipt', id: 'r1' }] }],
      ['/bank-accounts/ba1/reconciliation/ignore', { lineId: 'l2', ignored: false }],
      ['/bank-accounts/ba1/reconciliation/lines/l%2F3/post', { kind: 'expense', category: 'Bank charges' }],
    ]);
    expect(seen.every((r) => r.headers['content-type'] === 'application/json')).toBe(true);
    expect(seen[0].headers['idempotency-key']).not.toBe(seen[1].headers['idempotency-key']);
    expect(seen[3].headers['idempotency-key']).toBe('form-key');
  });

  it('read with the status and the day in the query, and leave an empty day out', async () => {
    const { seen } = fakeFetch(() => envelope({}));
    await getReconciliation('ba1');
    await getReconciliation('ba1', 'unmatched');
    await getBankVsBooks('ba1', '2026-05-31');
    await getBankVsBooks('ba1', '');
    await deleteStatementImport('ba1', 'imp 1');
    expect(seen.map((r) => `${r.method} ${r.path}`)).toEqual([
      'GET /bank-accounts/ba1/reconciliation?status=all',
      'GET /bank-accounts/ba1/reconciliation?status=unmatched',
      'GET /bank-accounts/ba1/brs?asOf=2026-05-31',
      'GET /bank-accounts/ba1/brs',
      'DELETE /bank-accounts/ba1/statements/imp%201',
    ]);
  });
});
