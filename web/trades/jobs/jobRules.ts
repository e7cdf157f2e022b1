// The job order record as the desk reads it, and the rules the desk checks before it calls the
// cloud: the moves offered from a status, cancelling, lateness, approvals, time worked, the words
// of each trade, and the two WhatsApp messages. No I/O here.
import { markText, translate, translateWith } from '../../i18n/translate';

export type JobKind = 'TAILOR' | 'EVENT' | 'PRINT';
export type JobStatus = 'RECEIVED' | 'IN_PROGRESS' | 'READY' | 'DELIVERED' | 'CANCELLED';
export type JobStage = 'PARTS_ORDERED' | 'WAITING_PARTS' | 'WAITING_APPROVAL' | 'TESTING';

export interface JobApproval {
  kind: string; decision: string; how: string; by: string; note?: string | null; amountPaise?: number | null; at?: string;
}

export interface JobAdvance {
  id: string; receivedAt: string; source: string; amountPaise: number; unappliedAmountPaise: number;
  voucher?: { id: string; number: string } | null;
}

export interface JobInvoice { id: string; invoiceNumber: string | null; status: string; totalPaise: number; balanceDuePaise: number }

export interface JobOrder {
  id: string; number: string; kind?: JobKind | null; status: JobStatus; stage?: JobStage | null;
  receivedAt: string; startedAt?: string | null; readyAt?: string | null; deliveredAt?: string | null; dueDate?: string | null;
  cancelReason?: string | null; notes?: string | null;
  contactId: string; customerName?: string | null; customerPhone?: string | null;
  itemName: string; serialNo?: string | null; problem: string; accessories?: string | null; technician?: string | null; labourMinutes?: number | null;
  estimatePaise?: number | null; estimateAnswer?: string | null; approvals?: JobApproval[];
  estimates?: { id: string; estimateNumber: string | null; totalPaise: number; status: string }[];
  estimateVsBill?: { estimatePaise: number; billPaise: number; differencePaise: number } | null;
  lines?: Record<string, unknown>[];
  partsUsed?: { name: string; quantity: string }[]; partsShort?: string[];
  materials?: { productId: string; quantity: string }[];
  materialsUsed?: { productId: string; name: string; quantity: string; unit?: string | null }[]; materialsShort?: string[];
  invoiceId?: string | null; invoice?: JobInvoice | null; toPayPaise?: number | null;
  advances?: JobAdvance[]; advancePaise?: number;
  lockCode?: string | null; dataWaiverAt?: string | null; warrantyDays?: number | null; repairWarrantyTill?: string | null; repairUnderWarranty?: boolean | null;
  regNo?: string | null; kmReading?: number | null; fuelLevel?: string | null; insurerName?: string | null; insuranceClaimNo?: string | null;
  vehicleMake?: string | null; vehicleYear?: number | null; policyNo?: string | null; surveyorName?: string | null;
  insurerSharePaise?: number | null; customerSharePaise?: number | null; pickupDrop?: string | null; pickupAddress?: string | null;
  damageMarks?: { area: string; kind: string; note?: string }[]; warrantyKm?: number | null; nextAfterKm?: number | null; nextAfterMonths?: number | null;
  measurements?: Record<string, string> | null; trialDate?: string | null; karigarPieces?: number | null; karigarRatePaise?: number | null; karigarPayPaise?: number | null;
  venue?: string | null; guests?: number | null; eventSlot?: string | null; eventDays?: number | null; rateBasis?: string | null; ratePaise?: number | null;
  balanceDueOn?: string | null; eventBalancePaise?: number | null; depositPaise?: number | null;
  advancePlan?: { dueOn: string; amountPaise: number; note?: string | null }[] | null;
  advanceSchedule?: { rows: { dueOn: string; note?: string | null; amountPaise: number; state: string }[]; plannedPaise: number; dueNowPaise: number } | null;
  vendorCosts?: { vendor: string; what?: string | null; amountPaise: number; paidPaise: number }[] | null;
  vendorTotals?: { totalPaise: number; paidPaise: number; duePaise: number } | null;
  printJob?: {
    sizeText?: string | null; paperGsm?: number | null; paperKind?: string | null; colours?: string | null; printQty?: number | null; plates?: number | null;
    setupChargePaise?: number | null; proofs?: { round: number; state: string; on?: string | null; note?: string | null }[];
  } | null;
  printCosting?: { materialsPaise: number; toldPaise: number | null; marginPaise: number | null; costPerCopyPaise: number | null; uncostedRows: number } | null;
  hasArtwork?: boolean; artworkName?: string | null;
}

export interface JobListItem {
  id: string; number: string; receivedAt: string; customerName?: string | null; itemName: string; serialNo?: string | null;
  dueDate?: string | null; status: JobStatus; estimatePaise?: number | null;
}

export const OPEN_STATUSES: readonly JobStatus[] = ['RECEIVED', 'IN_PROGRESS', 'READY'];
const ORDER: readonly JobStatus[] = ['RECEIVED', 'IN_PROGRESS', 'READY', 'DELIVERED'];
export const isOpenJob = (s: JobStatus): boolean => OPEN_STATUSES.includes(s);

export const STATUS_LABELS: Readonly<Record<JobStatus, string>> = {
  RECEIVED: markText('Received'), IN_PROGRESS: markText('In progress'), READY: markText('Ready for pickup'),
  DELIVERED: markText('Delivered'), CANCELLED: markText('Cancelled'),
};
export const MOVE_LABELS: Readonly<Record<Exclude<JobStatus, 'RECEIVED'>, string>> = {
  IN_PROGRESS: markText('Start work'), READY: markText('Mark ready'), DELIVERED: markText('Mark delivered'), CANCELLED: markText('Cancel job'),
};
export const STATUS_PILL: Readonly<Record<JobStatus, string>> = {
  RECEIVED: 'pending', IN_PROGRESS: 'pending', READY: 'success', DELIVERED: 'neutral', CANCELLED: 'danger',
};

export const STAGES: ReadonlyArray<{ value: JobStage; label: string }> = [
  { value: 'PARTS_ORDERED', label: markText('Parts ordered') },
  { value: 'WAITING_PARTS', label: markText('Waiting for parts') },
  { value: 'WAITING_APPROVAL', label: markText('Waiting for customer approval') },
  { value: 'TESTING', label: markText('Road test / final check') },
];
export const stageLabel = (s: string | null | undefined): string =>
  translate(STAGES.find((x) => x.value === s)?.label ?? markText('Being worked on'));

export const APPROVAL_KINDS = [{ value: 'ESTIMATE', label: markText('The estimate') }, { value: 'EXTRA', label: markText('Extra work') }] as const;
export const APPROVAL_DECISIONS = [{ value: 'APPROVED', label: markText('agreed') }, { value: 'DECLINED', label: markText('refused') }] as const;
export const APPROVAL_WAYS = [
  { value: 'PHONE', label: markText('On the phone') }, { value: 'WHATSAPP', label: markText('On WhatsApp') },
  { value: 'IN_PERSON', label: markText('In person') }, { value: 'WRITTEN', label: markText('In writing') },
] as const;

export const PAY_MODES = [
  { value: 'CASH', label: markText('Cash') }, { value: 'UPI', label: markText('UPI') }, { value: 'CARD', label: markText('Card') },
  { value: 'BANK', label: markText('Bank transfer') }, { value: 'CHEQUE', label: markText('Cheque') },
] as const;

/** The statuses offered from a status: later ones in order, then cancelling unless the job has a bill. */
export function nextJobStatuses(status: JobStatus, hasBill: boolean): JobStatus[] {
  const at = ORDER.indexOf(status);
  if (at < 0 || status === 'DELIVERED') return [];
  const out: JobStatus[] = ORDER.slice(at + 1);
  if (!hasBill) out.push('CANCELLED');
  return out;
}

/** Why a cancellation may not be sent, or null. */
export function cancelJobProblem(status: JobStatus, p: { hasBill: boolean; reason: string }): string | null {
  if (isOpenJob(status)) {
    if (p.hasBill) return markText('This job has a bill. Cancel the bill first');
    if (!p.reason.trim()) return markText('Say why the job is cancelled');
    return null;
  }
  return status === 'DELIVERED' ? markText('This job is already delivered') : markText('This job is cancelled');
}

/** A job past its promised day shows "Overdue" while open; once ready only when the shop keeps it late until delivered. */
export function isJobLate(status: JobStatus, dueDate: string | null | undefined, today: string, lateUntilDelivered: boolean): boolean {
  if (!dueDate || !isOpenJob(status) || !(dueDate < today)) return false;
  return status !== 'READY' || lateUntilDelivered;
}

export interface ApprovalAsk { kind: string; decision: string; how: string; by: string; note?: string; amountPaise?: number | null }

/** The first thing missing in an approval to write down, or null. */
export function approvalProblem(a: ApprovalAsk): string | null {
  if (a.kind !== 'ESTIMATE' && a.kind !== 'EXTRA') return markText('Say what was approved: the estimate or extra work');
  if (a.decision !== 'APPROVED' && a.decision !== 'DECLINED') return markText('Say whether the customer agreed or refused');
  if (!APPROVAL_WAYS.some((w) => w.value === a.how)) return markText('Say how the customer told you');
  if (!a.by.trim()) return markText('Write the name of the person who agreed');
  if (a.kind === 'EXTRA' && !(a.note ?? '').trim()) return markText('Say what the extra work is');
  if (a.amountPaise != null && (!Number.isInteger(a.amountPaise) || a.amountPaise < 0)) return markText('The extra amount must be in whole paise, not negative');
  return null;
}

/** The body an approval posts: an estimate's approval carries no note or amount. */
export function approvalBody(a: ApprovalAsk): Record<string, unknown> {
  const body: Record<string, unknown> = { kind: a.kind, decision: a.decision, how: a.how, by: a.by.trim() };
  if (a.kind === 'EXTRA') {
    body.note = (a.note ?? '').trim();
    if (a.amountPaise != null) body.amountPaise = a.amountPaise;
  }
  return body;
}

/** Time worked: "1 h 35 min", "2 h", "40 min". */
export function labourText(minutes: number): string {
  const m = Math.max(0, Math.round(Number.isFinite(minutes) ? minutes : 0));
  const h = Math.floor(m / 60), rest = m % 60;
  if (h > 0 && rest > 0) return `${h} h ${rest} min`;
  if (h > 0) return `${h} h`;
  return `${rest} min`;
}

// ---- kinds and words of each trade ----

/** The kinds a business uses: garments tailors; a services shop by its sections; the rest none. */
export function jobKindsFor(trade: string | null | undefined, sections: readonly string[] | null | undefined): JobKind[] {
  if (trade === 'garments') return ['TAILOR'];
  if (trade !== 'services') return [];
  const s = sections ?? [];
  const out: JobKind[] = [];
  if (s.includes('tailoring')) out.push('TAILOR');
  if (s.includes('events')) out.push('EVENT');
  if (s.includes('printing')) out.push('PRINT');
  return out;
}

export const KIND_LABELS: Readonly<Record<JobKind, string>> = {
  TAILOR: markText('Tailoring order'), EVENT: markText('Event booking'), PRINT: markText('Print job'),
};

export interface JobLabels {
  set: 'default' | 'automobile' | 'retail' | 'garments' | 'events' | 'other' | 'print';
  item: string; serial: string; problem: string; accessories: string; technician: string;
  serialExample: string; itemExample: string; title: string; line: string;
}

const REPAIR_LINE = markText('Repairs and jobs: what the customer left, how far the work is, and the bill at the end.');
const DEFAULT_LABELS: JobLabels = {
  set: 'default', item: markText('Item'), serial: markText('Serial no.'), problem: markText('What is wrong'), accessories: markText('Left with it'),
  technician: markText('Technician'), serialExample: markText('As printed on the item'), itemExample: markText('e.g. Mixer grinder'),
  title: markText('Job orders'), line: REPAIR_LINE,
};
const OTHER_LABELS: JobLabels = {
  set: 'other', item: markText('Job'), serial: markText('Reference no.'), problem: markText('Details'), accessories: markText('Left with us'),
  technician: markText('Done by'), serialExample: markText('Order or file no.'), itemExample: markText('e.g. Brochure artwork'),
  title: markText('Jobs'), line: markText('Jobs and repairs: what the customer left, how far the work is, and the bill at the end.'),
};
const LABEL_SETS: Readonly<Record<Exclude<JobLabels['set'], 'print'>, JobLabels>> = {
  default: DEFAULT_LABELS,
  automobile: { ...DEFAULT_LABELS, set: 'automobile', item: markText('Vehicle'), serial: markText('Vehicle no.'), technician: markText('Mechanic'),
    serialExample: markText('e.g. GJ01AB1234'), itemExample: markText('e.g. White hatchback, petrol') },
  retail: { ...DEFAULT_LABELS, set: 'retail', item: markText('Device'), serial: markText('IMEI / serial no.'), serialExample: markText('15-digit IMEI'),
    itemExample: markText('e.g. Black smartphone, 128 GB') },
  garments: {
    set: 'garments', item: markText('Garment'), serial: markText('Slip or tag no.'), problem: markText('What to stitch or alter'),
    accessories: markText('Cloth received'), technician: markText('Tailor'), serialExample: markText('The number on the slip'),
    itemExample: markText('e.g. 2 shirts, 1 blouse'), title: markText('Tailoring orders'),
    line: markText('Stitching and alterations: what the customer gave, the measurements, the day it is due, the tailor, and the bill at the end.'),
  },
  events: {
    set: 'events', item: markText('Event'), serial: markText('Reference no.'), problem: markText('Programme and menu'), accessories: markText('Package'),
    technician: markText('Event manager'), serialExample: markText('Booking or invitation no.'), itemExample: markText('e.g. Sharma wedding reception'),
    title: markText('Event bookings'),
    line: markText('Weddings, parties and halls: the day, the venue, the guests, the advance in instalments, the vendors, and the bill at the end.'),
  },
  other: OTHER_LABELS,
};

/** The words of a job's parts: by its kind when it has one, else by the trade. */
export function jobLabelsFor(trade: string | null | undefined, kind?: JobKind | null): JobLabels {
  if (kind === 'EVENT') return LABEL_SETS.events;
  if (kind === 'TAILOR') return LABEL_SETS.garments;
  if (kind === 'PRINT') {
    return { ...OTHER_LABELS, set: 'print', title: markText('Print jobs'),
      line: markText('Printing jobs: size, paper, colours, plates and proofs, the stock used, and the bill at the end.') };
  }
  if (trade === 'automobile' || trade === 'retail' || trade === 'garments' || trade === 'other') return LABEL_SETS[trade];
  return LABEL_SETS.default;
}

/** The menu name of tailoring orders. */
export const CLOTH_MENU_NAME = markText('Tailoring orders');

// ---- lines shown on the page ----

export function approvalLine(a: JobApproval, money: (p: number) => string, day: (iso: string) => string): string {
  const what = a.kind === 'EXTRA'
    ? translateWith('Extra work: {0}', [a.note ?? '', a.amountPaise != null ? money(a.amountPaise) : ''].filter(Boolean).join(', '))
    : translate('The estimate');
  const decision = translate(a.decision === 'APPROVED' ? 'agreed' : 'refused');
  const way = translate(APPROVAL_WAYS.find((w) => w.value === a.how)?.label ?? a.how);
  return translateWith('{0} — {1} by {2} ({3}) · {4}', what, decision, a.by, way, a.at ? day(a.at) : '');
}

/** A paper's file name: the job number with anything but letters, digits and "-" made "-". */
export const jobFileStem = (number: string): string => number.replace(/[^A-Za-z0-9-]/g, '-');

// ---- the WhatsApp messages ----

export interface MessageShop { tradeName?: string | null; legalName?: string | null }
const shopName = (s: MessageShop | null | undefined): string => s?.tradeName?.trim() || s?.legalName?.trim() || translate('our shop');
const customerOf = (j: Pick<JobOrder, 'customerName'>): string => j.customerName?.trim() || translate('Customer');

export function jobReceivedMessage(j: JobOrder, trade: string | null | undefined, shop: MessageShop | null | undefined,
  money: (p: number) => string, day: (d: string) => string): string {
  const labels = jobLabelsFor(trade, j.kind);
  const who = customerOf(j);
  const first = j.kind === 'EVENT' ? translateWith('Namaste {0}, your booking for {1} is confirmed. Booking no. {2}.', who, j.itemName, j.number)
    : j.kind === 'PRINT' ? translateWith('Namaste {0}, we have received your {1}. Job no. {2}.', who, j.itemName, j.number)
      : trade === 'garments' || j.kind === 'TAILOR' ? translateWith('Namaste {0}, we have received your tailoring order: {1}. Order no. {2}.', who, j.itemName, j.number)
        : trade === 'other' ? translateWith('Namaste {0}, we have received your {1}. Job no. {2}.', who, j.itemName, j.number)
          : translateWith('Namaste {0}, we have received your {1} for repair. Job no. {2}.', who, j.itemName, j.number);
  return [
    first,
    j.problem?.trim() ? translateWith('{0}: {1}.', translate(labels.problem), j.problem.trim()) : '',
    j.estimatePaise != null ? translateWith('Estimate: {0}.', money(j.estimatePaise)) : '',
    j.dueDate ? translateWith('Ready by {0}.', day(j.dueDate)) : '',
    translateWith('Thank you — {0}', shopName(shop)),
  ].filter((s) => s !== '').join(' ');
}

/** The money sentences of the ready message: the bill when it stands, else the estimate told. */
export function jobMoneyLines(j: JobOrder, money: (p: number) => string): string[] {
  const bill = j.invoice && j.invoice.status !== 'CANCELLED' ? j.invoice : null;
  if (!bill) return j.estimatePaise != null ? [translateWith('Estimate: {0}.', money(j.estimatePaise))] : [];
  const out = [translateWith('Bill {0}: {1}.', bill.invoiceNumber ?? translate('(draft)'), money(bill.totalPaise))];
  if ((j.advancePaise ?? 0) > 0) out.push(translateWith('Advance paid: {0}.', money(j.advancePaise ?? 0)));
  const balance = j.toPayPaise ?? bill.balanceDuePaise;
  out.push(balance > 0 ? translateWith('Balance to pay: {0}.', money(balance)) : translate('Nothing more to pay.'));
  return out;
}

export function jobReadyMessage(j: JobOrder, shop: MessageShop | null | undefined, money: (p: number) => string): string {
  return [translateWith('Namaste {0}, your {1} is ready for pickup. Job no. {2}.', customerOf(j), j.itemName, j.number),
    ...jobMoneyLines(j, money), translateWith('Thank you — {0}', shopName(shop))].join(' ');
}

// ---- jobs near their promised day ----

export interface NearDueItem { id: string; number: string; itemName: string; dueDate?: string | null; status: string }
export interface NearDue { late: NearDueItem[]; today: NearDueItem[]; tomorrow: NearDueItem[] }

/** Open jobs not yet ready, by their promised day: late ones by day then number, the others in the board's order. */
export function nearDueGroups(items: readonly NearDueItem[], today: string, tomorrow: string): NearDue {
  const open = items.filter((i) => i.dueDate && (i.status === 'RECEIVED' || i.status === 'IN_PROGRESS'));
  const late = open.filter((i) => i.dueDate! < today)
    .sort((a, b) => (a.dueDate! < b.dueDate! ? -1 : a.dueDate! > b.dueDate! ? 1 : a.number.localeCompare(b.number, undefined, { numeric: true })));
  return { late, today: open.filter((i) => i.dueDate === today), tomorrow: open.filter((i) => i.dueDate === tomorrow) };
}

// ---- opening the customer's artwork ----

/**
 * Whether an address the cloud gave for a file may be opened: the API's own origin, or an https
 * address on the cloud's domain (the API host's last two labels). Anything else is not opened.
 */
export function isCloudFileAddress(address: string, apiBase: string): boolean {
  let url: URL; let api: URL;
  try { url = new URL(address); api = new URL(apiBase); } catch { return false; }
  if (url.username || url.password) return false;
  if (url.origin === api.origin) return true;
  if (url.protocol !== 'https:' || /^[\d.]+$|:/.test(api.hostname)) return false;
  const domain = api.hostname.split('.').slice(-2).join('.');
  return url.hostname === domain || url.hostname.endsWith(`.${domain}`);
}
