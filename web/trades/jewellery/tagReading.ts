// What the tag register's answer means for a bill line and for the weight counter alike: a sold
// tag leaves the line as it is, a found one hands over its weights and HUID with a short text.
import { translate, translateWith } from '../../i18n/translate';
import { ApiError } from '../../cloud/errors';
import type { JewelTagFields } from './ornamentPricing';

export type TagReading =
  | { kind: 'found'; fields: JewelTagFields; productId: string; text: string }
  | { kind: 'sold' | 'missing' | 'failed'; text: string };

const str = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');

/** The register's reply read for a typed or scanned tag number. */
export function readTagReply(code: string, reply: unknown): TagReading {
  const tag = reply && typeof reply === 'object' ? (reply as Record<string, unknown>) : {};
  const tagNo = str(tag.tagNo) || code;
  if (str(tag.status).toUpperCase() === 'SOLD') return { kind: 'sold', text: translateWith('Tag {0} is already sold on bill {1}.', tagNo, str(tag.soldOnBill)) };
  const fields: JewelTagFields = { tagNo, netWt: str(tag.netWt) || null, grossWt: str(tag.grossWt) || null, stoneWt: str(tag.stoneWt) || null, huid: str(tag.huid) || null };
  const text = [translateWith('Tag {0}', tagNo), str(tag.tray), fields.netWt ? translateWith('{0} g', fields.netWt) : '', fields.huid ? translateWith('HUID {0}', fields.huid) : '']
    .filter(Boolean).join(' · ');
  return { kind: 'found', fields, productId: str(tag.productId), text };
}

/** A failed look-up: an unknown tag, or the connection. */
export function tagLookupFailed(code: string, e: unknown): TagReading {
  return e instanceof ApiError && e.status === 404
    ? { kind: 'missing', text: translateWith('Tag {0} is not in the tag register.', code) }
    : { kind: 'failed', text: translate('Could not look up the tag. Check the connection.') };
}

export interface KycNotice { ok: boolean; text: string }

/** The customer's KYC answer, shown only when the check was reached. */
export function kycNoticeOf(reply: unknown): KycNotice | null {
  if (!reply || typeof reply !== 'object') return null;
  const r = reply as { reached?: unknown; idOnFile?: unknown; message?: unknown };
  if (r.reached !== true) return null;
  const text = str(r.message);
  return text ? { ok: r.idOnFile === true, text } : null;
}
