// One project: its heading and moves, details, deposits, where it stands, the advance card, the
// site work card, the measurement abstract and its RA bills.
import { useState, type ReactNode } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { stateName } from '../../billing/settings';
import { markText, plural, translate, translateWith } from '../../i18n/translate';
import { percentText } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { EmptyState } from '../../shell/kit/EmptyState';
import { OfflineNotice } from '../desk/OfflineNotice';
import { PROJECT_STEPS, bpsText, moveLabel, unitWord, type ProjectStatus } from './rules';
import { AdvanceCard } from './AdvanceCard';
import { DeductionsCard } from './DeductionsCard';
import { RetentionCard } from './RetentionCard';
import { SiteWorkCard } from './SiteWorkCard';
import { FigureRow, Head, PROJECTS, RaPill, Section, StatusPill, joinDot, money, useProjectAction, type ContractProject, type DeskProps } from './parts';

type Ask = { to: ProjectStatus; kind: 'reason' | 'close' } | null;

export function ProjectPage({ id, go, onSignedOut }: DeskProps & { id: string }) {
  const load = useLoad(async () => (await tradeCalls.getContractProject(id)) as ContractProject, [id], onSignedOut);
  return (
    <div className="projects-desk">
      <OfflineNotice what={translate(PROJECTS)} />
      <Loaded load={load}>{(p) => <PageBody p={p} go={go} reload={load.reload} onSignedOut={onSignedOut} />}</Loaded>
    </div>
  );
}

function PageBody({ p, go, reload, onSignedOut }: { p: ContractProject; go: DeskProps['go']; reload: () => void; onSignedOut?: () => void }) {
  const [ask, setAsk] = useState<Ask>(null);
  const [reason, setReason] = useState('');
  const act = useProjectAction();
  const closed = p.status === 'CLOSED';
  const active = p.boq.filter((l) => l.isActive !== false);
  const canMeasure = (p.status === 'ACTIVE' || p.status === 'COMPLETED') && active.length > 0;
  const measureTip = p.status === 'ON_HOLD' ? translate('Take the project off hold to measure a new RA bill.')
    : closed ? translate('This project is closed.') : active.length === 0 ? translate('Add the bill of quantities first.') : undefined;
  const f = p.figures;

  const move = async (to: ProjectStatus, note?: string) => {
    const body: Record<string, unknown> = { status: to };
    if (note) body.note = note;
    const r = await act.run(() => tradeCalls.setContractProjectStatus(p.id, body));
    if (r !== null) { setAsk(null); setReason(''); reload(); }
  };
  const askMove = (to: ProjectStatus) => {
    if (to === 'ON_HOLD' || p.status === 'CLOSED') setAsk({ to, kind: 'reason' });
    else if (to === 'CLOSED') setAsk({ to, kind: 'close' });
    else void move(to);
  };

  const openThings: string[] = [];
  if (f) {
    if (f.retentionHeldPaise > 0) openThings.push(translateWith('The client still holds {0} of retention.', money(f.retentionHeldPaise)));
    if (f.payableNowPaise > 0) openThings.push(translateWith('{0} is still due on issued bills.', money(f.payableNowPaise)));
    if (f.workLeftPaise > 0) openThings.push(translateWith('{0} of the contract value is not billed yet.', money(f.workLeftPaise)));
    if (f.unbilledRaBills > 0) openThings.push(plural('{0} RA bill has no bill yet.', '{0} RA bills have no bill yet.', f.unbilledRaBills));
  }

  const details: [string, ReactNode][] = [
    [markText('Client'), p.clientName], [markText('Starts on'), p.startOn], [markText('Expected to finish'), p.expectedEndOn || '—'],
    [markText('Work order no.'), p.workOrderNo || '—'], [markText('Work order date'), p.workOrderDate || '—'],
    [markText('Site state'), p.siteStateCode ? stateName(p.siteStateCode) : translate('Not set — the client\'s state decides')],
    [markText('Site address'), p.siteAddress || '—'], [markText('Retention falls due on'), p.retentionDueOn || '—'],
  ];
  const stages = p.retentionSlabs ?? [];
  const deposits = (p.emdPaise ?? 0) + (p.securityDepositPaise ?? 0) + (p.bankGuaranteePaise ?? 0) > 0;
  const latest = p.latestRa;

  return (
    <>
      <Head title={p.name}
        sub={<span className="row" style={{ gap: 8, flexWrap: 'wrap', alignItems: 'center' }}>
          <span>{joinDot([p.code, p.clientName, p.workOrderNo ? translateWith('Work order {0}', p.workOrderNo) : null, p.siteAddress])}</span>
          <StatusPill status={p.status} /></span>}
        right={<>
          <button type="button" className="btn" onClick={() => go({ name: 'projects' })}>{translate('← All projects')}</button>
          <button type="button" className="btn" disabled={closed} onClick={() => go({ name: 'projects', id: p.id, mode: 'edit' })}>{translate('Edit')}</button>
          <button type="button" className="btn" disabled={closed} onClick={() => go({ name: 'projects', id: p.id, mode: 'boq' })}>{translate('Bill of quantities')}</button>
          <button type="button" className="btn primary" disabled={!canMeasure} title={measureTip} onClick={() => go({ name: 'projects', id: p.id, mode: 'ra' })}>{translate('+ New RA bill')}</button>
          {PROJECT_STEPS[p.status].map((to) => (
            <button key={to} type="button" className="btn" disabled={act.busy} onClick={() => askMove(to)}>{translate(moveLabel(p.status, to))}</button>
          ))}
        </>} />
      {p.status !== 'ACTIVE' && p.statusNote && <div className="muted" style={{ marginBottom: 10 }}>{translateWith('Note: {0}', p.statusNote)}</div>}
      {ask?.kind === 'reason' && (
        <div className="notice" role="dialog" style={{ marginBottom: 12 }}>
          <label className="field">{translate(ask.to === 'ON_HOLD' ? 'Why is the project put on hold?' : 'Why is the project opened again?')}
            <input autoFocus maxLength={300} value={reason} onChange={(e) => setReason(e.target.value)}
              placeholder={translate(ask.to === 'ON_HOLD' ? 'e.g. Client has not released the site' : 'e.g. Retention is still to be collected')} /></label>
          <div className="row" style={{ gap: 8, marginTop: 8 }}>
            <button type="button" className="btn primary" disabled={act.busy || !reason.trim()} onClick={() => void move(ask.to, reason.trim())}>{translate(moveLabel(p.status, ask.to))}</button>
            <button type="button" className="btn" onClick={() => setAsk(null)}>{translate('Not now')}</button>
          </div>
        </div>
      )}
      {ask?.kind === 'close' && (
        <div className="notice" role="dialog" style={{ marginBottom: 12 }}>
          <strong>{translate('Close this project?')}</strong>
          {openThings.map((t) => <div key={t}>{t}</div>)}
          <div className="muted" style={{ fontSize: 12, marginTop: 4 }}>{translate('A closed project takes no new RA bills or advances. You can open it again later, for example to collect retention.')}</div>
          <div className="row" style={{ gap: 8, marginTop: 8 }}>
            <button type="button" className="btn danger" disabled={act.busy} onClick={() => void move('CLOSED')}>{translate('Yes, close the project')}</button>
            <button type="button" className="btn" onClick={() => setAsk(null)}>{translate('Not now')}</button>
          </div>
        </div>
      )}
      {act.error && <div className="error" role="alert" style={{ marginBottom: 10 }}>{act.error}</div>}
      {act.note && <div className="notice" role="status" style={{ marginBottom: 10 }}>{act.note}</div>}

      <div className="projects-grid" style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fit, minmax(320px, 1fr))', gap: 14, alignItems: 'start' }}>
        <Section title={translate('Project details')}>
          <dl style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(150px, 1fr))', gap: '8px 14px', margin: 0 }}>
            {details.map(([k, v]) => <div key={k}><dt className="muted" style={{ fontSize: 11.5 }}>{translate(k)}</dt><dd style={{ margin: 0, fontWeight: 600, overflowWrap: 'anywhere' }}>{v}</dd></div>)}
          </dl>
          {stages.length > 0 && (
            <div style={{ marginTop: 8, fontSize: 12.5 }}>{translate('Retention by stage')}: {[
              ...stages.map((s) => translateWith('{0}% until {1}% of the contract value is measured', bpsText(s.retentionBps), bpsText(s.uptoBps))),
              translateWith('then {0}%', bpsText(p.retentionBps ?? 0)),
            ].join(' · ')}</div>
          )}
          {p.notes && <div className="muted" style={{ marginTop: 8, fontSize: 12.5, whiteSpace: 'pre-wrap' }}>{p.notes}</div>}
        </Section>
        {f && (
          <Section title={translate('Where the project stands')}>
            {(f.variationPaise ?? 0) !== 0 ? <>
              <FigureRow label={translate('Contract value now')} value={money(f.contractValuePaise)} />
              <FigureRow label={translate('as signed')} value={money(f.originalContractValuePaise ?? 0)} />
              <FigureRow label={translate('Variation orders')} value={`${(f.variationPaise ?? 0) > 0 ? '+' : '−'} ${money(Math.abs(f.variationPaise ?? 0))}`} />
            </> : <FigureRow label={translate('Contract value')} value={money(f.contractValuePaise)} />}
            {f.boqTotalPaise > 0 && <FigureRow label={translate('Bill of quantities total')} value={money(f.boqTotalPaise)} />}
            {f.boqTotalPaise > f.contractValuePaise && <div className="notice" style={{ fontSize: 12 }}>{translateWith('The bill of quantities is {0} more than the contract value. Check the rates and quantities, or the contract value.', money(f.boqTotalPaise - f.contractValuePaise))}</div>}
            {f.workBilledPaise > f.contractValuePaise && <div className="notice" style={{ fontSize: 12 }}>{translateWith('The work billed is {0} more than the contract value. A variation order or a wrong measurement?', money(f.workBilledPaise - f.contractValuePaise))}</div>}
            <FigureRow label={translate('Work billed to date (before GST)')} value={money(f.workBilledPaise)} figure="work-billed" />
            <FigureRow label={translate('Work left to bill')} value={money(f.workLeftPaise)} />
            <FigureRow label={translate('Billed with GST')} value={money(f.billedWithGstPaise)} />
            <FigureRow label={<>{translate('Retention held by the client')}{stages.length === 0 && typeof p.retentionBps === 'number' ? ` (${percentText(p.retentionBps)})` : ''}</>}
              value={money(f.retentionHeldPaise)} figure="retention-held" />
            <FigureRow label={translate('Received on bills')} value={money(f.receivedPaise)} />
            {f.tdsPaise > 0 && <FigureRow label={translate('of which TDS kept by the client')} value={money(f.tdsPaise)} />}
            <FigureRow label={translate('Payable now on issued bills (retention held and advance recovered left out)')} value={money(f.payableNowPaise)} strong figure="payable-now" />
            {f.payableNowPaise > 0 && <>
              <FigureRow label={translate('of which overdue')} value={money(f.payableOverduePaise ?? 0)} figure="payable-overdue" />
              <FigureRow label={translate('of which not yet due')} value={money(f.payableNotDuePaise ?? f.payableNowPaise)} figure="payable-not-due" />
            </>}
          </Section>
        )}
        {deposits && (
          <Section title={translate('Deposits the client holds')}>
            {(p.emdPaise ?? 0) > 0 && <FigureRow label={translate('Earnest money')} value={money(p.emdPaise)} />}
            {(p.securityDepositPaise ?? 0) > 0 && <FigureRow label={translate('Security deposit')} value={money(p.securityDepositPaise)} />}
            {(p.bankGuaranteePaise ?? 0) > 0 && <FigureRow label={translate('Bank guarantee')} value={joinDot([money(p.bankGuaranteePaise), p.bankGuaranteeNo])} />}
            {p.bankGuaranteeValidTill && <FigureRow label={translate('Bank guarantee valid till')} value={p.bankGuaranteeValidTill} />}
            {p.bankGuaranteeState && <div className="notice" style={{ fontSize: 12 }}>{translate(p.bankGuaranteeState === 'EXPIRED'
              ? 'The bank guarantee has run out: get it renewed or released.' : 'The bank guarantee runs out within 30 days: get it renewed.')}</div>}
          </Section>
        )}
        <AdvanceCard project={p} onChanged={reload} />
        <RetentionCard project={p} onChanged={reload} />
        <DeductionsCard key={`${p.labourCessBps}-${p.gstTdsBps}`} project={p} onChanged={reload} />
      </div>

      <SiteWorkCard project={p} go={go} onSignedOut={onSignedOut} onChanged={reload} />

      <Section title={translate('Measurement abstract')}>
        {active.length === 0
          ? <EmptyState glyph="📐" title={translate('No bill of quantities yet')} body={translate('List the work: what, the unit, the contract quantity and the rate.')}
            cta={translate('Bill of quantities')} onCta={closed ? undefined : () => go({ name: 'projects', id: p.id, mode: 'boq' })} />
          : (
            <div style={{ overflowX: 'auto' }}>
              <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
                <thead><tr>
                  <th style={{ textAlign: 'left' }}>{translate('Work')}</th><th>{translate('Contract quantity')}</th><th>{translate('Billed to date')}</th>
                  <th>{latest ? translateWith('In {0}', latest.ra) : translate('Latest RA bill')}</th><th>{translate('Balance')}</th>
                </tr></thead>
                <tbody>{(p.abstract ?? []).map((l) => (
                  <tr key={l.boqLineId} data-abstract={l.lineNo}>
                    <td>{translateWith('{0}. {1}', l.lineNo, l.description)}
                      <div className="muted" style={{ fontSize: 11.5 }}>{translateWith('{0} at {1} a {2}', unitWord(l.unit), money(l.ratePaise), unitWord(l.unit))}</div></td>
                    <td>{l.contractQty}</td><td data-billed="">{l.billedToDate ?? '—'}</td><td>{l.thisBill ?? '—'}</td><td>{l.balanceQty ?? '—'}</td>
                  </tr>
                ))}</tbody>
              </table>
            </div>
          )}
      </Section>

      <Section title={translate('RA bills')}>
        {(p.raBills ?? []).length === 0
          ? <div className="muted">{translate('No RA bills yet. Measure the work done to date with + New RA bill.')}</div>
          : (
            <div style={{ overflowX: 'auto' }}>
              <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
                <thead><tr>{[markText('RA bill'), markText('Bill total'), markText('Retention'), markText('Net payable'), markText('Status')].map((h) => <th key={h} style={{ textAlign: 'left' }}>{translate(h)}</th>)}</tr></thead>
                <tbody>{(p.raBills ?? []).map((r) => (
                  <tr key={r.id} className="clickable" tabIndex={0} data-ra={r.ra} onClick={() => go({ name: 'projects', raId: r.id })}
                    onKeyDown={(e) => { if (e.key === 'Enter') go({ name: 'projects', raId: r.id }); }}>
                    <td><strong>{r.ra}</strong><div className="muted" style={{ fontSize: 11.5 }}>{joinDot([String(r.number), r.measuredOn])}</div></td>
                    <td>{money(r.figures?.grossPaise)}</td><td>{money(r.figures?.retentionPaise)}</td><td>{money(r.figures?.netPayablePaise)}</td>
                    <td><RaPill ra={r} /></td>
                  </tr>
                ))}</tbody>
              </table>
            </div>
          )}
      </Section>
    </>
  );
}
