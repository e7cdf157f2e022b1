// One challan: its header and actions, each action behind its own confirmation, then the paper and,
// once it is numbered and out, the print and share card.
import { useState, type ReactNode } from 'react';
import { getLang, translate, translateWith } from '../../i18n/translate';
import type { Route } from '../../shell/frame/route';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { StatusPill } from '../../billing/editor/layout';
import { DocActionBar } from '../../print/share/DocActionBar';
import { PrintShareCard } from '../../print/share/PrintShareCard';
import { GodownSelect, useGodownChoice } from '../../stock/godowns';
import { useTrade } from '../../trades/useTrade';
import { DocPaper, OnlineDocsNotice, buyerOf, convertToInvoice, returnPicks, useDocActions } from '../kit';
import { cancelReasonOk, editBlock, leftOf, viewActions, type Challan } from './challanRules';
import { dayText, linesOut, paperDetails, paperLines, paperNotes } from './challanPaper';
import { cancelChallan, convertChallan, dispatchChallan, getChallan, readyInvoice, receiveChallanBack } from './calls';
import { CHALLANS_NOUN } from './ChallanList';

type Ask = 'dispatch' | 'convert' | 'receive' | 'cancel';

/** An inline confirmation whose body carries fields of its own. */
function AskCard({ children, yes, yesOff, busy, onYes, onNo }: {
  children: ReactNode; yes: string; yesOff?: boolean; busy: boolean; onYes: () => void; onNo: () => void;
}) {
  return (
    <div className="notice challan-ask" role="alert" style={{ marginBottom: 14 }}>
      {children}
      <div className="row" style={{ marginTop: 10, gap: 8 }}>
        <button type="button" className="btn primary" disabled={busy || yesOff} onClick={onYes}>{busy ? translate('Working…') : yes}</button>
        <button type="button" className="btn" disabled={busy} onClick={onNo}>{translate('Not yet')}</button>
      </div>
    </div>
  );
}

export function ChallanView({ id, go, onSignedOut }: { id: string; go: (r: Route) => void; onSignedOut?: () => void }) {
  const doc = useLoad(() => getChallan(id), [id], onSignedOut);
  const acts = useDocActions<Ask>(doc.reload);
  const trade = useTrade();
  const godown = useGodownChoice('challan');
  const [reason, setReason] = useState('');
  const [note, setNote] = useState('');
  const [back, setBack] = useState<Record<string, string>>({});
  const lang = getLang();
  const c = doc.data;
  const head = (
    <div className="row" style={{ marginBottom: 12 }}>
      <button type="button" className="btn" onClick={() => go({ name: 'challans' })}>{translate('← All challans')}</button>
    </div>
  );
  if (!c) {
    return (
      <div className="sales-desk">
        {head}
        <OnlineDocsNotice noun={translate(CHALLANS_NOUN)} />
        {doc.slow && <SlowBanner />}
        {doc.loading ? <SkeletonRows count={4} /> : doc.error !== null && <ErrorCard error={doc.cause} onRetry={doc.reload} />}
      </div>
    );
  }
  const can = viewActions(c);
  const buyer = buyerOf(c.buyerSnapshot);
  const numbered = !!c.challanNumber;
  const busy = acts.busy;
  const open = (what: Ask) => {
    if (what === 'receive') setBack(Object.fromEntries(linesOut(c).map((l) => [l.id, leftOf(l)])));
    setReason('');
    setNote('');
    acts.ask(what);
  };
  const toInvoice = (answer: () => Promise<{ invoiceId: string }>) => acts.run(() => convertToInvoice(async () => {
    const r = await answer();
    await readyInvoice(r.invoiceId, c);
    return r;
  }, go));
  const picks = returnPicks(linesOut(c), back);
  const editTip = editBlock(c) ?? undefined;
  return (
    <div className="sales-desk">
      {head}
      <OnlineDocsNotice noun={translate(CHALLANS_NOUN)} />
      <div className="row" style={{ flexWrap: 'wrap', gap: 10, alignItems: 'center', marginBottom: 6 }}>
        <h1 style={{ fontSize: 26, margin: 0 }}>{translateWith('Challan {0}', c.challanNumber ?? translate('(draft)'))}</h1>
        <span className="grow" />
        {numbered && (
          <DocActionBar id={c.id} number={c.challanNumber} party={buyer.name}
            output={c.status === 'DISPATCHED' ? 'DELIVERY_CHALLAN' : null} />
        )}
      </div>
      <div className="row muted" style={{ gap: 8, alignItems: 'center', marginBottom: 12 }}>
        <span>{buyer.name}</span><span>·</span><span>{dayText(c.challanDate, lang)}</span><span>·</span><StatusPill status={c.status} />
      </div>
      <div className="row" style={{ flexWrap: 'wrap', gap: 8, marginBottom: 14 }}>
        {can.cancel && <button type="button" className="btn danger" disabled={busy} onClick={() => open('cancel')}>{translate('Cancel challan')}</button>}
        {can.openInvoice && c.invoice && (
          <button type="button" className="btn primary" disabled={busy} onClick={() => toInvoice(async () => ({ invoiceId: c.invoice!.id }))}>
            {translate('Open the invoice')}
          </button>
        )}
        <button type="button" className="btn" disabled={busy || c.status !== 'DRAFT'} title={editTip}
          onClick={() => go({ name: 'challans', id: c.id, mode: 'edit' })}>{translate('Edit')}</button>
        {can.dispatch && <button type="button" className="btn primary" disabled={busy} onClick={() => open('dispatch')}>{translate('Dispatch')}</button>}
        {can.receiveBack && <button type="button" className="btn" disabled={busy} onClick={() => open('receive')}>{translate('Goods received back')}</button>}
        {can.convert && <button type="button" className="btn primary" disabled={busy} onClick={() => open('convert')}>{translate('Convert to invoice')}</button>}
      </div>
      {acts.error && <div className="error-text" role="alert" style={{ marginBottom: 12 }}>{acts.error}</div>}

      {acts.asking === 'dispatch' && (
        <AskCard yes={translate('Yes, dispatch')} busy={busy} onNo={() => acts.ask(null)}
          onYes={() => acts.run(() => dispatchChallan(c.id, godown.godownId))}>
          <div>{translate('Dispatching gives the challan its number and')} <b>{translate('takes these goods out of stock')}</b>.</div>
          <GodownSelect g={godown} label={translate('Goods leave from')} />
        </AskCard>
      )}
      {acts.asking === 'convert' && (
        <AskCard yes={translate('Yes, make the draft invoice')} busy={busy} onNo={() => acts.ask(null)}
          onYes={() => toInvoice(() => convertChallan(c.id) as Promise<{ invoiceId: string }>)}>
          <div>{translate('This creates a draft bill with these items at current prices. You check it and issue it yourself. Stock is not moved again — the challan already took it out.')}</div>
        </AskCard>
      )}
      {acts.asking === 'receive' && (
        <AskCard yes={translate('Yes, the goods are back')} busy={busy} yesOff={picks.bad.length > 0 || picks.picks.length === 0}
          onNo={() => acts.ask(null)} onYes={() => acts.run(() => receiveChallanBack(c.id, note, picks.picks))}>
          <div>
            {translate('The goods of this challan came home.')} <b>{translate('They go back into stock')}</b>. {translate('The challan stays on record as sent and received back.')}
          </div>
          <table className="table challan-back" style={{ marginTop: 8 }}>
            <thead><tr><th>{translate('Item & Description')}</th><th className="num">{translate('Still out')}</th><th className="num">{translate('Came back')}</th></tr></thead>
            <tbody>
              {linesOut(c).map((l) => (
                <tr key={l.id}>
                  <td>{l.sourceName}</td>
                  <td className="num">{leftOf(l)}</td>
                  <td className="num">
                    <input inputMode="decimal" aria-label={translateWith('{0}: came back', l.sourceName)} value={back[l.id] ?? ''} style={{ width: 90 }}
                      aria-invalid={picks.bad.includes(l.id)} onChange={(e) => setBack((b) => ({ ...b, [l.id]: e.target.value }))} />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          <label className="field">
            <span>{translate('Note (optional)')}</span>
            <input value={note} maxLength={240} placeholder={translate('e.g. All came back, cut and stitched')} onChange={(e) => setNote(e.target.value)} />
          </label>
        </AskCard>
      )}
      {acts.asking === 'cancel' && (
        <AskCard yes={translate('Yes, cancel it')} busy={busy} yesOff={!cancelReasonOk(reason)} onNo={() => acts.ask(null)}
          onYes={() => acts.run(() => cancelChallan(c.id, reason))}>
          {c.status === 'DISPATCHED'
            ? <div>{translate('Cancelling a dispatched challan')} <b>{translate('puts these goods back into stock')}</b>.</div>
            : <div>{translate('Cancel this draft challan?')}</div>}
          <label className="field">
            <span>{translate('Reason *')}</span>
            <input value={reason} maxLength={240} placeholder={translate('Customer refused delivery')} onChange={(e) => setReason(e.target.value)} />
          </label>
        </AskCard>
      )}

      <DocPaper title={translate('DELIVERY CHALLAN')} number={[translate('No.'), c.challanNumber ?? translate('— on dispatch —')]}
        meta={[[translate('Date'), dayText(c.challanDate, lang)]]} partyLabel={translate('Deliver To')} party={buyer.name}
        partyLines={buyer.lines} details={paperDetails(c, trade.ready ? trade.profile : null, lang)} lines={paperLines(c)}
        totals={[]} notes={paperNotes(c)}>
        {numbered && c.status === 'DISPATCHED' && (
          <div style={{ marginTop: 16 }}>
            <PrintShareCard documentType="DELIVERY_CHALLAN" documentId={c.id} documentNumber={c.challanNumber} totalPaise={0}
              customerName={buyer.name} onSignedOut={onSignedOut} />
          </div>
        )}
      </DocPaper>
    </div>
  );
}

