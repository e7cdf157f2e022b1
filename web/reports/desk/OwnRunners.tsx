// The five built-in reports with controls of their own: HSN by month, expenses by category, what
// parties owe, one party's statement, and sales or purchases by party.
import { useState } from 'react';
import { translate } from '../../i18n/translate';
import { useOnline } from '../../shell/state/hooks';
import { useLoad } from '../../shell/state/useLoad';
import { gstPeriodLabel, gstPeriodRange } from '../../shell/kit/period';
import { todayLocal } from '../../shell/format';
import { DocPartyPicker, type DocParty } from '../../billing/editor/DocPartyPicker';
import { AdvancesHeld } from '../../sales/kit/advances';
import { getContactLedger, getGstr1HsnRows, getPartyBalances, getPartyTotals, listExpenseCategories } from '../../cloud/endpoints/reports';
import { expenseCategoryTable, hsnSummaryTable, partyBalancesTable, partyStatementTable, partyTotalsTable } from '../builtInTables';
import { periodWords, reportRange, useReportPeriod } from '../reportPeriod';
import { ReportCard } from './ReportCard';

type Kind = 'customers' | 'suppliers';
type Props = { shop?: string; onSignedOut?: () => void };

function Empty({ text }: { text: string }) {
  return <div className="muted" role="status" style={{ marginTop: 8 }}>{text}</div>;
}

function Segments<T extends string>({ value, options, onChange }: { value: T; options: ReadonlyArray<[T, string]>; onChange: (v: T) => void }) {
  return (
    <div className="row" role="group" style={{ gap: 4 }}>
      {options.map(([v, label]) => (
        <button key={v} type="button" className={`btn${v === value ? ' primary' : ''}`} aria-pressed={v === value} onClick={() => onChange(v)}>{label}</button>
      ))}
    </div>
  );
}

/** "MMYYYY" of a "YYYY-MM" month. */
export const monthCodeOf = (month: string) => `${month.slice(5, 7)}${month.slice(0, 4)}`;

export function HsnSummaryReport({ onSignedOut }: Props) {
  const online = useOnline();
  const thisMonth = todayLocal().slice(0, 7);
  const [month, setMonth] = useState(thisMonth);
  const code = monthCodeOf(month);
  const load = useLoad(async () => {
    if (!online) return null;
    const range = gstPeriodRange(code);
    return hsnSummaryTable(await getGstr1HsnRows(range ?? {}), gstPeriodLabel(code));
  }, [code, online], onSignedOut);
  const controls = (
    <label style={{ fontSize: 12.5 }}>{translate('Month')}{' '}
      <input type="month" value={month} max={thisMonth} onChange={(e) => { const v = e.target.value; if (v && v <= thisMonth) setMonth(v); }} />
    </label>
  );
  const table = load.data ?? null;
  return (
    <ReportCard title={translate('Sale Summary by HSN')} controls={controls} table={table} online={online} loading={load.loading} error={load.error}>
      {table && table.rows.length === 0 && <Empty text={translate('No sales with an HSN or SAC code in this month.')} />}
    </ReportCard>
  );
}

export function ExpenseCategoryReport({ onSignedOut }: Props) {
  const online = useOnline();
  const period = useReportPeriod();
  const { from, to } = reportRange(period.range);
  const load = useLoad(async () => (online ? expenseCategoryTable(await listExpenseCategories({ from, to }), periodWords(from, to)) : null),
    [from, to, online], onSignedOut);
  const table = load.data ?? null;
  return (
    <ReportCard title={translate('Expense Category')} controls={period.picker} table={table} online={online} loading={load.loading} error={load.error}>
      {table && table.rows.length === 0 && <Empty text={translate('No expenses in this period.')} />}
    </ReportCard>
  );
}

export function PartyBalancesReport({ shop, onSignedOut }: Props) {
  const online = useOnline();
  const [kind, setKind] = useState<Kind>('customers');
  const load = useLoad(async () => (online ? partyBalancesTable(await getPartyBalances(kind), kind) : null), [kind, online], onSignedOut);
  const table = load.data ?? null;
  const controls = <Segments value={kind} options={[['customers', translate('Customers')], ['suppliers', translate('Suppliers')]]} onChange={setKind} />;
  return (
    <>
      <ReportCard title={translate('All Parties Report')} shop={shop} controls={controls} table={table} online={online} loading={load.loading} error={load.error}>
        {table && table.rows.length === 0 && <Empty text={kind === 'customers' ? translate('No customer owes you anything.') : translate('You owe no supplier anything.')} />}
      </ReportCard>
      {kind === 'customers' && online && <AdvancesHeld onSignedOut={onSignedOut} />}
    </>
  );
}

export function PartyStatementReport({ shop, onSignedOut }: Props) {
  const online = useOnline();
  const period = useReportPeriod('fy');
  const { from, to } = reportRange(period.range);
  const [party, setParty] = useState<DocParty | null>(null);
  const load = useLoad(async () => (online && party ? partyStatementTable(await getContactLedger(party.id, { from, to }), party.name, from, to) : null),
    [party?.id, from, to, online], onSignedOut);
  const table = party ? load.data ?? null : null;
  return (
    <ReportCard title={translate('Party Statement')} shop={shop} controls={period.picker} table={table} online={online}
      loading={Boolean(party) && load.loading} error={party ? load.error : null}>
      <div style={{ maxWidth: 380, margin: table ? '12px 0 0' : '0 0 8px' }}>
        <DocPartyPicker value={party} onChange={(p) => setParty(p)} label={translate('Customer')} inputId="rp-party" />
      </div>
      {!party && <Empty text={translate('Pick a customer to see their statement. For everyone at once, open the All Parties Report.')} />}
    </ReportCard>
  );
}

export function PartyTotalsReport({ shop, onSignedOut }: Props) {
  const online = useOnline();
  const [kind, setKind] = useState<Kind>('customers');
  const period = useReportPeriod();
  const { from, to } = reportRange(period.range);
  const load = useLoad(async () => (online ? partyTotalsTable(await getPartyTotals(kind, { from, to }), kind, periodWords(from, to)) : null),
    [kind, from, to, online], onSignedOut);
  const table = load.data ?? null;
  const controls = (
    <>
      <Segments value={kind} options={[['customers', translate('Sale by Party')], ['suppliers', translate('Purchase by Party')]]} onChange={setKind} />
      {period.picker}
    </>
  );
  return (
    <ReportCard title={kind === 'customers' ? translate('Sale by Party') : translate('Purchase by Party')} shop={shop} controls={controls}
      table={table} online={online} loading={load.loading} error={load.error}>
      {table && table.rows.length === 0 && <Empty text={translate('Nothing in this period.')} />}
    </ReportCard>
  );
}

export { Segments };
