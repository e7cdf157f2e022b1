// The insight views: what the cloud works out from the bills and payments, with a few headline
// figures, a table, and the cloud's files of the same figures.
import { useState, type ReactNode } from 'react';
import { markText, plural, translate, translateWith } from '../../i18n/translate';
import { useOnline } from '../../shell/state/hooks';
import { useLoad, type LoadState } from '../../shell/state/useLoad';
import { useAction } from '../../shell/kit/useAction';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { dateText, formatMoney, todayLocal } from '../../shell/format';
import { whatsAppLink, withPoweredBy } from '../../messaging/shareTexts';
import {
  exportInsight, getCashByMode, getCompareInsight, getCustomerActivity, getDiscountInsight, getProfitInsight, getTopInsight, type InsightParams,
} from '../../cloud/endpoints/reports';
import { EXPORT_FORMATS } from '../reportTable';
import { useReportPeriod } from '../reportPeriod';
import { changeOf, insightPeriodText, marginText, PAYMENT_MODE_WORDS } from '../insightText';
import { NEEDS_INTERNET } from './ReportCard';
import { Segments } from './OwnRunners';

type Obj = Record<string, any>; // eslint-disable-line @typescript-eslint/no-explicit-any
type Props = { onSignedOut?: () => void };
const rowsOf = (v: unknown): Obj[] => (Array.isArray(v) ? (v as Obj[]) : []);
const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

export function InsightCard({ title, sub, controls, children }: { title: string; sub?: string | null; controls?: ReactNode; children: ReactNode }) {
  const online = useOnline();
  return (
    <section className="card rp-run" aria-label={title} style={{ padding: '16px 18px', borderRadius: 14, marginBottom: 16 }}>
      <div className="between" style={{ gap: 12, flexWrap: 'wrap', alignItems: 'flex-start' }}>
        <div>
          <div style={{ fontSize: 15.5, fontWeight: 600 }}>{title}</div>
          {sub && <div className="muted" style={{ fontSize: 12.5 }}>{sub}</div>}
        </div>
        <div className="row" style={{ gap: 10, flexWrap: 'wrap', justifyContent: 'flex-end' }}>{controls}</div>
      </div>
      {!online && <div className="notice" role="status" style={{ marginTop: 10 }}>{translate(NEEDS_INTERNET)}</div>}
      <div style={{ marginTop: 12 }}>{children}</div>
    </section>
  );
}

export function InsightExportButtons({ params }: { params: InsightParams }) {
  const action = useAction({ describe: (e) => (e instanceof Error && e.message ? e.message : translate('That did not work')) });
  return (
    <div className="report-export">
      <div className="row" style={{ gap: 8 }}>
        {EXPORT_FORMATS.map(([format, label]) => (
          <button key={format} type="button" className="btn" disabled={action.busy}
            onClick={() => void action.run(() => exportInsight(params, format, todayLocal()))}>{translate(label)}</button>
        ))}
      </div>
      {action.error && <div className="error" role="alert" style={{ marginTop: 6 }}>{action.error}</div>}
    </div>
  );
}

export function InsightFigure({ label, value, tone }: { label: string; value: string; tone?: 'good' | 'bad' }) {
  const color = tone === 'good' ? 'var(--vq-success)' : tone === 'bad' ? 'var(--vq-danger)' : undefined;
  return (
    <div className="rp-figure" style={{ minWidth: 120 }}>
      <div className="muted" style={{ fontSize: 12 }}>{label}</div>
      <div style={{ fontSize: 20, fontWeight: 600, color }}>{value}</div>
    </div>
  );
}

function Figures({ children }: { children: ReactNode }) {
  return <div className="row" style={{ gap: 24, flexWrap: 'wrap', marginBottom: 12 }}>{children}</div>;
}

/** Loading as useLoad has it: the slow banner, skeletons before the first reply, the error card without data. */
function Body<T>({ load, skeleton, children }: { load: LoadState<T>; skeleton: number; children: (data: T) => ReactNode }) {
  return (
    <>
      {load.slow && <SlowBanner />}
      {load.data ? children(load.data) : load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <SkeletonRows count={skeleton} />}
    </>
  );
}

function Grid({ head, rows, right }: { head: string[]; rows: ReactNode[][]; right: boolean[] }) {
  return (
    <div style={{ overflowX: 'auto' }}>
      <table style={{ borderCollapse: 'collapse', width: '100%', fontSize: 13, fontVariantNumeric: 'tabular-nums' }}>
        <thead><tr>{head.map((h, i) => <th key={i} scope="col" style={{ textAlign: right[i] ? 'right' : 'left', padding: '6px 8px' }}>{h}</th>)}</tr></thead>
        <tbody>{rows.map((r, i) => (
          <tr key={i} style={{ borderTop: '1px solid var(--divider)' }}>{r.map((c, j) => <td key={j} style={{ textAlign: right[j] ? 'right' : 'left', padding: '6px 8px' }}>{c}</td>)}</tr>
        ))}</tbody>
      </table>
    </div>
  );
}

const Named = ({ label, sub, extra }: { label: unknown; sub?: unknown; extra?: ReactNode }) => (
  <div><div>{translate(String(label ?? ''))}</div>{typeof sub === 'string' && sub && <div className="muted" style={{ fontSize: 12 }}>{sub}</div>}{extra}</div>
);
const Minus = ({ paise, bold }: { paise: unknown; bold?: boolean }) => (
  <span style={{ fontWeight: bold ? 600 : undefined, color: num(paise) < 0 ? 'var(--vq-danger)' : undefined }}>{formatMoney(num(paise))}</span>
);

const PROFIT_TITLES = { item: markText('Item-wise Profit'), bill: markText('Bill-wise Profit'), party: markText('Party-wise Profit'), category: markText('Category-wise Profit') };
const PROFIT_COLUMN = { item: markText('Item'), bill: markText('Bill'), party: markText('Customer'), category: markText('Category') };
export type ProfitBy = keyof typeof PROFIT_TITLES;

export function ProfitInsight({ by, onSignedOut }: Props & { by: ProfitBy }) {
  const period = useReportPeriod();
  const load = useLoad(() => getProfitInsight(by, period.range) as Promise<Obj>, [by, period.key], onSignedOut);
  const controls = <>{period.picker}<InsightExportButtons params={{ report: 'profit', by, ...period.range }} /></>;
  return (
    <InsightCard title={translate(PROFIT_TITLES[by])} sub={insightPeriodText(load.data?.period)} controls={controls}>
      <p className="muted" style={{ fontSize: 12.5, marginTop: 0, marginBottom: 12 }}>{translate('Profit uses the average purchase price of each item up to the day it was sold. Items with no purchase bill use the purchase price saved on the item. Returns are taken off. Amounts are before GST.')}</p>
      <Body load={load} skeleton={6}>{(r) => {
        if (r.available === false) return <div role="status">{translate('Item categories are not set up yet, so profit cannot be grouped by category. Use item-wise profit for now.')}</div>;
        const t = r.totals ?? {};
        const missing = num(r.lines?.missing);
        const rows = rowsOf(r.rows);
        return (
          <>
            <Figures>
              <InsightFigure label={translate('Sales')} value={formatMoney(num(t.salesPaise))} />
              <InsightFigure label={translate('Cost')} value={formatMoney(num(t.costPaise))} />
              <InsightFigure label={translate('Profit')} value={formatMoney(num(t.profitPaise))} tone={num(t.profitPaise) < 0 ? 'bad' : 'good'} />
              <InsightFigure label={translate('Margin')} value={marginText(t.marginBps)} />
            </Figures>
            {missing > 0 && <div className="notice" role="status" style={{ marginBottom: 10 }}>{plural(
              '{0} sold line has no purchase price, so its whole sale shows as profit. Add a purchase bill or a purchase price on the item.',
              '{0} sold lines have no purchase price, so their whole sale shows as profit. Add a purchase bill or a purchase price on the item.', missing)}</div>}
            {rows.length === 0 ? <div className="muted" role="status">{translate('No sales in these dates.')}</div> : (
              <Grid head={[translate(PROFIT_COLUMN[by]), ...(by === 'item' ? [translate('Quantity')] : []), translate('Sales'), translate('Cost'), translate('Profit'), translate('Margin')]}
                right={[false, ...(by === 'item' ? [true] : []), true, true, true, true]}
                rows={rows.map((x) => [
                  <Named key="n" label={x.label} sub={x.sub} extra={num(x.missingCostLines) > 0 ? <div style={{ color: 'var(--vq-danger)', fontSize: 12 }}>{translate('no purchase price')}</div> : null} />,
                  ...(by === 'item' ? [String(x.quantity ?? '')] : []),
                  formatMoney(num(x.salesPaise)), formatMoney(num(x.costPaise)), <Minus key="p" paise={x.profitPaise} bold />, marginText(x.marginBps)])} />
            )}
          </>
        );
      }}</Body>
    </InsightCard>
  );
}

const DISCOUNT_BY: ReadonlyArray<[string, string]> = [['bill', markText('By bill')], ['party', markText('By customer')], ['item', markText('By item')]];
const DISCOUNT_COLUMN: Readonly<Record<string, string>> = { bill: markText('Bill'), party: markText('Customer'), item: markText('Item') };

export function DiscountInsight({ onSignedOut }: Props) {
  const [by, setBy] = useState('bill');
  const period = useReportPeriod();
  const load = useLoad(() => getDiscountInsight(by, period.range) as Promise<Obj>, [by, period.key], onSignedOut);
  const controls = <><Segments value={by} options={DISCOUNT_BY.map(([v, l]) => [v, translate(l)])} onChange={setBy} />{period.picker}
    <InsightExportButtons params={{ report: 'discounts', by, ...period.range }} /></>;
  return (
    <InsightCard title={translate('Discount Report')} sub={insightPeriodText(load.data?.period)} controls={controls}>
      <Body load={load} skeleton={5}>{(r) => {
        const rows = rowsOf(r.rows);
        return (
          <>
            <Figures>
              <InsightFigure label={translate('Discount given')} value={formatMoney(num(r.totals?.discountPaise))} />
              <InsightFigure label={translate('Before discount')} value={formatMoney(num(r.totals?.grossPaise))} />
            </Figures>
            {rows.length === 0 ? <div className="muted" role="status">{translate('No discounts given in these dates.')}</div> : (
              <Grid head={[translate(DISCOUNT_COLUMN[by]), translate('Before discount'), translate('Discount'), by === 'item' ? translate('Lines') : translate('Bills')]}
                right={[false, true, true, true]}
                rows={rows.map((x) => [<Named key="n" label={x.label} sub={x.sub} />, formatMoney(num(x.grossPaise)), <b key="d">{formatMoney(num(x.discountPaise))}</b>, String(num(x.count))])} />
            )}
          </>
        );
      }}</Body>
    </InsightCard>
  );
}

const TOP_KINDS: ReadonlyArray<[string, string]> = [['customers', markText('Customers')], ['items', markText('Items')], ['suppliers', markText('Suppliers')]];
const TOP_COLUMN: Readonly<Record<string, string>> = { customers: markText('Customer'), items: markText('Item'), suppliers: markText('Supplier') };

export function TopInsight({ onSignedOut }: Props) {
  const [kind, setKind] = useState('customers');
  const [n, setN] = useState('10');
  const period = useReportPeriod();
  const load = useLoad(() => getTopInsight(kind, Number(n), period.range) as Promise<Obj>, [kind, n, period.key], onSignedOut);
  const controls = <>
    <Segments value={kind} options={TOP_KINDS.map(([v, l]) => [v, translate(l)])} onChange={setKind} />
    <Segments value={n} options={['5', '10', '25', '50'].map((v) => [v, translateWith('Top {0}', v)])} onChange={setN} />
    {period.picker}<InsightExportButtons params={{ report: 'top', kind, n: Number(n), ...period.range }} /></>;
  return (
    <InsightCard title={translate('Top customers, items and suppliers')} sub={insightPeriodText(load.data?.period)} controls={controls}>
      <Body load={load} skeleton={6}>{(r) => {
        const rows = rowsOf(r.rows);
        if (rows.length === 0) return <div className="muted" role="status">{kind === 'suppliers' ? translate('No purchases in these dates.') : translate('No sales in these dates.')}</div>;
        const items = kind === 'items';
        return <Grid head={['#', translate(TOP_COLUMN[kind]), ...(items ? [translate('Quantity')] : []), translate('Value'), items ? translate('Lines') : translate('Bills')]}
          right={[true, false, ...(items ? [true] : []), true, true]}
          rows={rows.map((x, i) => [String(i + 1), <Named key="n" label={x.label} sub={x.sub} />, ...(items ? [String(x.quantity ?? '')] : []),
            <b key="v">{formatMoney(num(x.valuePaise))}</b>, String(num(x.count))])} />;
      }}</Body>
    </InsightCard>
  );
}

/** The reminder to a customer gone quiet, with the share footer. */
export function remindText(name: string, shop: string): string {
  return withPoweredBy(`Namaste ${name}, it has been a while since your last visit to ${shop}. We have fresh stock and would be happy to serve you again. Thank you!`);
}

export function CustomerActivityInsight({ shop, onSignedOut }: Props & { shop: string }) {
  const [days, setDays] = useState('90');
  const [status, setStatus] = useState('inactive');
  const load = useLoad(() => getCustomerActivity(Number(days)) as Promise<Obj>, [days], onSignedOut);
  const r = load.data;
  const controls = <>
    <Segments value={days} options={['30', '60', '90', '180'].map((v) => [v, translateWith('{0} days', v)])} onChange={setDays} />
    <InsightExportButtons params={{ report: 'customers', days: Number(days), status }} /></>;
  return (
    <InsightCard title={translate('Active and inactive customers')} sub={r ? translateWith('No bill in {0} days = inactive', r.days ?? days) : null} controls={controls}>
      <Body load={load} skeleton={6}>{(d) => {
        const rows = rowsOf(d.rows).filter((x) => x.status === status);
        return (
          <>
            <div style={{ marginBottom: 10 }}>
              <Segments value={status} onChange={setStatus} options={[
                ['inactive', translateWith('Gone quiet ({0})', num(d.inactiveCount))], ['active', translateWith('Active ({0})', num(d.activeCount))],
                ['never', translateWith('Never bought ({0})', num(d.neverCount))]]} />
            </div>
            {rows.length === 0 ? <div className="muted" role="status">{translate('Nobody in this group.')}</div> : (
              <Grid head={[translate('Customer'), translate('Last bill'), translate('Days since'), translate('All-time sales'), ...(status !== 'active' ? [translate('Remind')] : [])]}
                right={[false, false, true, true, false]}
                rows={rows.map((x) => [
                  <Named key="n" label={x.name} sub={x.phone} />, x.lastBillOn ? dateText(x.lastBillOn) : '—',
                  typeof x.daysSince === 'number' ? String(x.daysSince) : '—', formatMoney(num(x.lifetimePaise)),
                  ...(status !== 'active' ? [
                    <button key="w" type="button" className="btn" disabled={!x.phone} title={x.phone ? undefined : translate('No phone number saved')}
                      onClick={() => window.open(whatsAppLink(String(x.phone), remindText(String(x.name ?? ''), shop)), '_blank', 'noopener')}>{translate('Remind')}</button>] : []),
                ])} />
            )}
          </>
        );
      }}</Body>
    </InsightCard>
  );
}

export function CashByModeInsight({ onSignedOut }: Props) {
  const period = useReportPeriod();
  const load = useLoad(() => getCashByMode(period.range) as Promise<Obj>, [period.key], onSignedOut);
  const controls = <>{period.picker}<InsightExportButtons params={{ report: 'cash', ...period.range }} /></>;
  const three = (x: Obj) => [formatMoney(num(x.inPaise)), formatMoney(num(x.outPaise)), <Minus key="n" paise={x.netPaise} bold />];
  return (
    <InsightCard title={translate('Cash in and out by mode')} sub={insightPeriodText(load.data?.period)} controls={controls}>
      <p className="muted" style={{ fontSize: 12.5, marginTop: 0, marginBottom: 12 }}>{translate('Money received and paid out, by how it moved and which account it used. Transfers between your own accounts are left out.')}</p>
      <Body load={load} skeleton={6}>{(r) => {
        const modes = rowsOf(r.byMode);
        return (
          <>
            <Figures>
              <InsightFigure label={translate('Money in')} value={formatMoney(num(r.totals?.inPaise))} />
              <InsightFigure label={translate('Money out')} value={formatMoney(num(r.totals?.outPaise))} />
              <InsightFigure label={translate('Net')} value={formatMoney(num(r.totals?.netPaise))} tone={num(r.totals?.netPaise) < 0 ? 'bad' : undefined} />
            </Figures>
            {modes.length === 0 ? <div className="muted" role="status">{translate('No money moved in these dates.')}</div> : (
              <>
                <Grid head={[translate('Payment mode'), translate('Money in'), translate('Money out'), translate('Net')]} right={[false, true, true, true]}
                  rows={modes.map((m) => [PAYMENT_MODE_WORDS[m.mode] ? translate(PAYMENT_MODE_WORDS[m.mode]) : String(m.mode ?? ''), ...three(m)])} />
                <div style={{ height: 12 }} />
                <Grid head={[translate('Account'), translate('Money in'), translate('Money out'), translate('Net')]} right={[false, true, true, true]}
                  rows={rowsOf(r.byAccount).map((a) => [a.name ? String(a.name) : translate('No account chosen'), ...three(a)])} />
              </>
            )}
          </>
        );
      }}</Body>
    </InsightCard>
  );
}

const COMPARE_ROWS: ReadonlyArray<[string, string, boolean, boolean]> = [
  ['salesPaise', markText('Sales'), true, false], ['collectionsPaise', markText('Collections'), true, false],
  ['purchasesPaise', markText('Purchases'), true, true], ['expensesPaise', markText('Expenses'), true, true],
  ['newCustomers', markText('New customers'), false, false],
];

export function CompareInsight({ onSignedOut }: Props) {
  const online = useOnline();
  const load = useLoad(() => getCompareInsight() as Promise<Obj>, [online], onSignedOut);
  const r = load.data;
  const sub = r ? translateWith('{0} compared with {1}', insightPeriodText(r.period) ?? '', insightPeriodText(r.prior) ?? '') : translate('Same number of days, side by side');
  return (
    <section className="card rp-run" aria-label={translate('This month vs before')} style={{ padding: '16px 18px', borderRadius: 14 }}>
      <div style={{ fontSize: 15.5, fontWeight: 600 }}>{translate('This month vs before')}</div>
      <div className="muted" style={{ fontSize: 12.5, marginBottom: 12 }}>{sub}</div>
      {!r ? (!online ? <div className="notice" role="status">{translate(NEEDS_INTERNET)}</div>
        : load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <SkeletonRows count={5} />) : (
        <div className="rp-compare">
          {COMPARE_ROWS.map(([key, label, isMoney, fallIsGood]) => {
            const cur = num(r[key]?.current), prior = num(r[key]?.prior);
            const c = changeOf(cur, prior, fallIsGood);
            const show = (v: number) => (isMoney ? formatMoney(v) : String(v));
            const color = c.good === null ? 'var(--text-secondary)' : c.good ? 'var(--vq-success)' : 'var(--vq-danger)';
            const change = c.trend === 'flat' ? translate('no change') : `${c.trend === 'up' ? '▲' : '▼'} ${c.percent === null ? translate('new') : `${Math.abs(c.percent)}%`}`;
            return (
              <div key={key} className="between" style={{ padding: '8px 0', borderTop: '1px solid var(--divider)', gap: 10 }}>
                <div>{translate(label)}</div>
                <div style={{ textAlign: 'right' }}>
                  <div style={{ fontWeight: 600 }}>{show(cur)} <span data-trend={c.trend} style={{ color, fontSize: 12.5 }}>{change}</span></div>
                  <div className="muted" style={{ fontSize: 12 }}>{translateWith('Before: {0}', show(prior))}</div>
                </div>
              </div>
            );
          })}
        </div>
      )}
    </section>
  );
}

export function InsightReport({ report, shop, onSignedOut }: Props & { report: string; shop: string }) {
  if (report.startsWith('profit-')) return <ProfitInsight by={report.slice(7) as ProfitBy} onSignedOut={onSignedOut} />;
  if (report === 'discounts') return <DiscountInsight onSignedOut={onSignedOut} />;
  if (report === 'top') return <TopInsight onSignedOut={onSignedOut} />;
  if (report === 'customers') return <CustomerActivityInsight shop={shop} onSignedOut={onSignedOut} />;
  if (report === 'cash') return <CashByModeInsight onSignedOut={onSignedOut} />;
  return <CompareInsight onSignedOut={onSignedOut} />;
}
