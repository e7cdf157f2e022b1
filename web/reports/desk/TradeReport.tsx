// The trade reports: the few inputs each one takes, the cloud's self-describing table drawn by
// column kind, and its export as a report table.
import { useState, type ReactNode } from 'react';
import { markText, translate } from '../../i18n/translate';
import { useOnline } from '../../shell/state/hooks';
import { useLoad } from '../../shell/state/useLoad';
import { useAction } from '../../shell/kit/useAction';
import { Card, Loaded } from '../../shell/kit/Card';
import { dateText, formatMoney, todayLocal } from '../../shell/format';
import { currentRole } from '../../cloud/session';
import { DocPartyPicker, type DocParty } from '../../billing/editor/DocPartyPicker';
import type { Route } from '../../shell/frame/route';
import { getRestaurantSettings, getTradeReport, updateRestaurantSettings } from '../../cloud/endpoints/reports';
import { ReportExportButtons } from '../ReportTableView';
import { tradeReportTable, type TradeColumnKind, type TradeReport } from '../reportTable';
import { useReportPeriod } from '../reportPeriod';
import { NEEDS_INTERNET } from './ReportCard';

export const PERIOD_TRADE_REPORTS: ReadonlySet<string> = new Set([
  'lrRegister', 'lrStatement', 'lrMonthly', 'gtaInward', 'tdsCerts', 'pesticideRegister', 'fertiliserRegister', 'seedRegister', 'doctorSales',
  'waiterSales', 'variantSales', 'vehicleSales', 'vehicleStock', 'vehicleBookings', 'financePending', 'insuranceRtoDue', 'chassisMargin',
  'hypothecationRegister', 'roomOccupancy', 'roomRevenue', 'roomMovements', 'garSalesman', 'garSellThrough', 'garArticleProfit',
  'garSupplierMargin', 'garB2cLarge', 'jewSoldByMetal', 'jewBoughtByMetal', 'jewMakingIncome', 'jewOldGold', 'jewKarigarLoss', 'othSalesman',
  'othRoute', 'othSlab',
]);
export const PARTY_TRADE_REPORTS: ReadonlySet<string> = new Set(['lrStatement', 'lrMonthly']);

/** Trade reports that open a desk of their own rather than a table. */
const OWN_DESKS: Readonly<Record<string, Route>> = { masonCommission: { name: 'commission' } };
/** Registers of desks not in this edition yet. */
const OWN_REGISTERS = new Set(['usedVehicles', 'bookingBoard', 'vehicleEnquiries', 'brandSchemes', 'oldItems']);

type Inputs = { day: string; search: string; range: { from?: string; to?: string }; view: string; party: DocParty | null };

/** The query a trade report is asked with; null while a party report has no party. */
export function tradeReportQuery(id: string, i: Inputs): Record<string, string | undefined> | null {
  if (id === 'dailyKhata') return { date: i.day };
  if (id === 'warrantyRegister') return { q: i.search };
  if (id === 'lrRegister') return { ...i.range, q: i.search };
  if (PARTY_TRADE_REPORTS.has(id)) return i.party ? { ...i.range, q: i.party.id } : null;
  if (id === 'variantSales') return i.view === 'sales' ? { view: 'sales', ...i.range } : { view: i.view };
  if (PERIOD_TRADE_REPORTS.has(id)) return { ...i.range };
  return {};
}

/** A cell as the column's kind shows it: "-" for nothing. */
export function tradeCellText(v: unknown, kind: TradeColumnKind): string {
  if (v === null || v === undefined || v === '') return '-';
  if (kind === 'paise') return typeof v === 'number' ? formatMoney(v) : String(v);
  if (kind === 'date') return dateText(v as string);
  if (kind === 'qty') {
    const n = typeof v === 'number' ? v : Number(v);
    return Number.isFinite(n) ? String(n) : String(v);
  }
  return String(v);
}

export function TradeReportDispatch({ reportKey, go, onSignedOut }: { reportKey: string; go?: (r: Route) => void; onSignedOut?: () => void }) {
  const desk = OWN_DESKS[reportKey];
  if (desk) {
    return (
      <Card title={translate('Mason commission')}>
        <button type="button" className="btn primary" onClick={() => go?.(desk)}>{translate('Open the commission desk')}</button>
      </Card>
    );
  }
  if (OWN_REGISTERS.has(reportKey)) return <div className="empty" role="status">{translate('This screen is not in this build yet.')}</div>;
  return <TradeReportRunner reportKey={reportKey} onSignedOut={onSignedOut} />;
}

const VIEWS: ReadonlyArray<[string, string]> = [['sales', markText('Sales by size')], ['stock', markText('Stock by size')], ['out', markText('Sizes out of stock')]];

export function TradeReportRunner({ reportKey, onSignedOut }: { reportKey: string; onSignedOut?: () => void }) {
  const online = useOnline();
  const today = todayLocal();
  const [day, setDay] = useState(today);
  const [typed, setTyped] = useState('');
  const [search, setSearch] = useState('');
  const [view, setView] = useState('sales');
  const [party, setParty] = useState<DocParty | null>(null);
  const [tick, setTick] = useState(0);
  const period = useReportPeriod();
  const q = tradeReportQuery(reportKey, { day, search, range: period.range, view, party });
  const load = useLoad(async () => (online && q ? ((await getTradeReport(reportKey, q)) as TradeReport) : null),
    [reportKey, online, day, search, period.key, view, party?.id, tick], onSignedOut);
  const isPeriod = PERIOD_TRADE_REPORTS.has(reportKey) && !(reportKey === 'variantSales' && view !== 'sales');
  const subtitle = reportKey === 'variantSales' && view !== 'sales' ? translate('As it stands today')
    : isPeriod && period.range.from ? `${party && PARTY_TRADE_REPORTS.has(reportKey) ? `${party.name} · ` : ''}${period.range.from.slice(0, 10)} ${translate('to')} ${(period.range.to ?? '').slice(0, 10)}`
    : '';
  const reply = load.data ?? null;
  const controls: ReactNode[] = [];
  if (reportKey === 'dailyKhata') {
    controls.push(<label key="d" style={{ fontSize: 12.5 }}>{translate('Day')}{' '}
      <input type="date" value={day} max={today} onChange={(e) => { const v = e.target.value; if (v && v <= today) setDay(v); }} /></label>);
  }
  if (reportKey === 'variantSales') {
    controls.push(<select key="v" aria-label={translate('View')} value={view} onChange={(e) => setView(e.target.value)}>
      {VIEWS.map(([v, label]) => <option key={v} value={v}>{translate(label)}</option>)}</select>);
  }
  if (isPeriod) controls.push(<div key="p">{period.picker}</div>);
  if (reportKey === 'warrantyRegister' || reportKey === 'lrRegister') {
    controls.push(
      <form key="s" className="row" style={{ gap: 6 }} onSubmit={(e) => { e.preventDefault(); setSearch(typed.trim()); }}>
        <input aria-label={translate('Serial number')} value={typed} onChange={(e) => setTyped(e.target.value)}
          placeholder={reportKey === 'lrRegister' ? translate('LR no., party, place, lorry or goods') : translate('Serial / IMEI / part no.')} />
        <button type="submit" className="btn">{translate('Find')}</button>
      </form>);
  }
  const table = reply ? tradeReportTable(reply, subtitle) : null;
  const right = (
    <div className="row" style={{ gap: 10, flexWrap: 'wrap', justifyContent: 'flex-end' }}>
      {controls}
      <ReportExportButtons table={table} disabled={!online} />
    </div>
  );
  return (
    <>
      {reportKey === 'waiterSales' && online && (currentRole() === 'owner' || currentRole() === 'admin') && (
        <WaiterIncentiveEditor onSaved={() => setTick((t) => t + 1)} />
      )}
      <Card title={reply ? translate(String(reply.title ?? '')) : undefined} right={right}>
        {PARTY_TRADE_REPORTS.has(reportKey) && (
          <div style={{ maxWidth: 420, marginBottom: 10 }}>
            <DocPartyPicker value={party} onChange={(p) => setParty(p)} label={translate('Bill-to party')} inputId="tr-party" />
          </div>
        )}
        {!online ? <div className="notice" role="status">{translate(NEEDS_INTERNET)}</div>
          : !q ? <div className="muted" role="status">{translate('Pick the party to see its statement.')}</div>
          : <Loaded load={load}>{(r) => (r ? <TradeTable report={r} /> : null)}</Loaded>}
      </Card>
    </>
  );
}

function TradeTable({ report }: { report: TradeReport }) {
  const columns = Array.isArray(report.columns) ? report.columns : [];
  const rows = Array.isArray(report.rows) ? report.rows : [];
  if (rows.length === 0) return <div className="muted" role="status">{translate('Nothing to show for this choice.')}</div>;
  const right = (k: TradeColumnKind) => (k === 'paise' || k === 'qty' ? 'right' : 'left');
  const cell = (c: TradeReport['columns'][number], v: unknown) => {
    const t = tradeCellText(v, c.kind);
    return c.key === 'status' || c.key === 'kind' ? translate(t) : t;
  };
  const totals = report.totals && typeof report.totals === 'object' ? report.totals : null;
  return (
    <div style={{ overflowX: 'auto' }}>
      <table style={{ borderCollapse: 'collapse', width: '100%', fontVariantNumeric: 'tabular-nums', fontSize: 13 }}>
        <thead><tr>{columns.map((c) => <th key={c.key} scope="col" style={{ textAlign: right(c.kind), padding: '6px 8px' }}>{translate(c.label)}</th>)}</tr></thead>
        <tbody>
          {rows.map((r, i) => (
            <tr key={i} style={{ borderTop: '1px solid var(--divider)' }}>
              {columns.map((c) => <td key={c.key} style={{ textAlign: right(c.kind), padding: '6px 8px' }}>{cell(c, r?.[c.key])}</td>)}
            </tr>
          ))}
        </tbody>
        {totals && (
          <tfoot>
            <tr style={{ borderTop: '2px solid var(--divider)', fontWeight: 600 }}>
              {columns.map((c, i) => (
                <td key={c.key} style={{ textAlign: right(c.kind), padding: '6px 8px' }}>
                  {i === 0 ? translate('Total') : Object.prototype.hasOwnProperty.call(totals, c.key) ? tradeCellText(totals[c.key], c.kind) : ''}
                </td>
              ))}
            </tr>
          </tfoot>
        )}
      </table>
    </div>
  );
}

/** Basis points of a typed incentive percent: up to three digits and two decimals, 0.01 to 20. */
export function incentiveBps(text: string): number | null | 'bad' {
  const t = text.trim();
  if (t === '') return null;
  const m = /^(\d{1,3})(?:\.(\d{1,2}))?$/.exec(t);
  if (!m) return 'bad';
  const bps = Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0'));
  return bps >= 1 && bps <= 2000 ? bps : 'bad';
}

export function WaiterIncentiveEditor({ onSaved }: { onSaved: () => void }) {
  const load = useLoad(async () => {
    try { const s = await getRestaurantSettings(); return typeof s?.waiterIncentiveBps === 'number' ? String(s.waiterIncentiveBps / 100) : ''; }
    catch { return ''; }
  }, []);
  const [text, setText] = useState<string | null>(null);
  const [note, setNote] = useState<string | null>(null);
  const action = useAction();
  if (load.data === null) return null;
  const value = text ?? load.data;
  const save = () => {
    const bps = incentiveBps(value);
    if (bps === 'bad') { setNote(translate('Type a percent between 0.01 and 20.')); return; }
    setNote(null);
    void action.run(async () => {
      try { await updateRestaurantSettings(bps); } catch (e) { setNote(e instanceof Error && e.message ? e.message : translate('That did not work')); return; }
      setNote(translate('Saved.'));
      onSaved();
    });
  };
  return (
    <div className="card row" style={{ gap: 10, padding: '12px 16px', marginBottom: 12, flexWrap: 'wrap', alignItems: 'center' }}>
      <label style={{ fontSize: 12.5 }}>{translate('Waiter incentive %')}{' '}
        <input value={value} placeholder={translate('None')} style={{ width: 80 }} onChange={(e) => setText(e.target.value)} /></label>
      <button type="button" className="btn" disabled={action.busy} onClick={save}>{translate('Save')}</button>
      <span className="muted" style={{ fontSize: 12 }}>{translate('A share of the sales of each waiter, shown as the Incentive column. Leave empty for none.')}</span>
      {note && <span role="status">{note}</span>}
    </div>
  );
}
