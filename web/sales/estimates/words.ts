// The three kinds of priced offer, their words, the buttons each status offers, the default terms
// and the body the editor sends.
import { markText, translate } from '../../i18n/translate';
import { defaultTerms, type TermsSource } from '../../billing/invoice/details/billDetails';
import { headerTradeFieldsBody } from '../../trades/fieldSending';
import { withoutTradeFields } from '../../trades/lineForms';

export type EstimateKind = 'QUOTATION' | 'ESTIMATE' | 'PROFORMA';
export type EstimateStatus = 'DRAFT' | 'SENT' | 'ACCEPTED' | 'DECLINED' | 'CONVERTED' | 'CANCELLED';

export interface KindWords {
  plural: string; one: string; label: string; newButton: string; newTitle: string; numberLabel: string; summary: string;
  paperTitle: string; about: string | null; emptyTitle: string; emptyBody: string; back: string; cancel: string;
  cancelQuestion: string; saveFailure: string; editDraftTitle: string; editTitle: string; notesPlaceholder: string;
  notTaxLine: boolean; terms: string;
}

export const ESTIMATE_WORDS: Readonly<Record<EstimateKind, KindWords>> = {
  QUOTATION: {
    plural: markText('Quotations'), one: markText('Quotation'), label: markText('Quotation'), newButton: markText('+ New Quotation'),
    newTitle: markText('New Quotation'), numberLabel: markText('Quotation No'), summary: markText('Quotation Summary'),
    paperTitle: markText('QUOTATION'), about: markText('Offers to a customer. An accepted one becomes an invoice without being retyped.'),
    emptyTitle: markText('No quotations yet'),
    emptyBody: markText('Send a customer a priced offer. When they say yes, it converts into a draft invoice you review and issue.'),
    back: markText('← All quotations'), cancel: markText('Cancel quotation'),
    cancelQuestion: markText('Cancel this quotation? It stays on record as cancelled and cannot be reopened.'),
    saveFailure: markText('Could not save the quotation'), editDraftTitle: markText('Edit draft quotation'), editTitle: markText('Edit quotation {0}'),
    notesPlaceholder: markText('Prints on the quotation'), notTaxLine: true,
    terms: markText('Prices are valid until the date above. GST as shown. Delivery as agreed.'),
  },
  ESTIMATE: {
    plural: markText('Estimates'), one: markText('Estimate'), label: markText('Estimate'), newButton: markText('+ New Estimate'),
    newTitle: markText('New Estimate'), numberLabel: markText('Estimate No'), summary: markText('Estimate Summary'),
    paperTitle: markText('ESTIMATE'), about: null, emptyTitle: markText('No estimates yet'),
    emptyBody: markText('Give a customer the price of the job before you start. When they say yes, it converts into a draft invoice you review and issue.'),
    back: markText('← All estimates'), cancel: markText('Cancel estimate'),
    cancelQuestion: markText('Cancel this estimate? It stays on record as cancelled and cannot be reopened.'),
    saveFailure: markText('Could not save the estimate'), editDraftTitle: markText('Edit draft estimate'), editTitle: markText('Edit estimate {0}'),
    notesPlaceholder: markText('Prints on the estimate'), notTaxLine: true,
    terms: markText('This is an estimate, not a bill. The final amount may change with the actual work and parts.'),
  },
  PROFORMA: {
    plural: markText('Proforma invoices'), one: markText('Proforma invoice'), label: markText('Proforma'), newButton: markText('+ New Proforma'),
    newTitle: markText('New Proforma'), numberLabel: markText('Proforma No'), summary: markText('Proforma Summary'),
    paperTitle: markText('PROFORMA INVOICE'),
    about: markText('A commitment raised to collect an advance. Not a tax invoice. An accepted one becomes an invoice without being retyped.'),
    emptyTitle: markText('No proforma invoices yet'),
    emptyBody: markText('Raise a proforma to collect an advance before you dispatch. When it is accepted, it converts into a draft invoice you review and issue.'),
    back: markText('← All proforma invoices'), cancel: markText('Cancel proforma'),
    cancelQuestion: markText('Cancel this proforma? It stays on record as cancelled and cannot be reopened.'),
    saveFailure: markText('Could not save the proforma'), editDraftTitle: markText('Edit draft proforma'), editTitle: markText('Edit proforma {0}'),
    notesPlaceholder: markText('Prints on the proforma'), notTaxLine: false,
    terms: markText('This is not a tax invoice. Goods are released after the advance is received.'),
  },
};

const TAB_KIND: Readonly<Record<string, EstimateKind>> = { quotation: 'QUOTATION', estimate: 'ESTIMATE', proforma: 'PROFORMA' };

/** The kind a route's tab names; no tab (or an unknown one) is a quotation. */
export function kindOfTab(tab: string | null | undefined): EstimateKind {
  return TAB_KIND[tab ?? ''] ?? 'QUOTATION';
}

/** The tab of a kind's routes; a quotation's routes carry none. */
export function tabOfKind(kind: EstimateKind): string | undefined {
  return kind === 'QUOTATION' ? undefined : kind.toLowerCase();
}

export type ViewAction = 'cancel' | 'edit' | 'send' | 'declined' | 'accepted' | 'convert' | 'project' | 'repeat';

/** The primary button of each status. */
export const PRIMARY_ACTIONS: ReadonlySet<ViewAction> = new Set(['send', 'accepted', 'convert']);

/** What the shop's trade adds to a view: projects from quotations, and repeats of project jobs. */
export interface ViewExtras { contractProjects: boolean; projectName: boolean }

/** The buttons of a document's view, in order. */
export function viewActions(status: string, kind: EstimateKind = 'QUOTATION',
  extras: ViewExtras = { contractProjects: false, projectName: false }): ViewAction[] {
  const base: ViewAction[] = (() => {
    switch (status) {
      case 'DRAFT': return ['cancel', 'edit', 'send'];
      case 'SENT': return ['cancel', 'edit', 'declined', 'accepted'];
      case 'ACCEPTED': return ['edit', 'convert', ...(kind !== 'PROFORMA' && extras.contractProjects ? ['project' as const] : [])];
      default: return ['edit'];
    }
  })();
  return status !== 'DRAFT' && status !== 'CANCELLED' && extras.projectName ? [...base, 'repeat'] : base;
}

/** The output a numbered document prints and shares as; none before it is sent or once cancelled. */
export function estimateOutput(e: { status: string; estimateNumber: string | null }): 'ESTIMATE' | null {
  return e.estimateNumber && ['SENT', 'ACCEPTED', 'CONVERTED'].includes(e.status) ? 'ESTIMATE' : null;
}

/** Why a document cannot be changed any more; null while it can. */
export function lockedReason(status: string): string | null {
  if (status === 'CONVERTED') return markText('This quotation became a bill — change the bill instead.');
  if (status === 'CANCELLED') return markText('A cancelled quotation cannot be changed — make a new one.');
  return null;
}

export interface Confirm { yes: string; question: string }

export function confirmOf(action: Exclude<ViewAction, 'edit'>, kind: EstimateKind): Confirm {
  const est = kind === 'ESTIMATE';
  switch (action) {
    case 'cancel': return { yes: markText('Yes, cancel it'), question: ESTIMATE_WORDS[kind].cancelQuestion };
    case 'send': return { yes: markText('Yes, send it'), question: est
      ? markText('Sending gives the estimate its number. You can still change it later — every change is kept in its history.')
      : markText('Sending gives the quotation its number. You can still change it later — every change is kept in its history.') };
    case 'declined': return { yes: markText('Yes, declined'), question: est
      ? markText('Mark this estimate as declined? A declined estimate cannot be converted.')
      : markText('Mark this quotation as declined? A declined quotation cannot be converted.') };
    case 'accepted': return { yes: markText('Yes, accepted'), question: est
      ? markText('Mark this estimate as accepted by the customer? It can then be converted into an invoice.')
      : markText('Mark this quotation as accepted by the customer? It can then be converted into an invoice.') };
    case 'convert': return { yes: markText('Yes, make the draft invoice'),
      question: markText('This creates a DRAFT invoice with these lines. You review it and issue it yourself — nothing is issued now.') };
    case 'project': return { yes: markText('Yes, make the project'),
      question: markText('This makes a project for this client with a bill of quantities from the lines of this quotation (the same quantities and rates). Nothing is billed now. You check the project, then measure and bill it.') };
    case 'repeat': return { yes: markText('Yes, repeat it'),
      question: markText('This makes a new DRAFT with the same customer, project and lines at the rates quoted before. The old one is not changed. You check the draft and send it yourself.') };
  }
}

const dayOf = (validUntil: string | null | undefined): string | null => {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(validUntil ?? '');
  if (!m) return null;
  const month = Number(m[2]), day = Number(m[3]);
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 ? `${m[3]}/${m[2]}/${m[1]}` : null;
};

/** Terms with "Valid for N days." (and its Hindi and Gujarati forms) turned into the valid-until date. */
export function termsWithValidity(terms: string, validUntil: string | null | undefined): string {
  const d = dayOf(validUntil);
  if (!d) return terms;
  return terms
    .replace(/Valid for \d+ days?\./g, `Valid till ${d}.`)
    .replace(/\d+ दिन के लिए मान्य।/g, `${d} तक मान्य।`)
    .replace(/\d+ દિવસ માટે માન્ય\./g, `${d} સુધી માન્ય.`);
}

/** The kind's default terms: the trade's own text for the kind when it has one, else the kind's. */
export function estimateTerms(kind: EstimateKind, src: TermsSource): string {
  return defaultTerms(kind.toLowerCase(), src) || translate(ESTIMATE_WORDS[kind].terms);
}

/**
 * The terms field: what the clerk typed (or the saved document had) stays as it is; until then the
 * default terms follow the valid-until date.
 */
export function editorTerms(typed: string | null, defaults: string, validUntil: string): string {
  return typed ?? termsWithValidity(defaults, validUntil);
}

/** A line as the editor builds it; a line without an item or a quantity above 0 is not sent. */
export interface EditorLine {
  productId?: string; serviceItemId?: string; quantity: string; unitPricePaise?: number | null; priceIncludesTax?: boolean | null;
  discountPaise?: number; tradeFields?: Record<string, unknown> | null; [more: string]: unknown;
}

export interface EditorForm {
  contactId: string; estimateDate: string; validUntil: string; notes: string; terms: string; lines: EditorLine[];
  priceListId?: string;
  /** The header trade fields as typed; undefined when the cloud takes none (the lines then go without theirs). */
  tradeFields?: Record<string, unknown> | null;
  /** The saved document had trade field values, so emptying them sends null. */
  hadTradeFields?: boolean;
  jobOrderId?: string | null;
}

const kept = (s: string) => (s.trim() ? s.trim() : undefined);

/** What a save sends: a new document carries its kind, a saved one sends only what can change. */
export function estimateBody(form: EditorForm, kind: EstimateKind, isNew: boolean): Record<string, unknown> {
  const accepted = form.tradeFields !== undefined;
  const sent = form.lines.filter((l) => (l.productId || l.serviceItemId) && Number(l.quantity) > 0).map((l) => {
    const line: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(l)) if (v !== null && v !== undefined && v !== '') line[k] = v;
    line.quantity = l.quantity.trim();
    return line;
  });
  const lines = accepted ? sent : withoutTradeFields(sent);
  const body: Record<string, unknown> = {
    contactId: form.contactId, estimateDate: kept(form.estimateDate), validUntil: kept(form.validUntil),
    notes: kept(form.notes), terms: kept(form.terms), lines,
  };
  if (isNew) body.kind = kind;
  // A new document leaves empty fields out; a saved one sends null so a cleared field is cleared.
  for (const k of Object.keys(body)) if (body[k] === undefined) { if (isNew) delete body[k]; else body[k] = null; }
  if (form.tradeFields !== undefined) {
    const tf = headerTradeFieldsBody(form.tradeFields, { accepted: true, editing: !isNew, hadValues: !!form.hadTradeFields });
    if ('tradeFields' in tf) body.tradeFields = tf.tradeFields;
  }
  const list = form.priceListId?.trim() ?? '';
  if (!isNew) body.priceListId = list || null;
  else {
    if (list) body.priceListId = list;
    if (form.jobOrderId) body.jobOrderId = form.jobOrderId;
  }
  return body;
}
