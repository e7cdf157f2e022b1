import { describe, expect, it, vi } from 'vitest';
import * as request from '../../cloud/endpoints/request';
import { getLedger, getTrialBalance, postJournalEntry } from './booksApi';

vi.mock('../../cloud/endpoints/request', async (real) => ({ ...(await real<typeof request>()), getJson: vi.fn(async () => ({})), postJson: vi.fn(async () => ({})) }));

describe('the book requests', () => {
  it('ask for a ledger code as one encoded segment, the trial balance without a day, and post under the form key', async () => {
    await getLedger('1100/A');
    await getTrialBalance();
    await postJournalEntry({ entryDate: '2026-12-15', idempotencyKey: 'k-1', lines: [] });
    expect(vi.mocked(request.getJson).mock.calls.map((c) => c[0])).toEqual(['/accounting/ledgers/1100%2FA', '/accounting/trial-balance']);
    expect(vi.mocked(request.postJson).mock.calls[0][2]).toBe('k-1');
  });
});
