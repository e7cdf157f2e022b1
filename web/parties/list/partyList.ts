// The customer list's own rules: a row's cloud id and place, the figures' notes, and the pager.
import { translate, translateWith } from '../../i18n/translate';
import { stateName } from '../rules';

export type Standing = 'ALL' | 'OVERDUE' | 'ACTIVE' | 'NEW';
export const STANDINGS: ReadonlyArray<[Standing, string]> = [['ALL', 'All'], ['OVERDUE', 'Overdue'], ['ACTIVE', 'Active'], ['NEW', 'New']];
export const STANDING_LABELS: Record<string, { label: string; pill: string }> = {
  OVERDUE: { label: 'Overdue', pill: 'overdue' }, ACTIVE: { label: 'Active', pill: 'paid' }, NEW: { label: 'New', pill: 'draft' },
};
export const PARTY_PAGE_SIZE = 20;

export interface ListedParty {
  id: string;
  serverId?: string | null;
  _sync?: string | null;
  _error?: string | null;
  displayName?: string;
  name?: string;
  gstin?: string | null;
  phone?: string | null;
  billingAddress?: { city?: string | null } | null;
  stateCode?: string | null;
  outstandingPaise?: number | null;
  standing?: string | null;
  tags?: string[];
  type?: string;
  isActive?: boolean;
}

/** The party's cloud id: its server id, or its own id once the cloud has it; none for a row kept only here. */
export function partyServerId(r: ListedParty): string | null {
  if (r.serverId) return r.serverId;
  if (r._sync === undefined || r._sync === null || r._sync === 'synced') return r.id;
  return null;
}

export function partyPlaceText(r: ListedParty): string {
  const city = r.billingAddress?.city?.trim() ?? '';
  const state = r.stateCode ? stateName(r.stateCode) : '';
  return [city, state].filter(Boolean).join(', ') || '—';
}

export function initialsOf(name: string | undefined): string {
  const words = (name ?? '').trim().split(/\s+/).filter(Boolean).slice(0, 2);
  return words.length ? words.map((w) => w[0]!.toUpperCase()).join('') : '·';
}

const plural = (n: number) => (n === 1 ? '' : 's');

export function collectionTrendText(current: number, prior: number): string {
  if (current === prior) return translate('same as last period');
  const diff = Math.abs(current - prior);
  return translateWith('{0} day{1} {2} than last period', diff, plural(diff), translate(current < prior ? 'faster' : 'slower'));
}

export interface CustomerSummary {
  newThisMonthCount?: number;
  receivablePaise?: number;
  receivableCustomerCount?: number;
  overduePaise?: number;
  overdueCustomerCount?: number;
  avgCollectionDays?: number | null;
  collectionSampleCount?: number;
  priorAvgCollectionDays?: number | null;
  priorCollectionSampleCount?: number;
}

export function totalNote(s: CustomerSummary | null): string {
  if (!s || typeof s.newThisMonthCount !== 'number') return translate('on the books');
  return s.newThisMonthCount > 0 ? translateWith('▲ {0} new this month', s.newThisMonthCount) : translate('none added this month');
}

export function collectionNote(s: CustomerSummary | null): string {
  if (!s || s.avgCollectionDays == null) return translate('days to get paid');
  const n = s.collectionSampleCount ?? 0;
  if (n === 0) return translate('no payments in this period yet');
  if (n < 3 || s.priorAvgCollectionDays == null || (s.priorCollectionSampleCount ?? 0) < 3) {
    return translateWith('over {0} payment{1} — too few to compare', n, plural(n));
  }
  return collectionTrendText(s.avgCollectionDays, s.priorAvgCollectionDays);
}

/** Page numbers shown: 1 to 5 at most, never past the last; none for a single page. */
export function pagerPages(totalPages: number): number[] {
  if (totalPages <= 1) return [];
  return Array.from({ length: Math.min(5, totalPages) }, (_, i) => i + 1);
}

export const countNoun = (n: number) => translateWith('{0} customer{1}', n, plural(n));
