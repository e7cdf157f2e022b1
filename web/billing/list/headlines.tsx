// The four figures over the invoice list: billed and collected this period, and what is owed and
// overdue across all time. They come from the cloud's reports, so they show only when it answers.
import { getLang, translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney, monthName } from '../../shell/format';
import { getDashboardReport, getReceivablesAgingReport, type DashboardReport } from '../../cloud/endpoints/invoices';
import { useEffect, useRef, useState } from 'react';
import { getMany, subscribe, type LocalRow, type StoreName } from '../../cloud/localdb';
import { useLoad } from '../../shell/state/useLoad';

type Aging = { overduePaise?: number; overdueCount?: number } | null;
export interface Headline { key: string; label: string; value: string; note: string; tone?: 'success' | 'accent' }

const s = (n: number) => (n === 1 ? '' : 's');
const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);
// A day of the report read as noon India time, so the month and date never slip a day.
const noon = (day: string) => `${day.slice(0, 10)}T12:00:00+05:30`;

export function periodLabel(from: string | undefined, to: string | undefined, lang: string = getLang()): string {
  if (!from || !to) return '';
  if (from.slice(0, 7) === to.slice(0, 7)) return monthName(noon(from), lang);
  return `${dateText(noon(from))} — ${dateText(noon(to))}`;
}

/** "▲ 12.5% vs last month", or the words for no prior figure. */
export function collectedChange(current: number, prior: number | null): string {
  if (prior === null || prior <= 0) return translate('No prior period to compare');
  // Tenths of a percent from whole paise, so 12.35 rounds up as it reads.
  const tenths = Math.round((Math.abs(current - prior) * 1000) / prior);
  return translateWith('{0} {1}% vs last month', current >= prior ? '▲' : '▼', (tenths / 10).toFixed(1));
}

export function headlineCards(dash: DashboardReport, aging: Aging, lang?: string): Headline[] {
  const period = periodLabel(dash.period?.from, dash.period?.to, lang);
  const billed = num(dash.invoiced?.currentPaise) ?? num(dash.sales?.currentPaise) ?? 0;
  const count = num(dash.paymentStatus?.totalCount) ?? 0;
  const collected = num(dash.collected?.currentPaise) ?? 0;
  const unpaid = num(dash.unpaidInvoiceCount) ?? 0;
  const overdue = num(aging?.overduePaise);
  const late = num(aging?.overdueCount) ?? 0;
  return [
    { key: 'invoiced', label: translateWith('Total Invoiced · {0}', period), value: formatMoney(billed), note: translateWith('{0} invoice{1} this period', count, s(count)) },
    { key: 'collected', label: translateWith('Collected · {0}', period), value: formatMoney(collected), note: collectedChange(collected, num(dash.collected?.priorPaise)), tone: 'success' },
    { key: 'outstanding', label: translate('Outstanding · all time'), value: formatMoney(num(dash.receivablePaise) ?? 0), note: translateWith('across {0} unpaid invoice{1}', unpaid, s(unpaid)), tone: 'accent' },
    { key: 'overdue', label: translate('Overdue · all time'), value: overdue === null ? '—' : formatMoney(overdue), note: translateWith('across {0} invoice{1} past due', late, s(late)) },
  ];
}

// The cloud's clock and this computer's may differ by this much.
export const CLOCK_SLACK_MS = 5 * 60_000;
const MONEY_STORES: readonly StoreName[] = ['invoices', 'payments'];

/** Whether rows just put in a store are a write the figures may not hold yet: a row gone, one made or
 *  changed here and not yet sent, or one the cloud changed since the figures were asked. Rows a pull
 *  or a page of the list brings as the cloud already held them are not. */
export function changesFigures(rows: readonly (LocalRow | undefined)[], askedAt: number): boolean {
  return rows.some((r) => {
    if (!r || r._sync !== 'synced') return true;
    const at = Date.parse(String(r.updatedAt ?? ''));
    return !Number.isFinite(at) || at >= askedAt - CLOCK_SLACK_MS;
  });
}

/** A count that moves on each write to the bills or payments after `askedAt` (a ref the caller sets when it asks). */
function useMoneyWrites(askedAt: { current: number }): number {
  const [writes, setWrites] = useState(0);
  useEffect(() => {
    let alive = true;
    const off = subscribe((change) => {
      if (!MONEY_STORES.includes(change.store)) return;
      if (!change.ids) { setWrites((n) => n + 1); return; }
      void getMany(change.store, change.ids).then((rows) => {
        if (alive && changesFigures(rows, askedAt.current)) setWrites((n) => n + 1);
      }, () => { if (alive) setWrites((n) => n + 1); });
    });
    return () => { alive = false; off(); };
  }, [askedAt]);
  return writes;
}

/** `written` moves when the list itself made a write the local store does not see (a cancel sent to the cloud). */
export function InvoiceHeadlines({ online, onSignedOut, written = 0 }: { online: boolean; onSignedOut: () => void; written?: number }) {
  // Asked when the list opens and after a write, not for each page or filter of the list.
  const askedAt = useRef(Date.now());
  const writes = useMoneyWrites(askedAt) + written;
  const dash = useLoad(() => {
    askedAt.current = Date.now();
    return online ? getDashboardReport() : Promise.resolve(null);
  }, [online, writes], onSignedOut);
  const aging = useLoad(() => (online ? getReceivablesAgingReport().catch(() => null) : Promise.resolve(null)), [online, writes], onSignedOut);
  if (!dash.data) return null;
  const cards = headlineCards(dash.data, aging.data ?? null);
  return (
    <div className="invoice-headlines" data-testid="invoice-headlines"
      style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fit, minmax(200px, 1fr))', gap: 10, marginBottom: 12 }}>
      {cards.map((c) => (
        <div key={c.key} className="card" style={{ padding: '12px 14px' }} data-testid={`headline-${c.key}`}>
          <div className="muted" style={{ fontSize: 12, fontWeight: 600 }}>{c.label}</div>
          <div style={{ fontSize: 20, fontWeight: 700, fontVariantNumeric: 'tabular-nums',
            color: c.tone === 'success' ? 'var(--vq-success)' : c.tone === 'accent' ? 'var(--vq-accent)' : undefined }}>{c.value}</div>
          <div className="muted" style={{ fontSize: 12 }}>{c.note}</div>
        </div>
      ))}
    </div>
  );
}
