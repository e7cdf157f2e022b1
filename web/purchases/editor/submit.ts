// Sending a purchase bill once: one idempotency key per submission. A retry of the same body keeps
// its key, so a reply lost on the way never records the bill twice; a changed body, a refusal or a
// bill recorded starts a new key.
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import { ApiError } from '../../cloud/errors';
import { submissionFor, type Submission } from '../../sales/kit/submission';
import type { PurchaseBill } from '../model/bill';
import type { PurchaseBillPayload } from '../model/payload';

export type BillPost = (body: PurchaseBillPayload, key: string) => Promise<PurchaseBill>;

const postBill: BillPost = (body, key) => documentCalls.createPurchasesBill<PurchaseBill>(body, { key });

/** The cloud looked at the body and said no; a timeout or a busy cloud did not. */
export function isRefusal(e: unknown): boolean {
  return e instanceof ApiError && e.status >= 400 && e.status < 500 && e.status !== 408 && e.status !== 429;
}

export function billSender(post: BillPost = postBill, makeKey?: () => string): (body: PurchaseBillPayload) => Promise<PurchaseBill> {
  let current: Submission = null;
  return async (body) => {
    const sub = makeKey ? submissionFor(current, body, makeKey) : submissionFor(current, body);
    current = sub;
    try {
      const bill = await post(body, sub.key);
      current = null;
      return bill;
    } catch (e) {
      if (isRefusal(e)) current = null;
      throw e;
    }
  };
}
