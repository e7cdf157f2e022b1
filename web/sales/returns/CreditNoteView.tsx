// One credit note: its paper, its actions (issue, cancel the draft, edit), and once issued the
// hand-back of what the customer had paid, or keeping it as their store credit.
import { useRef, useState } from 'react';
import { documentCalls } from '../../cloud/endpoints/catalogue';
import { keepCreditNoteAsStoreCredit } from '../../cloud/endpoints/receipts';
import { withCounterApproval } from '../../cloud/counterApproval';
import { markText, translate, translateWith } from '../../i18n/translate';
import { ConfirmNotice, StatusPill } from '../../billing/editor/layout';
import { formatMoney, istDay, percentText } from '../../shell/format';
import { signedMoney } from '../../billing/helpers';
import type { Route } from '../../shell/frame/route';
import { useLoad } from '../../shell/state/useLoad';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { DocActionBar, PrintShareCard } from '../../print/share';
import { DocPaper, HistoryButton, OnlineDocsNotice, buyerOf, useDocActions, type PaperLine } from '../kit';
import { MandiPassCard } from './MandiPassCard';
import { TaxCutNotice } from './ReturnForm';
import { submissionFor, type Submission } from './returnForm';
import type { CreditNoteDoc, PayBackState } from './types';
import { useDepositAccount } from './depositAccount';

export const REFUND_WAYS = [
  ['CASH', markText('Cash')], ['UPI', markText('UPI')], ['BANK', markText('Bank transfer')], ['NEXT', markText('Adjust on next bill')],
] as const;
type Way = (typeof REFUND_WAYS)[number][0];

export function PayBackCard({ note, onSignedOut }: { note: CreditNoteDoc; onSignedOut: () => void }) {
  const state = useLoad<PayBackState>(() => documentCalls.getCreditNotePayBack(note.id) as Promise<PayBackState>, [note.id, note.status], onSignedOut);
  const acts = useDocActions<'pay'>(state.reload);
  const [way, setWay] = useState<Way>('CASH');
  const deposit = useDepositAccount(way, markText('Pay from'));
  const submission = useRef<Submission>(null);
  const s = state.data;
  if (!s) return state.loading ? <SkeletonRows count={2} /> : null;
  const customer = buyerOf(note.buyerSnapshot).name;
  const owed = s.owedPaise ?? 0;
  const back = s.paidBackPaise ?? 0;
  if (s.status !== 'ISSUED' || owed <= 0) {
    return back > 0 ? <p className="notice" data-testid="paid-back">{translateWith('{0} paid back to {1}.', formatMoney(back), customer)}</p> : null;
  }
  const label = translate(REFUND_WAYS.find(([w]) => w === way)![1]);
  // The same way pressed again after a lost reply sends the same key, so money moves once.
  const keyed = (body: unknown) => { const sub = submissionFor(submission.current, body); submission.current = sub; return sub.key; };
  const pay = () => acts.run(async () => {
    const body = way === 'NEXT' ? { keep: note.id } : { source: way, bankAccountId: deposit.bankAccountId };
    if (way === 'NEXT') await keepCreditNoteAsStoreCredit(note.id, keyed(body));
    // At the counter the cashier's hand-back carries a manager's approval of this note and amount.
    else await withCounterApproval((extra) => { const b = { ...body, ...extra }; return documentCalls.payCreditNoteBack(note.id, b, { key: keyed(b) }); });
    submission.current = null;
  });
  return (
    <section className="card" aria-label={translate('Pay it back')} style={{ padding: '14px 18px', borderRadius: 14, marginTop: 12 }}>
      <h3 style={{ marginTop: 0 }}>{translate('Pay it back')}</h3>
      <p>{translateWith('{0} had paid this bill, so {1} is owed back.', customer, formatMoney(owed))}{back > 0 && translateWith(' {0} already paid back.', formatMoney(back))}</p>
      <div className="row" role="radiogroup" aria-label={translate('Pay it back')} style={{ gap: 6, flexWrap: 'wrap' }}>
        {REFUND_WAYS.map(([w, text]) => (
          <button key={w} type="button" role="radio" aria-checked={way === w} className={`btn${way === w ? ' primary' : ''}`} onClick={() => setWay(w)}>{translate(text)}</button>
        ))}
      </div>
      {way !== 'NEXT' && deposit.field}
      {way === 'CASH' && deposit.cashBalancePaise !== null && deposit.cashBalancePaise < owed && (
        <p className="note warning" role="status">{translate('There is less cash in hand than this. You can still record it — check the cash box first.')}</p>
      )}
      {way === 'NEXT' && <p className="muted">{translateWith('The {0} is kept as {1}\'s store credit. Nothing is paid out now; use it on their next bill with Use store credit.', formatMoney(owed), customer)}</p>}
      {acts.asking === 'pay' ? (
        <ConfirmNotice busy={acts.busy}
          question={way === 'NEXT' ? translateWith('Keep {0} as store credit for {1}? No cash moves. They can spend it on a later bill.', formatMoney(owed), customer)
            : translateWith('Record {0} handed back to {1} by {2}? It goes in the cash book as money paid out and cannot be deleted, only voided.', formatMoney(owed), customer, label)}
          yes={way === 'NEXT' ? translate('Yes, keep it') : translate('Yes, record it')} onYes={() => void pay()} onNo={() => acts.ask(null)} />
      ) : (
        <button type="button" className="btn primary" disabled={acts.busy} onClick={() => acts.ask('pay')} style={{ marginTop: 8 }}>
          {way === 'NEXT' ? translateWith('Keep {0} as store credit…', formatMoney(owed)) : translateWith('Pay {0} back…', formatMoney(owed))}</button>
      )}
      {acts.error && <div className="error" role="alert">{acts.error}</div>}
    </section>
  );
}

function paperLines(note: CreditNoteDoc): PaperLine[] {
  return (note.lines ?? []).map((l, i) => ({
    key: `${l.originalInvoiceLineId}:${i}`,
    name: l.name || l.description || '',
    note: [l.name && l.description ? l.description : null, l.batchNo ? translateWith('Batch {0}', l.batchNo) : null].filter(Boolean).join(' · ') || null,
    hsn: l.hsnCode || l.sacCode || null,
    qty: `${l.quantity ?? ''}${l.unit ? ` ${l.unit}` : ''}`,
    rate: l.unitPricePaise != null ? formatMoney(l.unitPricePaise) : null,
    gst: l.gstRateBps != null ? percentText(l.gstRateBps) : null,
    taxable: l.taxableAmountPaise != null ? formatMoney(l.taxableAmountPaise) : null,
    amount: l.lineTotalPaise != null ? formatMoney(l.lineTotalPaise) : null,
  }));
}

export function CreditNoteView({ id, go, business, onSignedOut }: {
  id: string; go: (r: Route) => void; business?: { industryType?: string | null } | null; onSignedOut: () => void;
}) {
  const load = useLoad<CreditNoteDoc>(() => documentCalls.getCreditNote(id) as Promise<CreditNoteDoc>, [id], onSignedOut);
  const acts = useDocActions<'issue' | 'cancel'>(load.reload);
  const issueSub = useRef<Submission>(null);
  const n = load.data;
  if (!n) return <div className="page"><OnlineDocsNotice noun={translate('Credit notes')} />{load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <SkeletonRows count={4} />}</div>;
  const buyer = buyerOf(n.buyerSnapshot);
  const draft = n.status === 'DRAFT';
  const issued = n.status === 'ISSUED';
  const restaurant = business?.industryType === 'restaurant';
  const numbered = Boolean(n.creditNoteNumber) && !draft && n.status !== 'CANCELLED';
  const total = formatMoney(n.totalPaise ?? 0);
  const issue = () => acts.run(async () => {
    const sub = submissionFor(issueSub.current, { issue: n.id });
    issueSub.current = sub;
    await documentCalls.issueCreditNote(n.id, {}, { key: sub.key });
  });
  const totals: [string, string | null][] = [
    [translate('Taxable value'), formatMoney(n.taxableAmountPaise ?? 0)],
    [translate('Total GST'), formatMoney(n.totalTaxPaise ?? 0)],
    ...((n.cessPaise ?? 0) > 0 ? [[translate('Compensation cess'), formatMoney(n.cessPaise ?? 0)] as [string, string]] : []),
    ...((n.roundOffPaise ?? 0) !== 0 ? [[translate('Round off'), signedMoney(n.roundOffPaise ?? 0, formatMoney)] as [string, string]] : []),
    [translate('Credit'), total],
  ];
  return (
    <div className="page credit-note-view">
      <OnlineDocsNotice noun={translate('Credit notes')} />
      <div className="between" style={{ gap: 10, flexWrap: 'wrap', marginBottom: 12 }}>
        <div>
          <h1 style={{ margin: 0, fontSize: 22 }}>{translateWith('Credit Note {0}', n.creditNoteNumber ?? translate('(draft)'))}</h1>
          <div className="muted" style={{ fontSize: 13 }}>{buyer.name} · {n.creditNoteDate ?? ''} · <StatusPill status={n.status} /></div>
        </div>
        <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
          <button type="button" className="btn" onClick={() => go({ name: 'creditNote' })}>{translate('← All credit notes')}</button>
          <HistoryButton type="credit_note" id={n.id} />
          {numbered && <DocActionBar output="CREDIT_NOTE" id={n.id} number={n.creditNoteNumber ?? null} totalPaise={n.totalPaise ?? 0} party={buyer.name} />}
          {n.originalInvoiceId && <button type="button" className="btn" onClick={() => go({ name: 'invoice', id: n.originalInvoiceId! })}>
            {translateWith('Against {0}', n.originalInvoiceNumber ?? translate('the original invoice'))}</button>}
          {issued && n.editLock && <button type="button" className="btn" disabled={!n.editLock.editable} title={n.editLock.editable ? undefined : translate(n.editLock.reason ?? '')}
            onClick={() => go({ name: 'creditNote', id: n.id, mode: 'edit' })}>{translate('Edit')}</button>}
          {issued && n.editLock && !n.editLock.editable && n.editLock.reason && <span className="muted" style={{ fontSize: 12 }}>{translate(n.editLock.reason)}</span>}
          {draft && <button type="button" className="btn danger" disabled={acts.busy} onClick={() => acts.ask('cancel')}>{translate('Cancel draft')}</button>}
          {draft && <button type="button" className="btn" disabled={acts.busy} onClick={() => go({ name: 'creditNote', id: n.id, mode: 'edit' })}>{translate('Edit')}</button>}
          {draft && <button type="button" className="btn primary" disabled={acts.busy} onClick={() => acts.ask('issue')}>{translate('Issue credit note')}</button>}
        </div>
      </div>
      <TaxCutNotice invoiceDate={n.originalInvoiceDate as string | undefined} judgedOn={draft ? istDay() : String(n.creditNoteDate ?? istDay())} />
      {acts.asking === 'issue' && (
        <ConfirmNotice busy={acts.busy} yes={translate('Yes, issue it')} onYes={() => void issue()} onNo={() => acts.ask(null)}
          question={restaurant ? translateWith('Issuing gives this note its number, and credits {0} to {1}. It cannot be undone.', total, buyer.name)
            : translateWith('Issuing gives this note its number, puts the returned goods back on the shelf and credits {0} to {1}. It cannot be undone.', total, buyer.name)} />
      )}
      {acts.asking === 'cancel' && (
        <ConfirmNotice busy={acts.busy} yes={translate('Yes, cancel the draft')} question={translate('Cancel this draft? Nothing has moved yet, and nothing will.')}
          onYes={() => void acts.run(() => documentCalls.cancelCreditNote(n.id, {}))} onNo={() => acts.ask(null)} />
      )}
      {acts.error && <div className="error" role="alert" style={{ marginBottom: 10 }}>{acts.error}</div>}
      <DocPaper title={translate('CREDIT NOTE')} number={[translate('No.'), n.creditNoteNumber ?? translate('— at issue —')]} meta={[[translate('Date'), n.creditNoteDate ?? '']]}
        partyLabel={translate('Bill To')} party={buyer.name} partyLines={buyer.lines}
        details={[[translate('Against invoice'), n.originalInvoiceNumber ?? null], [translate('Reason'), n.reason ? translate(n.reason) : null]]}
        lines={paperLines(n)} totals={totals} notes={n.notes ?? null} />
      {issued && <PayBackCard note={n} onSignedOut={onSignedOut} />}
      {issued && business?.industryType === 'mandi' && <MandiPassCard noteId={n.id} onSignedOut={onSignedOut} />}
      {numbered && <div style={{ marginTop: 12 }}><PrintShareCard documentType="CREDIT_NOTE" documentId={n.id} documentNumber={n.creditNoteNumber} totalPaise={n.totalPaise ?? 0}
        customerName={buyer.name} onSignedOut={onSignedOut} /></div>}
    </div>
  );
}
