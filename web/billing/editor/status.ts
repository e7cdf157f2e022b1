// The kit's shared words of a document: its status pill, the caption of its lines and the tax rows
// and supply note of the cloud's preview.
import { markText, plural, translate } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { UTGST_STATES } from '../gst';
import type { PreviewTotals } from '../invoiceDraft';

export type PillTone = 'neutral' | 'warning' | 'danger' | 'success';
export interface DocPill { label: string; tone: PillTone }

const S = (label: string, tone: PillTone): DocPill => ({ label, tone });
export const DOC_STATUS: Readonly<Record<string, DocPill>> = {
  DRAFT: S(markText('Draft'), 'neutral'), CANCELLED: S(markText('Cancelled'), 'neutral'), PAUSED: S(markText('Paused'), 'neutral'),
  SCHEDULED: S(markText('Scheduled'), 'neutral'), HELD: S(markText('Held'), 'neutral'), REFUNDED: S(markText('Refunded'), 'neutral'),
  SENT: S(markText('Sent'), 'warning'), OPEN: S(markText('Nothing arrived yet'), 'warning'),
  PARTIALLY_RECEIVED: S(markText('Part of it arrived'), 'warning'), RETRY_SCHEDULED: S(markText('Retry scheduled'), 'warning'),
  CONVERTING: S(markText('Converting'), 'warning'), UNMATCHED: S(markText('Unmatched'), 'warning'),
  SUGGESTED: S(markText('Suggested'), 'warning'), PARTIALLY_ALLOCATED: S(markText('Part allocated'), 'warning'),
  DECLINED: S(markText('Declined'), 'danger'), FAILED: S(markText('Failed'), 'danger'), EXPIRED: S(markText('Expired'), 'danger'),
  ACCEPTED: S(markText('Accepted'), 'success'), CONVERTED: S(markText('Converted'), 'success'), ISSUED: S(markText('Issued'), 'success'),
  DISPATCHED: S(markText('Dispatched'), 'success'), DRAFT_CREATED: S(markText('Draft made'), 'success'),
  ACTIVE: S(markText('Active'), 'success'), CLOSED: S(markText('All of it arrived'), 'success'), MATCHED: S(markText('Matched'), 'success'),
  RECEIVED: S(markText('Received'), 'warning'), IN_PROGRESS: S(markText('In progress'), 'warning'),
  READY: S(markText('Ready for pickup'), 'success'), DELIVERED: S(markText('Delivered'), 'neutral'), BOOKED: S(markText('Booked'), 'warning'),
  IN_TRANSIT: S(markText('In transit'), 'warning'), OUT: S(markText('Out with customer'), 'warning'),
  RETURNED: S(markText('Returned'), 'neutral'), CHECKED_IN: S(markText('Checked in'), 'warning'),
  NO_SHOW: S(markText('No-show'), 'neutral'), CHECKED_OUT: S(markText('Checked out'), 'neutral'),
};

/** The pill of a status code in any case; an unknown code reads as its own words. */
export function statusPillOf(code: string | null | undefined): DocPill {
  const c = String(code ?? '').toUpperCase();
  const known = DOC_STATUS[c];
  if (known) return { label: translate(known.label), tone: known.tone };
  const words = c.replace(/_/g, ' ').toLowerCase();
  return { label: words.charAt(0).toUpperCase() + words.slice(1), tone: 'neutral' };
}

export function linesCaption(count: number): string {
  return plural('{0} item · GST auto-calculated', '{0} items · GST auto-calculated', count);
}

export function isUtgstPreview(t: PreviewTotals): boolean {
  if (t.interState) return false;
  return t.utgstPaise > 0 || (t.sgstPaise === 0 && UTGST_STATES.includes(t.placeOfSupplyStateCode ?? ''));
}

/** The tax rows of the totals card: IGST, or CGST with SGST or UTGST, then cess when charged. */
export function previewTaxRows(t: PreviewTotals | null): Array<[string, string]> {
  if (!t) return [[translate('CGST'), '—'], [translate('SGST'), '—']];
  const rows: Array<[string, string]> = t.interState
    ? [[translate('IGST'), formatMoney(t.igstPaise)]]
    : [[translate('CGST'), formatMoney(t.cgstPaise)], [translate(isUtgstPreview(t) ? 'UTGST' : 'SGST'), formatMoney(t.sgstPaise + t.utgstPaise)]];
  if (t.cessPaise > 0) rows.push([translate('Compensation cess'), formatMoney(t.cessPaise)]);
  return rows;
}

export function supplyNote(t: PreviewTotals): string {
  if (t.interState) return translate('Inter-state supply · IGST');
  return translate(isUtgstPreview(t) ? 'Within the Union Territory · CGST + UTGST' : 'Intra-state supply · CGST + SGST');
}
