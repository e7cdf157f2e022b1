// Paying a supplier once per submission: a retry of the same body after a lost reply keeps its
// idempotency key, so the cloud records one payment; another body or a refusal starts a new key.
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import { submissionFor, type Submission } from '../../sales/kit/submission';
import { isRefusal } from '../editor/submit';

export type PaymentPost = (billId: string, body: Record<string, unknown>, key: string) => Promise<unknown>;

const postPayment: PaymentPost = (billId, body, key) => documentCalls.addPurchasesBillPayment(billId, body, { key });

export function paymentSender(post: PaymentPost = postPayment, makeKey?: () => string):
  (billId: string, body: Record<string, unknown>) => Promise<unknown> {
  let current: Submission = null;
  return async (billId, body) => {
    const sub = makeKey ? submissionFor(current, [billId, body], makeKey) : submissionFor(current, [billId, body]);
    current = sub;
    try {
      const reply = await post(billId, { ...body, idempotencyKey: sub.key }, sub.key);
      current = null;
      return reply;
    } catch (e) {
      if (isRefusal(e)) current = null;
      throw e;
    }
  };
}
