// One RA bill: its lines, how it will be billed or was billed, making the bill once, and cancelling.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { markText, translate, translateWith } from '../../i18n/translate';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { OfflineNotice } from '../desk/OfflineNotice';
import { unitWord } from './rules';
import { RaFiguresRows } from './RaFiguresRows';
import { FigureRow, Head, RA_BILLS, RaPill, Section, joinDot, money, useProjectAction, type DeskProps } from './parts';
import type { RaBill } from './RaBillEditor';

const ADVANCE_BLOCKS: Readonly<Record<string, string>> = {
  CANCELLED: markText('This RA bill is cancelled.'),
  NO_BILL: markText('Make the bill first; then issue it.'),
  NOT_ISSUED: markText('Issue the bill first; then the advance recovered goes against it.'),
  BILL_CANCELLED: markText('The bill is cancelled. Make the bill again first.'),
  NO_ADVANCE_RECOVERED: markText('No advance is recovered on this RA bill. Change the measurement to recover some.'),
  ALREADY_APPLIED: markText('The advance recovered on this bill is already against it.'),
};

/** Whether the advance recovered may go against the bill now, and the tip when it may not. */
export function advanceBlock(ra: Pick<RaBill, 'advanceBlockedBecause' | 'invoice' | 'advanceRecoveredPaise' | 'advanceAppliedPaise'>): { ok: boolean; tip: string | null } {
  if (ra.advanceBlockedBecause === null) return { ok: true, tip: null };
  if (ra.advanceBlockedBecause === undefined) {
    const ok = ra.invoice?.status === 'ISSUED' && (ra.advanceRecoveredPaise ?? 0) > (ra.advanceAppliedPaise ?? 0);
    return { ok, tip: ok ? null : translate('Issue the bill first; then the advance recovered goes against it once.') };
  }
  const text = ADVANCE_BLOCKS[ra.advanceBlockedBecause];
  return { ok: false, tip: text ? translate(text) : translate('Issue the bill first; then the advance recovered goes against it once.') };
}

const LOCKS: Readonly<Record<string, string>> = {
  CANCELLED: markText('This RA bill is cancelled.'),
  HAS_BILL: markText('This RA bill has a bill. Cancel the bill first (or make a credit note), then it can be changed or cancelled.'),
  NOT_LATEST: markText('A later RA bill exists. Only the latest RA bill with no bill yet can be changed or cancelled.'),
};

export function RaBillPage({ id, go, onSignedOut }: DeskProps & { id: string }) {
  const load = useLoad(async () => (await tradeCalls.getContractRaBill(id)) as RaBill, [id], onSignedOut);
  return (
    <div className="projects-desk">
      <OfflineNotice what={translate(RA_BILLS)} />
      <Loaded load={load}>{(ra) => <PageBody ra={ra} go={go} reload={load.reload} />}</Loaded>
    </div>
  );
}

function PageBody({ ra, go, reload }: { ra: RaBill; go: DeskProps['go']; reload: () => void }) {
  const [ask, setAsk] = useState<'cancel' | 'bill' | null>(null);
  const [reason, setReason] = useState('');
  const act = useProjectAction();
  const lock = ra.lockedBecause ? translate(LOCKS[ra.lockedBecause] ?? ra.lockedBecause) : null;
  const billed = !!ra.invoice && ra.invoice.status !== 'CANCELLED';
  const draftFigures = ra.draft?.figures ?? null;
  const draftProblems = ra.draft?.problems ?? [];

  const cancel = async () => {
    if (!reason.trim()) return;
    const r = await act.run(() => tradeCalls.cancelContractRaBill(ra.id, { reason: reason.trim() }));
    if (r !== null) { setAsk(null); reload(); }
  };
  const advance = advanceBlock(ra);
  const applyAdvance = async () => {
    const r = await act.run(() => tradeCalls.applyContractRaBillAdvance(ra.id, {}));
    if (r !== null) reload();
  };
  const makeBill = async () => {
    const r = await act.run(() => tradeCalls.addContractRaBillInvoice(ra.id, {})) as { invoiceId?: string } | null;
    if (r?.invoiceId) go({ name: 'invoice', id: r.invoiceId });
    else if (r !== null) { setAsk(null); reload(); }
  };

  return (
    <>
      <Head title={`${ra.ra} — ${ra.project?.name ?? ''}`}
        sub={<span className="row" style={{ gap: 8, flexWrap: 'wrap', alignItems: 'center' }}>
          <span>{joinDot([String(ra.number), translateWith('measured {0}', ra.measuredOn), ra.certifiedOn ? translateWith('certified {0}', ra.certifiedOn) : null, ra.clientName])}</span>
          <RaPill ra={ra} /></span>}
        right={<>
          <button type="button" className="btn" onClick={() => go({ name: 'projects', id: ra.projectId })}>{translate('← The project')}</button>
          <button type="button" className="btn" disabled={!ra.editable} title={ra.editable ? undefined : lock ?? translate('Only the latest RA bill with no bill yet can be changed.')}
            onClick={() => go({ name: 'projects', id: ra.projectId, raId: ra.id, mode: 'ra' })}>{translate('Change measurement')}</button>
          <button type="button" className="btn danger" disabled={!ra.cancellable} title={ra.cancellable ? undefined : lock ?? translate('Only the latest RA bill with no bill yet can be cancelled.')}
            onClick={() => setAsk('cancel')}>{translate('Cancel RA bill')}</button>
        </>} />
      {(ra.lateInvoiceWarning ?? 0) > 0 && !ra.invoice && (
        <div className="notice" style={{ marginBottom: 10 }}>{translateWith('The work was measured {0} days ago and no certification day is set. A bill made late can bring the GST into an earlier month: make the bill, or set the day the client certified it.', ra.lateInvoiceWarning ?? 0)}</div>
      )}
      {ask === 'cancel' && (
        <div className="notice" role="dialog" style={{ marginBottom: 10 }}>
          <label className="field">{translate('Why is the RA bill cancelled?')} *
            <input autoFocus maxLength={300} value={reason} placeholder={translate('e.g. Measured again with the client')} onChange={(e) => setReason(e.target.value)} /></label>
          <div className="row" style={{ gap: 8, marginTop: 8 }}>
            <button type="button" className="btn danger" disabled={!reason.trim() || act.busy} onClick={() => void cancel()}>{translate('Yes, cancel it')}</button>
            <button type="button" className="btn" onClick={() => setAsk(null)}>{translate('Not now')}</button>
          </div>
        </div>
      )}
      {act.error && <div className="error" role="alert" style={{ marginBottom: 10 }}>{act.error}</div>}
      <Section title={null}>
        <div style={{ overflowX: 'auto' }}>
          <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
            <thead><tr><th style={{ textAlign: 'left' }}>{translate('Work')}</th><th>{translate('To date')}</th><th>{translate('Billed before')}</th><th>{translate('This bill')}</th></tr></thead>
            <tbody>{ra.lines.map((l) => (
              <tr key={l.boqLineId} data-ra-line={l.lineNo}>
                <td>{translateWith('{0}. {1}', l.lineNo, l.description)}
                  <div className="muted" style={{ fontSize: 11.5 }}>{translateWith('{0} at {1} a {2}', unitWord(l.unit), money(l.ratePaise), unitWord(l.unit))}</div></td>
                <td>{l.cumulativeQty}</td><td>{l.previousQty}</td><td>{l.thisQty}</td>
              </tr>
            ))}</tbody>
          </table>
        </div>
      </Section>
      <Section title={translate('The bill')}>
        {ra.status === 'CANCELLED' ? <FigureRow label={translate('Why cancelled')} value={ra.cancelReason ?? ''} />
          : billed && ra.figures ? (
            <div data-billed-figures="">
              <RaFiguresRows f={ra.figures} retentionBps={ra.retentionBps} withGst={false} escalation={ra.escalation} />
              <FigureRow label={translate('Still to pay on the bill')} value={money(ra.invoice?.balanceDuePaise)} />
              <div className="muted" style={{ fontSize: 12, margin: '6px 0' }}>{translate('Retention is held back by the client and paid later; the bill itself keeps its full value and GST.')}</div>
              <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
                <button type="button" className="btn primary" onClick={() => go({ name: 'invoice', id: ra.invoice!.id })}>
                  {translate(ra.invoice?.status === 'DRAFT' ? 'Open the bill to issue it' : 'Open the bill')}</button>
                <button type="button" className="btn" disabled={!advance.ok || act.busy} title={advance.tip ?? undefined}
                  onClick={() => void applyAdvance()}>{translate('Put the advance against the bill')}</button>
              </div>
            </div>
          ) : (
            <>
              {draftFigures && (
                <div data-draft-figures="">
                  <div className="muted" style={{ marginBottom: 4 }}>{translate('As it will be billed')}</div>
                  {draftProblems.map((p) => <div key={p} className="error">{p}</div>)}
                  <RaFiguresRows f={draftFigures} taxPaise={ra.draft?.totals?.totalTaxPaise} retentionBps={ra.draft?.retentionBps ?? ra.retentionBps} escalation={ra.escalation} />
                </div>
              )}
              {ask === 'bill' ? (
                <div className="notice" role="dialog" style={{ marginTop: 10 }}>
                  <div>{translate('This makes a draft bill of this RA bill\'s work at the BOQ rates, with GST as the law says. You check it and issue it yourself.')}</div>
                  <div className="row" style={{ gap: 8, marginTop: 8 }}>
                    <button type="button" className="btn primary" disabled={act.busy} onClick={() => void makeBill()}>{translate('Yes, make the draft bill')}</button>
                    <button type="button" className="btn" onClick={() => setAsk(null)}>{translate('Not now')}</button>
                  </div>
                </div>
              ) : (
                <button type="button" className="btn primary" style={{ marginTop: 10 }} disabled={draftProblems.length > 0} onClick={() => setAsk('bill')}>{translate('Make the bill')}</button>
              )}
            </>
          )}
      </Section>
    </>
  );
}
