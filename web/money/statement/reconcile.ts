// Rules of the reconcile list: the pills, the summary line, which lines "confirm all" takes and
// which book entries a line may be matched with by hand.
import { markText, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import type { BookEntry, ReconciliationView, StatementLine, StatementLineStatus } from './types';

export const RECONCILE_STATUSES = [
  ['unmatched', markText('Not matched')],
  ['matched', markText('Matched')],
  ['ignored', markText('Ignored')],
  ['all', markText('All')],
] as const;

/** At most this many entries are matched with one line by hand. */
export const MAX_TICKED = 20;

export type Pill = { label: string; tone: 'paid' | 'partial' | 'neutral' | 'overdue' };

export function statusPill(status: StatementLineStatus): Pill {
  if (status === 'MATCHED') return { label: markText('Matched'), tone: 'paid' };
  if (status === 'IGNORED') return { label: markText('Ignored'), tone: 'neutral' };
  return { label: markText('Not matched'), tone: 'partial' };
}

/** "high" is sure, "medium" likely, anything else a maybe. */
export function confidencePill(confidence: string | null | undefined): Pill {
  if (confidence === 'high') return { label: markText('Sure'), tone: 'paid' };
  if (confidence === 'medium') return { label: markText('Likely'), tone: 'partial' };
  return { label: markText('Maybe'), tone: 'neutral' };
}

export function invoicePill(exact: boolean): Pill {
  return exact ? { label: markText('Sure'), tone: 'paid' } : { label: markText('Likely'), tone: 'partial' };
}

export function summaryText(view: ReconciliationView | null): string {
  if (!view) return '—';
  const s = view.summary;
  const bank = s.statementBalancePaise === null || s.statementBalancePaise === undefined ? '—' : formatMoney(s.statementBalancePaise);
  return translateWith('{0} matched · {1} not matched · {2} ignored · bank {3} · books {4}',
    s.matched, s.unmatched, s.ignored, bank, formatMoney(s.booksBalancePaise));
}

/** The lines "confirm all" confirms, in list order: not matched, with a sure suggestion. */
export function sureLines(lines: readonly StatementLine[]): StatementLine[] {
  return lines.filter((l) => l.status === 'UNMATCHED' && l.suggestion?.confidence === 'high');
}

/** Money out of the account is matched with entries that paid out, money in with entries that took in. */
export function handCandidates(line: StatementLine, unmatchedBook: readonly BookEntry[]): BookEntry[] {
  const out = line.debitPaise > 0;
  return unmatchedBook.filter((e) => (out ? e.outPaise > 0 : e.inPaise > 0));
}

/** The amount of a line with its sign: money out after "−", money in after "+". */
export function lineAmount(line: Pick<StatementLine, 'debitPaise' | 'creditPaise'>): { text: string; out: boolean } {
  return line.debitPaise > 0
    ? { text: `− ${formatMoney(line.debitPaise)}`, out: true }
    : { text: `+ ${formatMoney(line.creditPaise)}`, out: false };
}

export function entryAmount(entry: Pick<BookEntry, 'inPaise' | 'outPaise'>): string {
  return entry.inPaise > 0 ? `+ ${formatMoney(entry.inPaise)}` : `− ${formatMoney(entry.outPaise)}`;
}
