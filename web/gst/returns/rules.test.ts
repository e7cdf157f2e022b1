import { describe, expect, it } from 'vitest';
import type { GstFiling } from '../../cloud/endpoints/gstReturns';
import {
  arnProblem, calendarRows, cleanArn, dashboardRange, filingPeriodOf, isOverdue, periodChoices, rowDueDate, rowsWithoutGstin, statusPill,
} from './rules';

const at = (iso: string) => Date.parse(iso);
const filing = (over: Partial<GstFiling>): GstFiling => ({ id: 'f', returnType: 'GSTR3B', period: '042026', status: 'DRAFT', ...over });

describe('the filing period and its calendar', () => {
  it('is the period before today in India, by the shop frequency', () => {
    expect(filingPeriodOf(at('2026-05-10T06:00:00Z'), 'MONTHLY')).toBe('042026');
    expect(filingPeriodOf(at('2026-05-10T06:00:00Z'), 'QUARTERLY')).toBe('Q42026');
    // 1 May 00:30 in India is still 30 April in UTC: India's day counts.
    expect(filingPeriodOf(at('2026-04-30T19:00:00Z'), 'MONTHLY')).toBe('042026');
  });

  it('puts GSTR-1 and GSTR-3B of the filing period first, with their records, then older records in the cloud order', () => {
    const older = filing({ id: 'old', period: '022026', status: 'FILED', filedAt: '2026-03-19T10:00:00Z', arn: 'AA240226000001X' });
    const own = filing({ id: 'own', period: '042026', status: 'REVIEWED' });
    const rows = calendarRows('042026', [older, own]);
    expect(rows.map((r) => [r.returnType, r.period, r.filing?.id ?? null])).toEqual([
      ['GSTR1', '042026', null], ['GSTR3B', '042026', 'own'], ['GSTR3B', '022026', 'old'],
    ]);
  });

  it.each([
    // [return, period, state, due day]
    ['GSTR3B', 'Q12026', '27', '2026-07-22'],
    ['GSTR3B', 'Q12026', '09', '2026-07-24'],
    ['GSTR1', '042026', '24', '2026-05-11'],
    ['GSTR3B', '042026', '24', '2026-05-20'],
  ])('%s of %s in state %s falls due on %s', (returnType, period, state, day) => {
    const [row] = calendarRows(period, []).filter((r) => r.returnType === returnType);
    expect(rowDueDate(row!, state)?.toISOString().slice(0, 10)).toBe(day);
  });

  it('is overdue from the India midnight after its due day, until filed', () => {
    const [gstr1] = calendarRows('042026', []);
    expect(isOverdue(gstr1!, '24', at('2026-05-11T18:29:00Z'))).toBe(false);
    expect(isOverdue(gstr1!, '24', at('2026-05-11T18:31:00Z'))).toBe(true);
    const filed = { ...gstr1!, filing: filing({ returnType: 'GSTR1', status: 'FILED', filedAt: '2026-05-12T05:00:00Z' }) };
    expect(isOverdue(filed, '24', at('2026-06-01T00:00:00Z'))).toBe(false);
    expect(isOverdue({ ...gstr1!, period: 'bad' }, '24', at('2030-01-01T00:00:00Z'))).toBe(false);
  });

  it('names each state with its tone; overdue wins over ready and draft, never over filed', () => {
    const [, row] = calendarRows('042026', []);
    const cases: Array<[GstFiling | null, boolean, string, string]> = [
      [filing({ status: 'FILED' }), true, 'Filed', 'paid'],
      [filing({ status: 'REVIEWED' }), true, 'Overdue', 'overdue'],
      [filing({ status: 'REVIEWED' }), false, 'Ready to file', 'partial'],
      [filing({ status: 'DRAFT' }), false, 'Draft', 'draft'],
      [null, false, 'Not started', 'draft'],
    ];
    for (const [f, overdue, label, tone] of cases) expect(statusPill({ ...row!, filing: f }, overdue)).toEqual({ label, tone });
  });
});

describe('ranges, periods and the ARN', () => {
  it('asks the dashboard from the first day to the end of the last India day', () => {
    expect(dashboardRange('022024')).toEqual({ from: '2024-02-01T00:00:00.000Z', to: '2024-02-29T18:29:59.999Z' });
    expect(dashboardRange('Q42026')).toEqual({ from: '2026-01-01T00:00:00.000Z', to: '2026-03-31T18:29:59.999Z' });
    expect(dashboardRange('132026')).toBeNull();
  });

  it('offers the calendar periods and this year, once each, skipping malformed ones', () => {
    const rows = [...calendarRows('042026', [filing({ period: '022026' })]), { key: 'x', returnType: 'GSTR1', period: 'junk', filing: null }];
    expect(periodChoices(rows, at('2026-06-20T06:00:00Z'), 'MONTHLY')).toEqual(['042026', '022026', '062026', '052026']);
  });

  it('sends the ARN trimmed in capitals, and refuses characters a portal ARN never has', () => {
    expect(cleanArn('  aa2405260001234 ')).toBe('AA2405260001234');
    expect(arnProblem('')).toBeNull();
    expect(arnProblem('AA2405260001234')).toBeNull();
    for (const bad of ['AA24 0526', 'AA24-0526', 'AA24/05', 'ÀA2405']) expect(arnProblem(cleanArn(bad))).not.toBeNull();
  });

  it('counts the B2B rows that carry no buyer GSTIN', () => {
    expect(rowsWithoutGstin([{ gstin: '24ABCPM4821E1Z4' }, { gstin: null }, { gstin: ' ' }, {}])).toBe(3);
    expect(rowsWithoutGstin(undefined)).toBe(0);
  });
});
