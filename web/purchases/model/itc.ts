// The input-credit choice on a purchase and how a saved bill's credit reads: the default (the
// server decides), claimed anyway, or not claimed with the clause of section 17(5) that blocks it.
import { markText } from '../../i18n/translate';
import type { ItcChoice } from './lineForm';

export const ITC_BLOCK_CLAUSES: ReadonlyArray<{ clause: string; label: string }> = [
  { clause: 'owner', label: markText('My own decision') },
  { clause: '17(5)(a)', label: markText('Motor vehicle, its insurance, servicing or repair') },
  { clause: '17(5)(b)(i)', label: markText('Food, beverages, outdoor catering, beauty, health or life insurance') },
  { clause: '17(5)(b)(ii)', label: markText('Club, health club or gym membership') },
  { clause: '17(5)(b)(iii)', label: markText('Employee leave or home travel benefit') },
  { clause: '17(5)(c)', label: markText('Works contract or construction of own building') },
  { clause: '17(5)(g)', label: markText('Personal use') },
  { clause: '17(5)(h)', label: markText('Gifts, free samples, lost, stolen or written-off goods') },
];

export const ITC_CHOICES: ReadonlyArray<{ value: ItcChoice; label: string }> = [
  { value: '', label: markText('Back to the default') },
  { value: 'ALLOW', label: markText('Claim this credit anyway') },
  { value: 'BLOCK', label: markText('Do not claim this credit') },
];

/** What the choice sends: nothing for the default or under reverse charge; the clause only with BLOCK. */
export function itcChoiceFields(choice: ItcChoice, clause: string, reverseCharge: boolean):
  { itcDecision?: 'ALLOW' | 'BLOCK'; itcClause?: string } {
  if (reverseCharge || choice === '') return {};
  if (choice === 'ALLOW') return { itcDecision: 'ALLOW' };
  return { itcDecision: 'BLOCK', itcClause: clause || 'owner' };
}

export type ItcStatus = 'none' | 'blocked' | 'eligible' | 'no_gstin';

export function itcStatus(b: { inputGstPaise?: number | null; vendorGstin?: string | null; itcBlockedClause?: string | null }): ItcStatus {
  if (!(typeof b.inputGstPaise === 'number' && b.inputGstPaise > 0)) return 'none';
  if (b.itcBlockedClause) return 'blocked';
  return String(b.vendorGstin ?? '').trim() ? 'eligible' : 'no_gstin';
}

type Tr = (text: string) => string;
type TrWith = (text: string, ...values: unknown[]) => string;

export function itcBlockReason(clause: string | null | undefined, translate: Tr): string {
  if (clause === 'scheme') return translate(markText('Your shop is on the 5% scheme without input credit'));
  if (clause === 'owner') return translate(markText('You marked this credit as not claimable'));
  return `${translate(markText('Credit blocked by law (s.17(5))'))} · ${clause ?? ''}`;
}

/** The sentence on a saved bill's credit; empty when there is none. */
export function itcNoteText(b: { inputGstPaise?: number | null; vendorGstin?: string | null; itcBlockedClause?: string | null },
  money: (paise: number) => string, translate: Tr, translateWith: TrWith): string {
  const status = itcStatus(b);
  const gst = money(b.inputGstPaise ?? 0);
  if (status === 'eligible') return translateWith(markText('Input credit {0}: eligible, subject to your CA'), gst);
  if (status === 'no_gstin') return translateWith(markText('{0} GST is not claimable: the supplier has no GSTIN'), gst);
  if (status === 'blocked') return translateWith(markText('{0} GST is not claimed: {1}'), gst, itcBlockReason(b.itcBlockedClause, translate));
  return '';
}
