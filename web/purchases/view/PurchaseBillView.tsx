// One saved purchase bill: its figures and paper, taking the goods in, paying the supplier, undoing
// a payment, correcting the header, withdrawing it, and printing or sharing it once past draft.
// Every figure is the cloud's; every action is one request and then a fresh read of the bill.
import { useMemo, useRef, useState } from 'react';
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import { useActiveBankAccounts } from '../bankAccounts';
import { syncedOnly } from '../../cloud/filters/listFilters';
import { markText, translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney, istDay, percentText } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonBar, SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { useLocalRows, useOnline } from '../../shell/state/hooks';
import type { Product } from '../../items/product';
import { DocActionBar } from '../../print/share/DocActionBar';
import { PrintShareCard } from '../../print/share/PrintShareCard';
import { DocPaper } from '../../sales/kit/DocPaper';
import { HistoryButton } from '../../sales/kit/HistoryButton';
import { useTrade } from '../../trades/useTrade';
import { isDraftBill, type PurchaseBill as Bill } from '../model/bill';
import { jewelLineSummary } from '../model/jewel';
import type { PurchaseCatalogItem } from '../model/work';
import { TakeIntoStock } from '../editor/SavedBill';
import { BillCard } from './BillCard';
import { PaymentsCard } from './PaymentsCard';
import { paymentSender } from './pay';
import { billLabel, creditNotes, creditStatusNote, paperLinesOf } from './rules';
import './view.css';

type Running = 'receive' | 'pay' | 'undo' | 'save' | 'withdraw';

const errText = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : translate(fallback));

export interface PurchaseBillProps {
  id: string;
  go: (r: Route) => void;
  onSignedOut?: () => void;
  /** Opens the pay form with this amount (a payables list's "pay"). */
  payPaise?: unknown;
}

function Figure({ label, value, note }: { label: string; value: string; note?: string | null }) {
  return (
    <div className="card pbv-figure">
      <div className="muted pbv-figure-label">{label}</div>
      <div className="pbv-figure-value">{value}</div>
      {note && <div className="muted pbv-figure-note">{note}</div>}
    </div>
  );
}

export function PurchaseBill({ id, go, onSignedOut, payPaise }: PurchaseBillProps) {
  const doc = useLoad(() => documentCalls.getPurchasesBill<Bill>(id), [id], onSignedOut);
  const online = useOnline();
  const trade = useTrade();
  const [running, setRunning] = useState<Running | null>(null);
  const [error, setError] = useState<string | null>(null);
  const accounts = useActiveBankAccounts(online);
  const [pay] = useState(() => paymentSender());
  const busy = useRef(false);

  const local = useLocalRows('products') as Array<Product & { serverId?: string | null }> | undefined;
  const synced = useMemo(() => syncedOnly(local) ?? [], [local]);
  const itemOf = useMemo(() => (pid: string): PurchaseCatalogItem | null =>
    (synced.find((p) => p.id === pid || p.serverId === pid) as unknown as PurchaseCatalogItem | undefined) ?? null, [synced]);


  /** One action at a time: send, then read the bill again; on failure the page stays as it was. */
  const run = async (kind: Running, fallback: string, action: () => Promise<unknown>, after?: () => void): Promise<boolean> => {
    if (busy.current) return false;
    busy.current = true;
    setRunning(kind);
    setError(null);
    try {
      await action();
      if (after) after(); else doc.reload();
      return true;
    } catch (e) {
      setError(errText(e, fallback));
      return false;
    } finally {
      busy.current = false;
      setRunning(null);
    }
  };

  const b = doc.data;
  const back = <button type="button" className="btn" onClick={() => go({ name: 'purchases' })}>{translate('Back to Purchases')}</button>;
  if (!b) {
    return (
      <div className="page pbv">
        <div className="pbv-head">
          <div>
            <h1 className="pbv-title">{doc.loading ? <SkeletonBar w={220} h={24} /> : translate('Purchase bill')}</h1>
            <div className="muted">{translate('Reading the bill…')}</div>
          </div>
          <div className="row pbv-actions">{back}</div>
        </div>
        {doc.slow && <SlowBanner />}
        {doc.loading ? <SkeletonRows count={4} /> : doc.error !== null && <ErrorCard error={doc.cause ?? doc.error} onRetry={doc.reload} />}
      </div>
    );
  }

  const draft = isDraftBill(b);
  const lines = Array.isArray(b.lines) ? b.lines : [];
  const itemLines = lines.filter((l) => l.productId);
  const received = Boolean(b.receivedAt);
  const who = b.vendorName?.trim() || '';
  const number = b.billNumber?.trim() || null;
  const notes = creditNotes(b, istDay(), translate, translateWith);
  const paper = paperLinesOf(b, { money: formatMoney, percent: percentText, date: dateText }, translate, translateWith,
    (f) => jewelLineSummary(f, formatMoney));
  const stockSentence = received
    ? translateWith('Taken into stock on {0}. Withdrawing the bill reverses that.', dateText(b.receivedAt!))
    : itemLines.length > 0
      ? translate('Every line linked to your catalogue is added to stock, with its batch and expiry where one is tracked.')
      : translate('No line on this bill is linked to your catalogue, so it cannot be taken into stock.');

  return (
    <div className="page pbv">
      <div className="pbv-head">
        <div>
          <h1 className="pbv-title">{who || translate('Purchase bill')}</h1>
          <div className="muted">
            {number ? translateWith('Bill {0} · ', number) : ''}{dateText(b.billDate)}
            {b.purchaseOrderNumber ? translateWith(' · against order {0}', b.purchaseOrderNumber) : ''}
          </div>
        </div>
        <div className="row pbv-actions">
          {back}
          <DocActionBar id={b.id} output={draft ? null : 'PURCHASE_BILL'} number={number} totalPaise={b.totalPaise} party={who || null} />
          <HistoryButton type="purchase_bill" id={b.id} />
          {!draft && (
            <button type="button" className="btn" onClick={() => go({ name: 'supplierDebitNote', billId: b.id, billLabel: billLabel(b, translate) })}>
              {translate('Return to supplier')}</button>
          )}
        </div>
      </div>
      {doc.slow && <SlowBanner />}
      {error && <div className="error" role="alert">{error}</div>}
      {!error && doc.error && <div className="error" role="alert">{doc.error}</div>}

      <div className="pbv-figures">
        <Figure label={translate('Bill total')} value={formatMoney(b.totalPaise)} />
        <Figure label={translate('Paid')} value={formatMoney(b.paidPaise)} />
        <Figure label={translate('Still to pay')} value={formatMoney(b.payablePaise)} />
        <Figure label={translate('Input GST')} value={formatMoney(b.inputGstPaise)} note={creditStatusNote(b, translate)} />
      </div>
      {notes.length > 0 && (
        <div className="pbv-notes" data-testid="credit-notes">
          {notes.map((n) => <div key={n} className="muted">{n}</div>)}
        </div>
      )}

      <div className="pbv-body">
        <div className="pbv-main">
          <section className="card pbv-card" aria-label={translate('Stock')}>
            <h2 className="pbv-h">{translate('Stock')}</h2>
            <p className="muted">{stockSentence}</p>
            {!received && itemLines.length > 0 && (
              <TakeIntoStock billId={b.id} lines={lines} itemOf={itemOf} typedSerials={[]} sections={trade.sections}
                inView={{ held: running !== null, onRunning: (r) => setRunning(r ? 'receive' : null), onDone: doc.reload }} />
            )}
          </section>
          <DocPaper title={translate('PURCHASE BILL')} number={[translate('Bill No'), number]}
            meta={[[translate('Date'), dateText(b.billDate)], [translate('Due'), b.dueDate ? dateText(b.dueDate) : null]]}
            partyLabel={translate('Supplier')} party={who || translate('No vendor')}
            partyLines={[b.vendorGstin?.trim() ? `${translate('GSTIN')} ${b.vendorGstin.trim()}` : null]}
            details={[[translate('Against order'), b.purchaseOrderNumber ?? null]]}
            lines={paper}
            totals={[
              [translate('Goods'), formatMoney(b.subtotalPaise)],
              [translate('Input GST (your credit)'), formatMoney(b.inputGstPaise)],
              [translate('Paid'), formatMoney(b.paidPaise)],
              [translate('Still to pay'), formatMoney(b.payablePaise)],
              [translate('Bill total'), formatMoney(b.totalPaise)],
            ]}
            notes={b.notes ?? null} />
          {!draft && (
            <PrintShareCard documentType="PURCHASE_BILL" documentId={b.id} documentNumber={number ?? translate('Purchase bill')}
              totalPaise={b.totalPaise} customerName={who || null} onSignedOut={onSignedOut} />
          )}
        </div>
        <div className="pbv-side">
          <PaymentsCard bill={b} accounts={accounts} running={running} pay={pay} askedPaise={payPaise}
            run={(kind, fallback, action) => run(kind, fallback, action)} />
          <BillCard bill={b} running={running} run={(fallback, action) => run('save', fallback, action)} />
          <section className="card pbv-card">
            <button type="button" className="btn danger" disabled={running !== null}
              onClick={() => void run('withdraw', markText('Could not withdraw that bill'), () => documentCalls.deletePurchasesBill(b.id),
                () => go({ name: 'purchases' }))}>
              {running === 'withdraw' ? translate('Withdrawing…') : translate('Withdraw this bill')}</button>
            <p className="muted pbv-fine">{translate('Withdrawing keeps the bill on record for seven years. A received bill has its stock receipt reversed with it, and its payments are undone; if the goods have already been sold it cannot be withdrawn — raise a debit note instead.')}</p>
          </section>
        </div>
      </div>
    </div>
  );
}
