import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { OfflineError } from '../api';
import { createAndIssue, IssueFailed, issueDraft } from './online';
import { freshShop, is, knownShopCloud, type MiniCloud } from './sync.testkit';

let cloud: MiniCloud;

beforeEach(async () => {
  await freshShop();
  cloud = await knownShopCloud();
});
afterEach(() => { vi.unstubAllGlobals(); });

const draft = { contactId: 'ct_1', lines: [{ productId: 'pr_1', quantity: '2', unitPricePaise: 5000 }] };

describe('issuing a bill made at the counter', () => {
  it('an issue whose answer was lost: issuing the draft again reads the issued bill, one bill in all', async () => {
    cloud.dropNext(is('POST', /\/issue$/));
    const failed = await createAndIssue(draft).catch((e: unknown) => e);
    expect(failed).toBeInstanceOf(IssueFailed);
    expect((failed as IssueFailed).cause).toBeInstanceOf(OfflineError);
    cloud.down = false;
    const bill = await issueDraft((failed as IssueFailed).draftId);
    expect(bill).toMatchObject({ id: (failed as IssueFailed).draftId, number: 'INV/1', totalPaise: 10000 });
    expect(cloud.invoices.size).toBe(1);
  });

  it('a refused issue stays a refusal with the draft named; the same draft issues once the cause is gone', async () => {
    cloud.failNext(is('POST', /\/issue$/), 422, 'Not enough stock of Soap');
    const failed = await createAndIssue(draft).catch((e: unknown) => e) as IssueFailed;
    expect(failed).toBeInstanceOf(IssueFailed);
    expect(failed.message).toBe('Not enough stock of Soap');
    expect(failed.cause).not.toBeInstanceOf(OfflineError);
    expect(await issueDraft(failed.draftId)).toMatchObject({ id: failed.draftId, number: 'INV/1' });
    expect(cloud.invoices.size).toBe(1);
  });
});
