// The annual returns: GSTR-9 for a regular shop; for a composition shop its tax rate, the quarter's
// CMP-08 and the year's GSTR-4. Drafts for the CA; every figure is the cloud's.
import { useState, type ReactNode } from 'react';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney, percentText } from '../../shell/format';
import { Loaded } from '../../shell/kit/Card';
import { gstPeriodLabel, lastFiscalYearCode, parseGstPeriod, previousQuarterPeriod } from '../../shell/kit/period';
import { useAction } from '../../shell/kit/useAction';
import { useLoad } from '../../shell/state/useLoad';
import { exportComplianceCsv, getCmp08, getGstr4, getGstr9, getTcsSettings, saveTcsSettings, taxSum, type ComplianceCsvKind } from './api';
import { dayText } from './labels';
import { COMPOSITION_RATES, isYearCode, periodTyped } from './rules';
import type { TabProps } from './rules';

export function Row({ label, value, strong }: { label: ReactNode; value: string; strong?: boolean }) {
  return <div className={`gc-row${strong ? ' strong' : ''}`}><span className="gc-row-label">{label}</span><span className="gc-row-value">{value}</span></div>;
}

const DRAFT_LINE = markText('Draft for your CA to check before filing.');

function ExportButton({ kind, code, label }: { kind: ComplianceCsvKind; code: string; label: string }) {
  const action = useAction();
  return (
    <div className="gc-actions">
      <button type="button" className="btn" disabled={action.busy} onClick={() => void action.run(() => exportComplianceCsv(kind, code))}>{translate(label)}</button>
      <span className="muted gc-ok">{translate(DRAFT_LINE)}</span>
      {action.error && <div className="error gc-error" role="alert">{action.error}</div>}
    </div>
  );
}

function Notes({ notes }: { notes: string[] }) {
  return notes.length ? <ul className="gc-notes">{notes.map((n) => <li key={n}>{translate(n)}</li>)}</ul> : null;
}

/** A typed period box; the card below it only once the text is a period of the right kind. */
function PeriodBox({ label, value, onChange }: { label: string; value: string; onChange: (v: string) => void }) {
  return (
    <div className="gc-form">
      <label>{translate(label)}<input value={value} maxLength={10} onChange={(e) => onChange(periodTyped(e.target.value))} /></label>
    </div>
  );
}

function Gstr9Card({ fy, onSignedOut }: { fy: string; onSignedOut: () => void }) {
  const load = useLoad(() => getGstr9(fy), [fy], onSignedOut);
  return (
    <Loaded load={load}>
      {(r) => {
        const t4 = r.table4; const t6 = r.table6;
        return (
          <>
            <section className="card gc-card" data-testid="gc-gstr9">
              <h2>{translateWith('GSTR-9 · {0} · due {1}', r.fyLabel, dayText(r.dueDate))}</h2>
              <Row label={translate('4A Sales to customers without GSTIN')} value={formatMoney(t4.A.taxablePaise)} />
              <Row label={translate('4B Sales to GST-registered buyers')} value={formatMoney(t4.B.taxablePaise)} />
              <Row label={translate('4C/4D Exports and SEZ with tax')} value={formatMoney(t4.C.taxablePaise + t4.D.taxablePaise)} />
              <Row label={translate('4G Reverse-charge purchases')} value={formatMoney(t4.G.taxablePaise)} />
              <Row label={translate('4I Credit notes')} value={`− ${formatMoney(t4.I.taxablePaise)}`} />
              <Row label={translate('4J Debit notes')} value={formatMoney(t4.J.taxablePaise)} />
              <Row label={translate('4N Total with tax')} value={formatMoney(t4.N.taxablePaise)} strong />
              <Row label={translate('Tax on 4N')} value={formatMoney(taxSum(t4.N))} />
              <Row label={translate('5N Supplies without tax')} value={formatMoney(r.table5.N.taxablePaise)} />
              <Row label={translate('Turnover')} value={formatMoney(r.turnoverPaise)} strong />
            </section>
            <section className="card gc-card">
              <Row label={translate('6B ITC on purchases and expenses')} value={formatMoney(taxSum(t6.B))} />
              <Row label={translate('6C/6D ITC on reverse charge')} value={formatMoney(taxSum(t6.C) + taxSum(t6.D))} />
              <Row label={translate('6O Total ITC')} value={formatMoney(taxSum(t6.O))} strong />
              <Row label={translate('8A ITC shown in your 2Bs')} value={formatMoney(taxSum(r.table8.A))} />
              <Row label={translate('8D Difference')} value={formatMoney(taxSum(r.table8.D))} />
              <Row label={translate('9 Paid through ITC (estimate)')} value={formatMoney(r.table9.paidThroughItcPaise)} />
              <Row label={translate('9 Paid in cash (estimate)')} value={formatMoney(r.table9.paidInCashPaise)} />
              <Notes notes={r.notes} />
              <ExportButton kind="gstr-9" code={fy} label={markText('Export for your CA')} />
            </section>
          </>
        );
      }}
    </Loaded>
  );
}

function CompositionRateCard({ onSignedOut, onSaved }: { onSignedOut: () => void; onSaved: () => void }) {
  const load = useLoad(getTcsSettings, [], onSignedOut);
  const [choice, setChoice] = useState<number | null>(null);
  const [saved, setSaved] = useState<number | null>(null);
  const action = useAction();
  return (
    <section className="card gc-card">
      <h2>{translate('Composition tax rate')}</h2>
      <Loaded load={load}>
        {(s) => {
          const usual = s.compositionDefaultBps ?? 100;
          const kept = saved ?? s.compositionRateBps ?? usual;
          const picked = choice ?? kept;
          return (
            <>
              <div className="gc-form">
                <label>{translate('Composition tax rate')}
                  <select value={picked} onChange={(e) => { setChoice(Number(e.target.value)); action.setError(null); }}>
                    {COMPOSITION_RATES.map((bps) => (
                      <option key={bps} value={bps}>{percentText(bps)}{bps === usual ? ` · ${translate('usual for your trade')}` : ''}</option>
                    ))}
                  </select>
                </label>
                <button type="button" className="btn primary" disabled={action.busy || picked === kept}
                  onClick={() => void action.run(async () => { const r = await saveTcsSettings({ compositionRateBps: picked }); setSaved(r.compositionRateBps ?? picked); setChoice(null); onSaved(); })}>
                  {translate('Save')}</button>
                {saved !== null && choice === null && <span className="gc-ok" role="status">{translate('Saved')}</span>}
              </div>
              {action.error && <div className="error gc-error" role="alert">{action.error}</div>}
              <p className="muted gc-note">{translate('Ask your CA before changing this. The usual rate for your trade is marked; a different rate is noted for your CA.')}</p>
            </>
          );
        }}
      </Loaded>
    </section>
  );
}

function Cmp08Card({ period, onSignedOut }: { period: string; onSignedOut: () => void }) {
  const load = useLoad(() => getCmp08(period), [period], onSignedOut);
  return (
    <Loaded load={load}>
      {(r) => (
        <section className="card gc-card" data-testid="gc-cmp08">
          <h2>{translateWith('CMP-08 · {0} · due {1}', r.periodLabel, dayText(r.dueDate))}</h2>
          <Row label={translate('Sales in the quarter')} value={formatMoney(r.outward.valuePaise)} />
          <Row label={translateWith('Tax at {0}% (CGST + SGST/UTGST)', percentText(r.rateBps).replace('%', ''))} value={formatMoney(r.outward.cgstPaise + r.outward.sgstPaise)} />
          <Row label={translate('Reverse-charge tax')} value={formatMoney(taxSum(r.inwardReverseCharge))} />
          <Row label={translate('Tax to pay')} value={formatMoney(r.totalTaxPaise)} strong />
          <ExportButton kind="cmp-08" code={period} label={markText('Export')} />
        </section>
      )}
    </Loaded>
  );
}

function Gstr4Card({ fy, onSignedOut }: { fy: string; onSignedOut: () => void }) {
  const load = useLoad(() => getGstr4(fy), [fy], onSignedOut);
  return (
    <Loaded load={load}>
      {(r) => (
        <section className="card gc-card" data-testid="gc-gstr4">
          <h2>{translateWith('GSTR-4 · {0} · due {1}', r.fyLabel, dayText(r.dueDate))}</h2>
          {r.table5.map((q) => (
            <Row key={q.quarter} label={gstPeriodLabel(q.quarter)}
              value={`${formatMoney(q.outwardValuePaise)} · ${formatMoney(q.cgstPaise + q.sgstPaise + q.rcmTaxPaise)}`} />
          ))}
          <Row label={translate('Purchases from registered suppliers')} value={formatMoney(r.table4.A.taxablePaise)} />
          <Notes notes={r.notes} />
          <ExportButton kind="gstr-4" code={fy} label={markText('Export for your CA')} />
        </section>
      )}
    </Loaded>
  );
}

const YEAR_LABEL = markText('Year (FY2025 = Apr 2025 – Mar 2026)');

export function AnnualPanel({ onSignedOut, composition, now = Date.now }: TabProps) {
  const [fy, setFy] = useState(() => lastFiscalYearCode(now()));
  const [quarter, setQuarter] = useState(() => previousQuarterPeriod(now()));
  // A new composition rate changes the tax of the cards below: they read again.
  const [rateSaves, setRateSaves] = useState(0);
  const yearOk = isYearCode(fy);
  const quarterOk = parseGstPeriod(quarter)?.quarterly === true;
  const yearHint = !yearOk && <p className="error gc-error" role="alert">{translate('Type a year like FY2025.')}</p>;
  if (!composition) {
    return (
      <>
        <PeriodBox label={YEAR_LABEL} value={fy} onChange={setFy} />
        {yearOk ? <Gstr9Card key={fy} fy={fy} onSignedOut={onSignedOut} /> : yearHint}
      </>
    );
  }
  return (
    <>
      <CompositionRateCard onSignedOut={onSignedOut} onSaved={() => setRateSaves((n) => n + 1)} />
      <PeriodBox label={markText('Quarter (Q22026 = Jul–Sep 2026)')} value={quarter} onChange={setQuarter} />
      {quarterOk ? <Cmp08Card key={`${quarter}:${rateSaves}`} period={quarter} onSignedOut={onSignedOut} />
        : <p className="error gc-error" role="alert">{translate('Type a quarter like Q22026.')}</p>}
      <PeriodBox label={YEAR_LABEL} value={fy} onChange={setFy} />
      {yearOk ? <Gstr4Card key={`${fy}:${rateSaves}`} fy={fy} onSignedOut={onSignedOut} /> : yearHint}
    </>
  );
}
