// Whether the input GST of a purchase or expense can be claimed, and why not when it cannot.
import { markText } from '../i18n/translate';

export type ItcStatus = 'none' | 'blocked' | 'eligible' | 'no_gstin';

export function itcStatus(p: { inputGstPaise?: number | null; vendorGstin?: string | null; itcBlockedClause?: string | null }): ItcStatus {
  if (!((p.inputGstPaise ?? 0) > 0)) return 'none';
  if (p.itcBlockedClause) return 'blocked';
  return p.vendorGstin && p.vendorGstin.trim() ? 'eligible' : 'no_gstin';
}

const SCHEME = markText('Your shop is on the 5% scheme without input credit');
const OWNER = markText('You marked this credit as not claimable');
const BY_LAW = markText('Credit blocked by law (s.17(5))');

/** The reason a blocked credit gives; a clause of the law is named after the general words. */
export function itcBlockReason(clause: string | null | undefined, translate: (text: string) => string): string {
  if (clause === 'scheme') return translate(SCHEME);
  if (clause === 'owner') return translate(OWNER);
  return `${translate(BY_LAW)} · ${clause ?? ''}`;
}
