// A money write made at the counter names the person at it. When the cloud answers that a manager
// must approve that very write (its record and amount), the counter, which alone can ask a
// manager's PIN, is asked for an approval, and the write goes once more carrying it.
import { ApiError } from './errors';

export interface ApprovalNeed { action: string; targetId: string; amountPaise: number | null }
type Asker = (need: ApprovalNeed) => Promise<string | null>;

let counter: { ask: Asker; staffId: () => string | null } | null = null;

/** The counter while it is open: who is at it, and how a manager's approval is asked. */
export function setCounterApprovals(c: { ask: Asker; staffId: () => string | null } | null): void {
  counter = c;
}

export function approvalNeedOf(e: unknown): ApprovalNeed | null {
  if (!(e instanceof ApiError) || e.status !== 403) return null;
  const d = (e.details ?? {}) as Record<string, unknown>;
  if (d.code !== 'APPROVAL_NEEDED' || typeof d.action !== 'string' || typeof d.targetId !== 'string') return null;
  return { action: d.action, targetId: d.targetId, amountPaise: typeof d.amountPaise === 'number' ? d.amountPaise : null };
}

/** Sends the write with the counter's fields; a refusal for want of a manager asks one, once. */
export async function withCounterApproval<T>(send: (extra: Record<string, string>) => Promise<T>): Promise<T> {
  const at = counter;
  const staffId = at?.staffId() ?? null;
  if (!at || !staffId) return send({});
  try {
    return await send({ counterStaffId: staffId });
  } catch (e) {
    const need = approvalNeedOf(e);
    const approvalId = need ? await at.ask(need) : null;
    if (!approvalId) throw e;
    return send({ counterStaffId: staffId, approvalId });
  }
}
