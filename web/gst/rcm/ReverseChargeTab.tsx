// The "Reverse charge" tab: the period's purchase bills on which the shop pays the GST itself, and
// the self-invoice and payment voucher the law asks for, raised here and printed or shared as text.
import { useState } from 'react';
import {
  getPaymentVoucher, getRcmBills, getSelfInvoice, raisePaymentVoucher, raiseSelfInvoice, type RcmBill, type RcmBills,
} from '../../cloud/endpoints/gstPortal';
import { translate, translateWith } from '../../i18n/translate';
import { printHtml } from '../../print/printWindow';
import { formatMoney } from '../../shell/format';
import { Card, Loaded } from '../../shell/kit/Card';
import { parseGstPeriod, previousMonthPeriod } from '../../shell/kit/period';
import { useAction } from '../../shell/kit/useAction';
import { useLoad } from '../../shell/state/useLoad';
import { PeriodField } from '../filing/PeriodField';
import { documentHtml, paymentVoucherText, selfInvoiceText } from './documents';
import './rcm.css';

/** Shares the text on the system sheet, else copies it; answers "copied" when it was copied. */
async function shareText(title: string, text: string): Promise<'shared' | 'copied' | null> {
  try {
    if (typeof navigator.share === 'function') {
      await navigator.share({ title, text });
      return 'shared';
    }
    await navigator.clipboard.writeText(text);
    return 'copied';
  } catch {
    return null;  // a refused share or copy is left alone
  }
}

function billState(b: RcmBill): string {
  if (b.selfInvoiceNumber) return translateWith('Self-invoice {0}', b.selfInvoiceNumber);
  if (b.unregisteredSupplier) return translate('Unregistered supplier — needs a self-invoice');
  return translate('Registered supplier');
}

export function ReverseChargeTab({ onSignedOut }: { onSignedOut: () => void }) {
  const [period, setPeriod] = useState(() => previousMonthPeriod());
  const [doc, setDoc] = useState<string | null>(null);
  const [note, setNote] = useState<string | null>(null);
  const valid = parseGstPeriod(period) !== null;
  const bills = useLoad<RcmBills | null>(() => (valid ? getRcmBills(period) : Promise.resolve(null)), [period, valid], onSignedOut);
  const act = useAction();

  const changePeriod = (text: string) => { setPeriod(text); setDoc(null); setNote(null); };
  const show = (read: () => Promise<string>) => act.run(async () => { setNote(null); setDoc(await read()); });
  const raise = (run: () => Promise<string>) => act.run(async () => { setNote(await run()); bills.reload(); });

  return (
    <div className="gst-rcm">
      <PeriodField label={translate('Month (082026) or quarter (Q22026)')} value={period} onChange={changePeriod} />
      {!valid && <p className="muted">{translate('Type a month like 082026 or a quarter like Q22026.')}</p>}
      {valid && (
        <Loaded load={bills}>
          {(data) => data && (
            data.bills.length === 0 ? (
              <Card><p className="muted" style={{ margin: 0 }}>
                {`${translate('Mark a purchase bill')} "${translate('Reverse charge')}" ${translate('when you pay the GST instead of the supplier (a transporter, a lawyer, an unregistered supplier of notified goods).')}`}
              </p></Card>
            ) : (
              <>
                <Card>
                  <div className="between"><span>{translate('Value of reverse-charge purchases (3B table 3.1(d))')}</span><span>{formatMoney(data.totals.taxablePaise)}</span></div>
                  <div className="between" style={{ fontWeight: 700, marginTop: 4 }}><span>{translate('GST you pay in cash, then claim back')}</span><span>{formatMoney(data.totals.rcmTaxPaise)}</span></div>
                </Card>
                <Card>
                  {data.bills.map((b) => (
                    <div key={b.id} className="gst-rcm-row" data-testid="rcm-bill">
                      <div style={{ minWidth: 0, flex: '1 1 260px' }}>
                        <div style={{ fontWeight: 600 }}>{`${b.vendorName || translate('Supplier')} · ${b.billNumber || '—'}`}</div>
                        <div className="muted" style={{ fontSize: 12.5 }}>{billState(b)}</div>
                      </div>
                      <div style={{ fontWeight: 600, whiteSpace: 'nowrap' }}>{formatMoney(b.rcmTaxPaise)}</div>
                      <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
                        {b.selfInvoiceNumber && (
                          <button type="button" className="btn" disabled={act.busy}
                            onClick={() => void show(async () => selfInvoiceText(await getSelfInvoice(b.id)))}>{translate('Self-invoice')}</button>
                        )}
                        {b.paymentVoucherNumber && (
                          <button type="button" className="btn" disabled={act.busy}
                            onClick={() => void show(async () => paymentVoucherText(await getPaymentVoucher(b.id)))}>{translate('Payment voucher')}</button>
                        )}
                        {b.needsPaymentVoucher && (
                          <button type="button" className="btn" disabled={act.busy}
                            onClick={() => void raise(async () => translateWith('Payment voucher {0} raised', (await raisePaymentVoucher(b.id)).paymentVoucherNumber))}>
                            {translate('Raise payment voucher')}</button>
                        )}
                        {b.needsSelfInvoice && (
                          <button type="button" className="btn primary" disabled={act.busy}
                            onClick={() => void raise(async () => translateWith('Self-invoice {0} raised', (await raiseSelfInvoice(b.id)).selfInvoiceNumber))}>
                            {translate('Raise')}</button>
                        )}
                      </div>
                    </div>
                  ))}
                </Card>
              </>
            )
          )}
        </Loaded>
      )}
      {act.error && <div className="error" role="alert">{act.error}</div>}
      {note && <div className="muted" role="status">{note}</div>}
      {doc !== null && (
        <section className="card gst-doc" aria-label={translate('Self-invoice')} style={{ padding: '16px 20px', borderRadius: 14, margin: '12px 0' }}>
          <pre className="gst-doc-text">{doc}</pre>
          <div className="row" style={{ gap: 6, marginTop: 10 }}>
            <button type="button" className="btn" onClick={() => void printHtml(documentHtml(doc)).catch(() => undefined)}>{translate('Print')}</button>
            <button type="button" className="btn" onClick={() => void shareText(translate('Self-invoice'), doc).then((r) => { if (r === 'copied') setNote(translate('Copied')); })}>
              {translate('Share')}</button>
            <button type="button" className="btn" onClick={() => setDoc(null)}>{translate('Close')}</button>
          </div>
        </section>
      )}
      <p className="muted" style={{ fontSize: 12.5, marginTop: 14 }}>
        {translate('The books show this GST twice — as tax you owe and as credit you can claim — so it nets to nil once paid.')}</p>
    </div>
  );
}
