// The cloud calls of the collection screen. Each is read once when the screen opens.
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import { listContacts } from '../../cloud/endpoints/contacts';
import { getDashboardReport, getReceivablesAgingReport } from '../../cloud/endpoints/invoices';
import type { OverdueCustomer, ReminderControls, ReminderRuleRow } from './collectionRules';

type Raw = Record<string, unknown>;
const obj = (v: unknown): Raw => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Raw) : {});
const list = (v: unknown): Raw[] => (Array.isArray(v) ? v.map(obj) : []);
const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

export interface CustomerSummary { receivableCustomerCount: number; overduePaise: number | null; overdueCustomerCount: number }
export interface ReminderSettings { controls: ReminderControls; rules: ReminderRuleRow[]; allowedPlaceholders: string[] }
export interface ActivityEvent { id: string; kind: string; partyName: string | null; at: string; amountPaise: number }

export { getDashboardReport, getReceivablesAgingReport };

export async function getCustomerSummaryReport(): Promise<CustomerSummary> {
  const r = obj(await documentCalls.getBillingReportsCustomerSummary());
  return { receivableCustomerCount: num(r.receivableCustomerCount) ?? 0, overduePaise: num(r.overduePaise), overdueCustomerCount: num(r.overdueCustomerCount) ?? 0 };
}

export async function overdueCustomers(): Promise<OverdueCustomer[]> {
  const reply = await listContacts({ search: '', page: 1, standing: 'OVERDUE' });
  return list(obj(reply).items).map((c) => ({
    id: String(c.id ?? ''), displayName: String(c.displayName ?? ''), phone: typeof c.phone === 'string' && c.phone ? c.phone : null,
    // An amount the cloud did not give stays unknown: shown as "—" and no reminder is offered.
    outstandingPaise: num(c.outstandingPaise) ?? Number.NaN,
  }));
}

export async function getPaymentReminderRules(): Promise<ReminderSettings> {
  const r = obj(await documentCalls.listPaymentRemindersRules());
  return {
    controls: obj(r.controls) as ReminderControls,
    rules: list(r.rules).map((x) => ({
      id: typeof x.id === 'string' ? x.id : undefined, offsetKind: String(x.offsetKind ?? ''), offsetDays: num(x.offsetDays) ?? 0,
      channel: String(x.channel ?? ''), isEnabled: x.isEnabled === true,
    })),
    allowedPlaceholders: Array.isArray(r.allowedPlaceholders) ? r.allowedPlaceholders.map(String) : [],
  };
}

export async function getNotificationConsentSummary(): Promise<{ grantedCount: number }> {
  return { grantedCount: num(obj(await documentCalls.getNotificationConsentsSummary()).grantedCount) ?? 0 };
}

export async function getCollectionActivity(): Promise<ActivityEvent[]> {
  return list(obj(await documentCalls.getBillingReportsActivity()).events).map((e) => ({
    id: String(e.id ?? ''), kind: String(e.kind ?? ''), partyName: typeof e.partyName === 'string' && e.partyName ? e.partyName : null,
    at: String(e.at ?? ''), amountPaise: num(e.amountPaise) ?? 0,
  }));
}
