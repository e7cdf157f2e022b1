// A product the cloud has just saved goes into the local store at once, so the counter's code
// lookups find it before the next sync pull.
import { applyServerRows, normalise } from '../cloud/localdb';
import { splitProductReply, type GstRateCorrection } from './product';

export async function keepSavedProduct(reply: Record<string, unknown>): Promise<{ row: Record<string, unknown>; corrected: GstRateCorrection | null }> {
  const { row, corrected } = splitProductReply(reply);
  try {
    await applyServerRows('products', [normalise(row)]);
  } catch {
    /* the next sync pull brings it */
  }
  return { row, corrected };
}
