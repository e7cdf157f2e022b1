// What the editor shows once the cloud has recorded the bill: the GST engine's figures, and for a
// shop that keeps stock the offer to take the goods in, with their serial numbers and godown.
import { lazy, Suspense, useState } from 'react';
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import { markText, translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney } from '../../shell/format';
import { SumCard, SumRow } from '../../billing/editor/layout';
import { GodownSelect, useGodownChoice } from '../../stock/godowns';
import { SerialExtrasEntry, type SerialExtras } from '../../items/serials/SerialExtrasEntry';
import type { Route } from '../../shell/frame/route';
import { itcNoteText, itcStatus } from '../model/itc';
import { serialDetails } from '../model/distributor';
import { pieceCount } from '../model/units';
import type { PurchaseBill, PurchaseBillLineRow } from '../model/bill';
import type { PurchaseCatalogItem } from '../model/work';

const SerialEntry = lazy(() => import('../../counter/lineParts').then((m) => ({ default: m.SerialEntry })));

const errText = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : translate(fallback));

export function SavedBill({ bill, go, keepsStock, itemOf, typedSerials, sections }: {
  bill: PurchaseBill; go: (r: Route) => void; keepsStock: boolean; itemOf: (id: string) => PurchaseCatalogItem | null;
  /** The serials typed on the form, by the line's place in the bill. */
  typedSerials: readonly (readonly string[] | undefined)[]; sections: readonly string[] | null;
}) {
  const who = bill.vendorName?.trim() || translate('this supplier');
  const numbered = bill.billNumber ? translateWith(' on bill {0}', bill.billNumber) : '';
  const itc = itcStatus(bill);
  const lines = Array.isArray(bill.lines) ? bill.lines : [];
  const itemLines = lines.filter((l) => l.productId);
  return (
    <div className="doc-editor pb-saved">
      <div className="card inv-strip" role="status">
        <h1 className="doc-title">{translate('Bill saved')}</h1>
        <div>{translateWith('{0} to {1}{2} · {3} still to pay', formatMoney(bill.totalPaise), who, numbered, formatMoney(bill.payablePaise))}</div>
        <div className="row" style={{ gap: 8, marginTop: 10, flexWrap: 'wrap' }}>
          <button type="button" className="btn" onClick={() => go({ name: 'purchases' })}>{translate('Back to Purchases')}</button>
          <button type="button" className="btn primary" onClick={() => go({ name: 'purchaseBill', id: bill.id })}>{translate('Open the bill')}</button>
        </div>
      </div>
      <SumCard title={translate('What the GST engine worked out')}>
        <SumRow label={translate('Goods')} value={formatMoney(bill.subtotalPaise)} />
        <SumRow label={translate('Input GST (your credit)')} value={formatMoney(bill.inputGstPaise)} />
        {itc !== 'none' && <div className="inv-fine" data-testid="itc-note">{itcNoteText(bill, formatMoney, translate, translateWith)}</div>}
        <SumRow label={translate('Bill total')} value={formatMoney(bill.totalPaise)} strong />
        <SumRow label={translate('Paid')} value={formatMoney(bill.paidPaise)} />
        <SumRow label={translate('Still to pay')} value={formatMoney(bill.payablePaise)} strong />
      </SumCard>
      {keepsStock && itemLines.length > 0 && (
        <TakeIntoStock billId={bill.id} lines={lines} itemOf={itemOf} typedSerials={typedSerials} sections={sections} />
      )}
    </div>
  );
}

function lineText(l: PurchaseBillLineRow, item: PurchaseCatalogItem | null): string {
  const base = String(item?.unit ?? '').trim().toUpperCase() || 'PCS';
  let t = `${l.description || item?.name || ''} · ${l.quantity}${l.unit ? ` ${l.unit}` : ` ${base}`}`;
  if (l.unit && l.unitFactor && l.unitFactor !== '1') {
    const n = pieceCount(l.quantity, l.unitFactor);
    if (n !== null) t += translateWith(' = {0} into stock', `${n} ${base}`);
  }
  if (l.batchNo) t += ` · ${translateWith('batch {0}', l.batchNo)}`;
  if (l.batchExpDate) t += translateWith(', expiring {0}', dateText(l.batchExpDate));
  return t;
}

/** The bill view's stock card holds it too: there it reports its run and leaves the page to reload. */
export interface InViewReceive { held: boolean; onRunning: (running: boolean) => void; onDone: () => void }

export function TakeIntoStock({ billId, lines, itemOf, typedSerials, sections, inView }: {
  billId: string; lines: readonly PurchaseBillLineRow[]; itemOf: (id: string) => PurchaseCatalogItem | null;
  typedSerials: readonly (readonly string[] | undefined)[]; sections: readonly string[] | null; inView?: InViewReceive;
}) {
  const godown = useGodownChoice();
  const [serials, setSerials] = useState<Record<number, string[]>>(() =>
    Object.fromEntries(lines.map((_, i) => [i, [...(typedSerials[i] ?? [])]])));
  const [extras, setExtras] = useState<Record<number, SerialExtras>>({});
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [done, setDone] = useState(false);
  const vehicles = Boolean(sections?.includes('vehicles'));
  const phones = Boolean(sections?.includes('electronics'));
  const tracked = (l: PurchaseBillLineRow) => Boolean(l.productId && itemOf(l.productId)?.tracksSerials);
  const need = (l: PurchaseBillLineRow) => pieceCount(l.quantity, l.unitFactor || '1');

  const shortAt = lines.findIndex((l, i) => tracked(l) && need(l) !== (serials[i]?.length ?? 0));
  const short = shortAt >= 0;
  const receive = async () => {
    const short = lines.findIndex((l, i) => tracked(l) && need(l) !== (serials[i]?.length ?? 0));
    if (short >= 0) {
      setError(translateWith('Add the serial numbers for {0} — one for each piece — before taking it in.', lines[short].description || ''));
      return;
    }
    const list = lines.flatMap((l, i) => (tracked(l)
      ? [{ lineNumber: i + 1, serials: serials[i] ?? [], details: serialDetails(serials[i] ?? [], extras[i] ?? {}) }] : []));
    const body: Record<string, unknown> = {};
    if (godown.godownId) body.godownId = godown.godownId;
    if (list.length) body.serials = list;
    setBusy(true); setError(null); inView?.onRunning(true);
    try {
      await documentCalls.receivePurchasesBill(billId, body);
      if (inView) inView.onDone(); else setDone(true);
    } catch (e) { setError(errText(e, inView ? markText('Could not take those goods in') : markText('Could not take those goods into stock'))); }
    setBusy(false); inView?.onRunning(false);
  };

  if (done) {
    return (
      <div className="card inv-strip" role="status" data-testid="received">
        <b>{translate('Booked into stock.')}</b>
        <div>{translate('The quantities are on hand now, and batch-tracked items sell earliest-expiry first.')}</div>
      </div>
    );
  }
  return (
    <section className={inView ? 'pb-receive' : 'card inv-strip pb-receive'} aria-label={translate('Take these goods into stock?')}>
      {!inView && <b>{translate('Take these goods into stock?')}</b>}
      <ul className="pb-receive-lines">
        {lines.map((l, i) => {
          if (!l.productId) return null;
          const item = itemOf(l.productId);
          const n = need(l);
          const wrong = tracked(l) && n !== (serials[i]?.length ?? 0);
          const withExtras = tracked(l) && (vehicles || phones);
          return (
            <li key={l.id ?? i}>
              <div>{lineText(l, item)}</div>
              {tracked(l) && (wrong || withExtras) && (
                <Suspense fallback={null}>
                  <SerialEntry productId={l.productId} need={n} value={serials[i] ?? []} mode="receive" chassis={vehicles}
                    onChange={(v) => setSerials((s) => ({ ...s, [i]: v }))} />
                </Suspense>
              )}
              {withExtras && (
                <SerialExtrasEntry serials={serials[i] ?? []} value={extras[i] ?? {}} phone={!vehicles}
                  onChange={(v) => setExtras((x) => ({ ...x, [i]: v }))} />
              )}
            </li>
          );
        })}
      </ul>
      <GodownSelect g={godown} label={translate('Goods arrive in')} />
      {error && <div className="error" role="alert">{error}</div>}
      <div className="row" style={{ gap: 8, alignItems: 'center', flexWrap: 'wrap' }}>
        <button type="button" className="btn primary" disabled={busy || inView?.held || (inView && short)} onClick={() => void receive()}>
          {busy ? translate('Taking in…') : inView ? translate('Take into stock') : translate('Yes, add to stock')}</button>
        {!inView && <span className="muted">{translate('Check it against the cartons first. A wrong batch is corrected by withdrawing the bill — which reverses the receipt — and entering it again.')}</span>}
      </div>
    </section>
  );
}
