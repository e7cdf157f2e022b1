// The cloud calls of the interest tab: the overdue bills with their interest, the two rate
// settings, and a bill's interest made into a draft debit note.
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';

export interface OverdueInvoice {
  invoiceId: string; invoiceNumber: string; dueDate: string; daysOverdue: number; balanceDuePaise: number; interestPaise: number;
}
export interface OverdueParty {
  contactId: string; partyName: string; outstandingPaise: number; interestPaise: number; rateBps: number;
  /** "party" when the customer has a rate of its own; anything else is the business rate. */
  rateSource: string;
  invoices: OverdueInvoice[];
}
export interface OverdueInterestReply {
  defaultRateBps: number; totalOutstandingPaise: number; totalInterestPaise: number; parties: OverdueParty[];
}

export function getOverdueInterest(asOf?: string): Promise<OverdueInterestReply> {
  return documentCalls.getAccountingInterestOverdue<OverdueInterestReply>({ asOf });
}

export function setOverdueInterestRate(bps: number): Promise<unknown> {
  return documentCalls.saveAccountingInterestOverdueSettings({ defaultRateBps: bps });
}

/** null puts the customer back on the business rate. */
export function setPartyInterestRate(contactId: string, bps: number | null): Promise<unknown> {
  return documentCalls.saveAccountingInterestOverdueParty(contactId, { rateBps: bps });
}

export async function makeInterestDebitNote(invoiceId: string, asOf?: string): Promise<{ id: string }> {
  const body: Record<string, string> = { invoiceId };
  if (asOf) body.asOf = asOf;
  return documentCalls.createAccountingInterestOverdueDebitNote<{ id: string }>(body);
}
