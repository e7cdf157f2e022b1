// Recurring plans as the desk reads them: cycles and their words, a plan's state, the items of its
// template, the template sent back on save, and what a run offers.
import { markText } from '../../i18n/translate';

export const RECURRING_CYCLES = ['WEEKLY', 'FORTNIGHTLY', 'MONTHLY', 'QUARTERLY', 'YEARLY'] as const;
export type RecurringCycle = (typeof RECURRING_CYCLES)[number];

export const CYCLE_LABELS: Readonly<Record<RecurringCycle, string>> = {
  WEEKLY: markText('Every week'), FORTNIGHTLY: markText('Every two weeks'), MONTHLY: markText('Every month'),
  QUARTERLY: markText('Every quarter'), YEARLY: markText('Every year'),
};

/** The words of a cycle; an unknown one reads as its code. */
export function cycleLabel(cycle: string | null | undefined): { text: string; known: boolean } {
  const known = (RECURRING_CYCLES as readonly string[]).includes(cycle ?? '');
  return { text: known ? CYCLE_LABELS[cycle as RecurringCycle] : String(cycle ?? ''), known };
}

export interface RecurringRun {
  id: string;
  plan?: { id?: string; name?: string; contactId?: string } | null;
  scheduledFor?: string | null;
  status: string;
  failureReason?: string | null;
  retryAt?: string | null;
  invoiceId?: string | null;
}

export interface RecurringPlan {
  id: string;
  name?: string | null;
  contactId?: string | null;
  cycle?: string | null;
  nextRunAt?: string | null;
  isActive?: boolean;
  events?: Array<{ type?: string }> | null;
  invoiceTemplate?: Record<string, unknown> | null;
  runs?: RecurringRun[] | null;
}

export type PlanState = 'active' | 'paused' | 'cancelled';

/** Active while isActive; otherwise the newest pause, resume or cancel event decides. */
export function planState(p: Pick<RecurringPlan, 'isActive' | 'events'>): PlanState {
  if (p.isActive) return 'active';
  const last = (p.events ?? []).find((e) => e && ['PAUSED', 'RESUMED', 'CANCELLED'].includes(String(e.type)));
  return last?.type === 'CANCELLED' ? 'cancelled' : 'paused';
}

export interface TemplateLine {
  productId?: string;
  serviceItemId?: string;
  quantity: string;
  unitPricePaise?: number | null;
  discountBps?: number | null;
  discountPaise?: number | null;
  [field: string]: unknown;
}

const text = (v: unknown) => typeof v === 'string' && v !== '';

/** The template's lines that name an item or a service and carry a quantity; the rest is ignored. */
export function templateLines(template: Record<string, unknown> | null | undefined): TemplateLine[] {
  const lines = Array.isArray(template?.lines) ? (template!.lines as unknown[]) : [];
  const out: TemplateLine[] = [];
  for (const raw of lines) {
    if (!raw || typeof raw !== 'object') continue;
    const l = raw as Record<string, unknown>;
    if (!text(l.productId) && !text(l.serviceItemId)) continue;
    if (typeof l.quantity !== 'string' && typeof l.quantity !== 'number') continue;
    out.push({ ...l, quantity: String(l.quantity) } as TemplateLine);
  }
  return out;
}

/** The template to save: the plan's own, with the form's lines, notes and price list put over it. */
export function templateBody(saved: Record<string, unknown> | null | undefined, lines: TemplateLine[], notes: string, priceListId: string | null): Record<string, unknown> {
  const t: Record<string, unknown> = { ...(saved ?? {}), lines };
  delete t.notes;
  delete t.priceListId;
  if (notes.trim()) t.notes = notes.trim();
  if (priceListId) t.priceListId = priceListId;
  return t;
}

export type RunAction = 'open' | 'generate' | 'retry';

/** What a run offers: its draft when it has one, else making it now unless it is done or cancelled, and a retry when it failed. */
export function runActions(r: Pick<RecurringRun, 'status' | 'invoiceId'>): RunAction[] {
  if (r.invoiceId) return ['open'];
  const out: RunAction[] = [];
  if (r.status !== 'CANCELLED' && r.status !== 'DRAFT_CREATED') out.push('generate');
  if (r.status === 'FAILED') out.push('retry');
  return out;
}
