// One idempotency key per submission of a money or numbering write: a retry of the same body
// keeps it, another body (or a refusal by the cloud) starts a new one.
import { newIdempotencyKey } from '../../cloud/ids';

export type Submission = { text: string; key: string } | null;

export function submissionFor(prev: Submission, body: unknown, make: () => string = newIdempotencyKey): { text: string; key: string } {
  const text = JSON.stringify(body);
  return prev && prev.text === text ? prev : { text, key: make() };
}
