// A sale billed straight in the cloud: create the draft, then issue it. When the create's answer
// never comes back, the cloud may hold the draft anyway; the error carries the key and body sent,
// so the local bill that follows is created later under the same key and the cloud keeps one.
import { OfflineError, errorCode, newIdempotencyKey } from '../api';
import { getInvoice, issueInvoice } from '../endpoints/invoices';
import { postJson } from '../endpoints/request';

/**
 * A create that was sent to the cloud and whose answer never came: the local bill that follows
 * is created later under the same key and body, so the cloud never holds two.
 */
export interface CreateAttempt {
  key: string;
  body: Record<string, unknown>;
}

export interface OnlineBill {
  id: string;
  number: string | null;
  totalPaise: number;
}

/** The create was sent but no answer came: give `attempt` to the local bill (createLocalInvoice). */
export class CreateUnanswered extends OfflineError {
  readonly attempt: CreateAttempt;

  constructor(cause: OfflineError, attempt: CreateAttempt) {
    super(cause.message);
    this.name = 'CreateUnanswered';
    this.attempt = attempt;
  }
}

/** The draft exists in the cloud but the issue did not go through. */
export class IssueFailed extends Error {
  readonly draftId: string;
  override readonly cause: unknown;

  constructor(draftId: string, cause: unknown) {
    super(cause instanceof Error ? cause.message : String(cause));
    this.name = 'IssueFailed';
    this.draftId = draftId;
    this.cause = cause;
  }
}

export function createAttemptOf(draft: Record<string, unknown>): CreateAttempt {
  return { key: newIdempotencyKey(), body: { series: 'INV', ...draft } };
}

/**
 * Creates and issues a bill. Fails with CreateUnanswered when the cloud could not be reached
 * during the create, IssueFailed when the draft was made but not issued, or the create's refusal.
 */
export async function createAndIssue(draft: Record<string, unknown>, attempt: CreateAttempt = createAttemptOf(draft)):
  Promise<OnlineBill> {
  let id: string;
  try {
    const created = await postJson<Record<string, unknown>>('/invoices', attempt.body, attempt.key);
    id = String(created.id);
  } catch (error) {
    if (error instanceof OfflineError) throw new CreateUnanswered(error, attempt);
    throw error;
  }
  return issueDraft(id);
}

function onlineBillOf(id: string, issued: Record<string, unknown>): OnlineBill {
  return {
    id,
    number: typeof issued.invoiceNumber === 'string' ? issued.invoiceNumber : null,
    totalPaise: typeof issued.totalPaise === 'number' ? issued.totalPaise : 0,
  };
}

/**
 * Issues a draft already in the cloud. An earlier issue whose answer was lost may have gone
 * through: the cloud then says it is no longer a draft, and the issued bill is read instead.
 * Fails with IssueFailed.
 */
export async function issueDraft(id: string): Promise<OnlineBill> {
  try {
    return onlineBillOf(id, await issueInvoice(id));
  } catch (error) {
    if (errorCode(error) === 'INVOICE_NOT_DRAFT') {
      try {
        const now = await getInvoice(id);
        if (now.status === 'ISSUED') return onlineBillOf(id, now);
      } catch (readError) {
        throw new IssueFailed(id, readError);
      }
    }
    throw new IssueFailed(id, error);
  }
}
