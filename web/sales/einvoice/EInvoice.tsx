// The e-invoice desk: issued bills reported to the IRP for their IRN, and their e-way bills raised,
// moved to another vehicle, extended and cancelled. The cloud does every step; in sample mode the
// IRNs and e-way numbers are samples that are never registered or printed.
import { useEffect, useState, type ReactNode } from 'react';
import { channelFlags } from '../../cloud/endpoints/lookups';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney, isoDateText, dateText } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { useAction } from '../../shell/kit/useAction';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { interstatePickupWarning, irpWindowNotice, vehicleEwayWarning } from '../../gst/notices';
import { ahead, einvoiceApi, extendWindowOpen, isSample, type EInvoiceOverview, type EInvoiceRow } from './einvoiceRules';
import { EinvActionPanel, type PanelAsk } from './EinvActionPanel';
import { GspLoginCard } from './GspLoginCard';
import { failureText } from './failureText';
import { TripSheetsCard } from './TripSheets';
import { OnlineDocsNotice } from '../kit';

type Props = { invoiceId?: string; onSignedOut?: () => void; now?: () => number };


function Title({ sample }: { sample: boolean | null }) {
  return (
    <div style={{ marginBottom: 14 }}>
      <h2 style={{ margin: 0, fontSize: 30 }}>{translate('E-Invoice & E-Way Bill')}</h2>
      {sample !== null && <div className="muted" style={{ fontSize: 12.5 }}>
        {sample ? translate('See how reporting to the IRP works, and what an IRN looks like, before it is switched on.')
          : translate('Report invoices to the IRP and track their IRN. Reporting is final after 24 hours.')}</div>}
    </div>
  );
}

function Figure({ label, value, note, accent }: { label: string; value: number; note: string; accent?: boolean }) {
  return (
    <div className="card" style={{ padding: '12px 16px', borderRadius: 14 }}>
      <div className="muted" style={{ fontSize: 12 }}>{label}</div>
      <div style={{ fontSize: 24, fontWeight: 700, color: accent ? 'var(--accent)' : undefined }}>{value}</div>
      <div className="muted" style={{ fontSize: 11.5 }}>{note}</div>
    </div>
  );
}

const PILLS: Record<string, [string, string]> = {
  generated: [markText('Reported'), 'paid'], pending: [markText('Not reported'), 'partial'], cancelled: [markText('Cancelled'), 'overdue'],
  not_applicable: [markText('Not required'), 'draft'],
};

const HEADS = [markText('Invoice'), markText('Party'), markText('Value'), markText('E-Invoice'), markText('Action'), markText('E-Way Bill')];

function IrnCell({ row, sample }: { row: EInvoiceRow; sample: boolean }) {
  const [label, tone] = PILLS[row.irnStatus] ?? [row.irnStatus, 'neutral'];
  return (
    <div>
      <span className={`pill ${tone}`}>{row.irnStatus === 'generated' && sample ? translate('Sample') : PILLS[row.irnStatus] ? translate(label) : label}</span>
      {row.irn && <div style={{ fontFamily: 'var(--font-mono, monospace)', fontSize: 11.5 }}>{row.irn.slice(0, 12)}…</div>}
      {row.irn && sample && <div className="muted" style={{ fontSize: 11 }}>{translate('sample — not registered with the IRP')}</div>}
    </div>
  );
}

function EwayCell({ row, sample, now, busy, ask }: { row: EInvoiceRow; sample: boolean; now: number; busy: boolean; ask: (a: PanelAsk) => void }) {
  const e = row.ewayBill;
  if (e && e.status === 'ACTIVE') {
    const where = e.vehicleNumber || e.transportDocNumber || translate('no vehicle yet');
    const running = ahead(e.validUntil, now);
    return (
      <div>
        <div style={{ fontFamily: 'var(--font-mono, monospace)', fontWeight: 600 }}>{e.ewbNumber}</div>
        <div className="muted" style={{ fontSize: 11.5 }}>
          {sample && <>{translate('sample — not registered with the IRP')}{' · '}</>}{where}
          {e.validUntil && <>{' · '}{translate(running ? 'valid to' : 'expired')} {dateText(e.validUntil)}</>}
        </div>
        <div className="row" style={{ gap: 6, marginTop: 4, flexWrap: 'wrap' }}>
          {running && (e.transportMode ?? 'ROAD') === 'ROAD' && <button type="button" className="btn" disabled={busy} onClick={() => ask({ kind: 'vehicle', row })}>{translate('Vehicle')}</button>}
          {running && ahead(e.cancellableUntil, now) && <button type="button" className="btn" disabled={busy} onClick={() => ask({ kind: 'cancelEway', row })}>{translate('Cancel')}</button>}
          {extendWindowOpen(e.validUntil, now) && <button type="button" className="btn" disabled={busy} onClick={() => ask({ kind: 'extend', row })}>{translate('Extend')}</button>}
        </div>
      </div>
    );
  }
  if (row.irnStatus === 'cancelled') return <span>—</span>;
  return (
    <div>
      {e && e.status === 'CANCELLED' && <div className="muted" style={{ fontSize: 11.5 }}>{translateWith('{0} cancelled', e.ewbNumber)}</div>}
      {row.ewayMayRaiseAnyway === false ? <span className="muted">{translate('Not for services')}</span> : (
        <>
          <button type="button" className="btn" disabled={busy} onClick={() => ask({ kind: 'raise', row })}>{translate('Raise')}</button>
          {row.ewayRequired === false && <div className="muted" style={{ fontSize: 11 }}>{translate('not needed for this bill')}</div>}
          {row.ewayVehicleSum && <div style={{ fontSize: 11 }}>{vehicleEwayWarning(row.ewayVehicleSum, formatMoney, translateWith)}</div>}
          {row.ewayCollect && <div style={{ fontSize: 11, color: 'var(--vq-warning)' }}>{interstatePickupWarning(translate)}</div>}
        </>
      )}
    </div>
  );
}

function ActionCell({ row, sample, now, busy, report, ask }: { row: EInvoiceRow; sample: boolean; now: number; busy: boolean;
  report: (row: EInvoiceRow) => void; ask: (a: PanelAsk) => void }) {
  if (row.irnStatus === 'pending') {
    const notice = irpWindowNotice(row.irpWindow, translate, translateWith, isoDateText);
    return (
      <div>
        <button type="button" className="btn primary" disabled={busy || row.irpWindow?.state === 'late'} onClick={() => report(row)}>
          {translate(sample ? 'See a sample' : 'Report')}</button>
        {notice && <div style={{ fontSize: 11, color: row.irpWindow?.state === 'late' ? 'var(--danger)' : 'var(--vq-warning)', maxWidth: 240 }}>{notice}</div>}
      </div>
    );
  }
  if (row.irnStatus === 'not_applicable') return <span className="muted">{translate('not required')}</span>;
  if (row.irnStatus === 'generated' && ahead(row.cancellableUntil, now)) {
    return <button type="button" className="btn" disabled={busy} onClick={() => ask({ kind: 'cancelIrn', row })}>{translate('Cancel IRN')}</button>;
  }
  return <span className="muted">{row.ackDate ? dateText(row.ackDate) : '—'}</span>;
}

function ReportCard({ row, sample, busy, onYes, onNo }: { row: EInvoiceRow; sample: boolean; busy: boolean; onYes: () => void; onNo: () => void }) {
  const number = row.invoiceNumber ?? translate('— draft —');
  return (
    <div className="card" role="dialog" aria-label={translate('Report to the IRP')} style={{ padding: '14px 18px', marginBottom: 12, borderRadius: 14 }}>
      <b>{sample ? translateWith('Create a sample IRN for {0}?', number) : translateWith('Report {0} to the IRP?', number)}</b>
      {sample ? (
        <p style={{ fontSize: 12.5 }}><b>{translate('Nothing is sent to the government.')}</b>{' '}
          {translate('Quorvel works out what the IRN, the acknowledgement and the QR code would look like, and shows them here so you can see the whole flow before it is switched on. The invoice is marked as having a sample IRN and cannot be edited afterwards, exactly as a really reported one could not.')}</p>
      ) : (
        <p style={{ fontSize: 12.5 }}>{translate('This sends the invoice to the government portal and receives an IRN with a signed QR code. It can be cancelled for')}{' '}
          <b>{translate('24 hours')}</b>{' '}{translate('and is final after that — a mistake then needs a credit note, not a cancellation.')}</p>
      )}
      <div className="row" style={{ gap: 8 }}>
        <button type="button" className="btn" disabled={busy} onClick={onNo}>{translate('Not now')}</button>
        <button type="button" className="btn primary" disabled={busy} onClick={onYes}>
          {busy ? translate(sample ? 'Working…' : 'Reporting…') : translate(sample ? 'Show me the sample' : 'Report it')}</button>
      </div>
    </div>
  );
}

function ChannelOff() {
  return (
    <div className="desk einvoice" style={{ padding: '20px 24px', maxWidth: 1200 }}>
      <Title sample={null} />
      <div className="card" style={{ padding: '16px 20px', borderRadius: 14 }}>
        <div className="row" style={{ gap: 10, alignItems: 'center' }}>
          <b>{translate('E-invoice (IRN) and e-way bill')}</b><span className="pill neutral">{translate('Available after registration')}</span>
        </div>
        <p style={{ fontSize: 12.5 }}>{translate('Reporting invoices to the government portal and making e-way bills need Morvanta to be registered first. Your bills, PDFs and the GST export work as always.')}</p>
      </div>
    </div>
  );
}

export function EInvoice({ invoiceId, onSignedOut, now = Date.now }: Props) {
  const [channel, setChannel] = useState<boolean | null>(null);
  useEffect(() => {
    let live = true;
    void channelFlags().then((f) => { if (live) setChannel(f.einvoice); }, () => { if (live) setChannel(false); });
    return () => { live = false; };
  }, []);
  if (channel === false) return <ChannelOff />;
  if (channel === null) return <div className="desk einvoice" style={{ padding: '20px 24px' }}><Title sample={null} /><SkeletonRows count={5} /></div>;
  return <EInvoiceDesk invoiceId={invoiceId} onSignedOut={onSignedOut} now={now} />;
}

function EInvoiceDesk({ invoiceId, onSignedOut, now }: Props & { now: () => number }) {
  const [round, setRound] = useState(0);
  const [only, setOnly] = useState<string | null>(invoiceId ?? null);
  const [ticked, setTicked] = useState<ReadonlySet<string>>(new Set());
  const [reporting, setReporting] = useState<EInvoiceRow | null>(null);
  const [panel, setPanel] = useState<PanelAsk | null>(null);
  const [bulkNote, setBulkNote] = useState<string | null>(null);
  const load = useLoad<EInvoiceOverview>(() => einvoiceApi.overview(), [round], onSignedOut);
  const reload = () => setRound((n) => n + 1);
  const runner = useAction({ after: reload, describe: failureText });
  const open = (a: PanelAsk) => { runner.setError(null); setReporting(null); setPanel(a); };
  const data = load.data;
  const sample = isSample(data?.mode);
  const at = now();
  const rows = (data?.invoices ?? []).filter((r) => !only || r.invoiceId === only);
  const pending = rows.filter((r) => r.irnStatus === 'pending');
  const mandatory = data?.eInvoiceMandatory;
  const tick = (id: string) => setTicked((s) => { const n = new Set(s); if (n.has(id)) n.delete(id); else n.add(id); return n; });
  const bulk = async () => {
    const ids = [...ticked];
    await runner.run(async () => {
      const r = await einvoiceApi.bulk(ids);
      const failed = r.results.filter((x) => !x.ok).map((x) => x.error).filter(Boolean);
      setBulkNote(translateWith('{0} reported, {1} failed', r.generated, r.failed) + (failed.length ? ` — ${failed.join('; ')}` : ''));
      setTicked(new Set());
    }, markText('That did not work'));
  };
  const report = async () => {
    if (!reporting) return;
    const row = reporting;
    await runner.run(() => einvoiceApi.generate(row.invoiceId), markText('The IRP did not accept that invoice'));
    setReporting(null);
  };
  let body: ReactNode;
  if (!data && load.error) body = <ErrorCard error={load.cause} onRetry={load.reload} />;
  else if (!data) body = <><SkeletonRows count={5} />{load.slow && <SlowBanner />}</>;
  else body = (
    <>
      {sample && (
        <div className="card" style={{ padding: '12px 16px', borderRadius: 14, marginBottom: 12, border: '1px solid var(--accent)',
          background: 'color-mix(in srgb, var(--accent) 7%, transparent)' }}>
          <b>{translate('This is a preview — nothing is sent to the government')}</b>
          <div style={{ fontSize: 12.5 }}>{translate('Not connected — add your e-invoice portal login above. Until then the IRN and QR code you see here are')}{' '}
            <b>{translate('samples')}</b>{translate('. They let you see exactly how reporting will work and what it looks like. They are not valid, they are not on any government record, and they are never printed on a bill you give a customer.')}</div>
        </div>
      )}
      {only && (
        <div className="row" style={{ gap: 10, alignItems: 'center', marginBottom: 10 }}>
          <span className="muted">{translate('Showing one bill')}</span>
          <button type="button" className="btn" onClick={() => setOnly(null)}>{translate('Show all bills')}</button>
        </div>
      )}
      {!only && data.invoices.some((r) => r.irnStatus === 'pending') && (
        <div className="row" style={{ gap: 10, alignItems: 'center', marginBottom: 10, flexWrap: 'wrap' }}>
          {sample ? <button type="button" className="btn primary" disabled>{translate('Not connected — add your key')}</button>
            : <button type="button" className="btn primary" disabled={ticked.size === 0 || runner.busy} onClick={() => void bulk()}>
              {ticked.size ? translateWith('Get IRN for {0} ticked bills', ticked.size) : translate('Tick bills to get IRNs together')}</button>}
          {bulkNote && <span style={{ fontSize: 12.5 }}>{bulkNote}</span>}
        </div>
      )}
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fit, minmax(170px, 1fr))', gap: 12, marginBottom: 14 }}>
        <Figure label={translate(sample ? 'Sample IRNs' : 'Reported')} value={data.counts.generated} note={translate(sample ? 'preview only' : 'IRN issued')} />
        <Figure label={translate('Awaiting')} value={data.counts.pending} note={translate(sample ? 'would need an IRN' : 'need an IRN')} accent />
        <Figure label={translate('Cancelled')} value={data.counts.cancelled} note={translate('within the 24-hour window')} />
        <Figure label={translate('Not required')} value={data.counts.not_applicable}
          note={translate(mandatory === true ? 'to customers without a GSTIN' : mandatory === false ? 'below the e-invoicing threshold' : 'set your yearly turnover to know')} />
      </div>
      {reporting && <ReportCard row={reporting} sample={sample} busy={runner.busy} onYes={() => void report()} onNo={() => setReporting(null)} />}
      {panel && <EinvActionPanel ask={panel} sample={sample} busy={runner.busy} error={runner.error}
        onSend={(fn) => runner.run(fn, markText('That was not accepted')).then((ok) => { if (ok) setPanel(null); })} onClose={() => { setPanel(null); runner.setError(null); }} />}
      {runner.error && !panel && <div role="alert" style={{ color: 'var(--danger)', fontSize: 12.5, marginBottom: 8 }}>{runner.error}</div>}
      <div className="card" style={{ borderRadius: 14, overflowX: 'auto' }}>
        {rows.length === 0 ? <div className="muted" style={{ padding: 18 }}>{translate('No issued invoices yet.')}</div> : (
          <table className="table" style={{ width: '100%' }}>
            <thead><tr>{HEADS.map((h) => <th key={h} style={{ textAlign: h === 'Value' ? 'right' : 'left' }}>{translate(h)}</th>)}</tr></thead>
            <tbody>
              {rows.map((r) => (
                <tr key={r.invoiceId} data-testid="einvoice-row">
                  <td>
                    <label className="row" style={{ gap: 6, alignItems: 'center' }}>
                      {!only && r.irnStatus === 'pending' && <input type="checkbox" checked={ticked.has(r.invoiceId)} onChange={() => tick(r.invoiceId)}
                        aria-label={translateWith('Tick {0}', r.invoiceNumber ?? '')} />}
                      <b>{r.invoiceNumber ?? translate('— draft —')}</b>
                    </label>
                    <div className="muted" style={{ fontSize: 11.5 }}>{r.invoiceDate ? isoDateText(r.invoiceDate) : ''}</div>
                  </td>
                  <td>{r.buyerName || translate('Customer')}</td>
                  <td style={{ textAlign: 'right', fontVariantNumeric: 'tabular-nums' }}>{formatMoney(r.totalPaise)}</td>
                  <td><IrnCell row={r} sample={sample} /></td>
                  <td><ActionCell row={r} sample={sample} now={at} busy={runner.busy} report={(r) => { runner.setError(null); setPanel(null); setReporting(r); }} ask={open} /></td>
                  <td><EwayCell row={r} sample={sample} now={at} busy={runner.busy} ask={open} /></td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>
      <p className="muted" style={{ fontSize: 12 }}>
        {translateWith('E-way bills are raised per invoice from its row — distance and transport are asked for there. One is required only for goods worth more than ₹50,000.{0}',
          sample ? translate(' They are a preview too, for the same reason.') : '')}
      </p>
      <TripSheetsCard round={round} rows={data.invoices} now={at} onSignedOut={onSignedOut} />
    </>
  );
  return (
    <div className="desk einvoice" style={{ padding: '20px 24px', maxWidth: 1200 }}>
      <Title sample={data ? sample : null} />
      <OnlineDocsNotice noun={translate('E-invoices and e-way bills')} />
      <GspLoginCard onSignedOut={onSignedOut} onLiveChange={reload} />
      {body}
    </div>
  );
}

