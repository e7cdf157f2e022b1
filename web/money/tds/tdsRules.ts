// Quarters, typed amounts, the TCS return file and the matching of certificates to the books.
import { markText } from '../../i18n/translate';
import { fiscalYearOf, rupeesText, toPaise } from '../../shell/format';
import { stripCommas } from '../../shell/typedWords';
import { toCsv } from '../../reports';
import type { CertificateLine, TcsReturnReply, TdsCertificate } from './types';

const QUARTER_MONTHS = ['Apr–Jun', 'Jul–Sep', 'Oct–Dec', 'Jan–Mar'] as const;

/** "2026-Q4" for a day of January to March 2027: the financial year's first year and the quarter. */
export function quarterCodeOf(day: Date): string {
  const month = day.getMonth() + 1;
  const fy = month >= 4 ? day.getFullYear() : day.getFullYear() - 1;
  const q = month >= 4 ? Math.floor((month - 4) / 3) + 1 : 4;
  return `${fy}-Q${q}`;
}

const fyText = (year: number) => `${year}-${String((year + 1) % 100).padStart(2, '0')}`;

/** "Q4 · Jan–Mar · FY 2026-27"; a code that is not a quarter comes back as it is. */
export function quarterLabel(code: string): string {
  const m = /^(\d{4})-Q([1-4])$/.exec(code);
  if (!m) return code;
  const n = Number(m[2]);
  return `Q${n} · ${QUARTER_MONTHS[n - 1]} · FY ${fyText(Number(m[1]))}`;
}

/** Today's quarter and the ones before it, newest first. */
export function recentQuarters(today: Date, count = 8): string[] {
  const m = /^(\d{4})-Q([1-4])$/.exec(quarterCodeOf(today))!;
  let index = Number(m[1]) * 4 + Number(m[2]) - 1;
  const out: string[] = [];
  for (let i = 0; i < count; i++, index--) out.push(`${Math.floor(index / 4)}-Q${(index % 4) + 1}`);
  return out;
}

/** Two years before the current financial year (India time), the current one and the next. */
export function certificateYears(now: number = Date.now()): Array<{ start: number; label: string }> {
  const current = fiscalYearOf(now) ?? new Date(now).getFullYear();
  return [current - 2, current - 1, current, current + 1].map((start) => ({ start, label: fyText(start) }));
}

export const CERTIFICATE_QUARTERS: ReadonlyArray<readonly [number, string]> = [
  [1, markText('Q1 (Apr-Jun)')], [2, markText('Q2 (Jul-Sep)')], [3, markText('Q3 (Oct-Dec)')], [4, markText('Q4 (Jan-Mar)')],
];

/** A typed amount in paise: Indian or western digit groups allowed; empty or unreadable is none. */
export function amountOrNull(text: string): number | null {
  const t = text.trim();
  if (t === '') return null;
  return toPaise(stripCommas(t));
}

export const TCS_RETURN_HEAD = ['Collection date', 'Buyer', 'PAN', 'Section', 'Bill no.', 'Amount of bill (Rs)', 'TCS collected (Rs)', 'TCS to be paid by'] as const;

/** The rows of the return file: a head, one row per collection and the totals. */
export function tcsReturnRows(reply: TcsReturnReply): string[][] {
  const rows: string[][] = [[...TCS_RETURN_HEAD]];
  for (const r of reply.rows) {
    rows.push([r.date, r.partyName, r.pan || 'PAN NOT GIVEN', r.section, r.reference ?? '', rupeesText(r.grossPaise), rupeesText(r.tcsPaise), r.depositDueOn]);
  }
  rows.push(['Total', '', '', '', '', rupeesText(reply.totals.grossPaise), rupeesText(reply.totals.tcsPaise), '']);
  return rows;
}

export const tcsReturnFileName = (period: string) => `tcs-return-27EQ-${period}.csv`;
export const tcsReturnText = (reply: TcsReturnReply) => `\uFEFF${toCsv(tcsReturnRows(reply))}`;

const nameKey = (name: string) => `name:${name.trim().toLowerCase()}`;

/** The certificate kept for a line: the same quarter, and the line's contact, or for a line keyed by name that name. */
export function certificateOf(line: CertificateLine, certificates: readonly TdsCertificate[]): TdsCertificate | null {
  return certificates.find((c) => c.quarter === line.quarter && (c.contactId === line.key || nameKey(c.deductorName) === line.key)) ?? null;
}

// Where a quarter's certificate stands, as the cloud words it (translated where shown).
export const CERTIFICATE_STATUSES = [
  markText('No Form 16A kept yet.'), markText('Add the amount on the Form 16A.'), markText('The Form 16A does not match your books.'),
  markText('Matches your books. Add the 26AS figure.'), markText('26AS does not match the Form 16A.'), markText('Matches your books and 26AS.'),
];
