// Advances: the receipt voucher line of an advance with its refunds, and the card of advances held.
import { useState } from 'react';
import { saveFile } from '../../cloud/desktop';
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import { markText, translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { useOnline } from '../../shell/state/hooks';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { failureText } from './desk';
import type { AdvanceHeldRow, AdvancesHeldReport, AdvanceSource, AdvanceVoucher, RefundVoucher } from './types';

/** The advances held for the shop's customers. */
export function listAdvancesHeld(): Promise<AdvancesHeldReport> {
  return documentCalls.getBillingReportsAdvancesHeld<AdvancesHeldReport>();
}

/** How the GST of an advance reads: nil for goods, the heads inside for a service, or none. */
export function advanceGstText(v: AdvanceVoucher): string {
  if (v.kind === 'GOODS') return translate('Nil tax: advance for goods (Notification 66/2017-CT)');
  const heads = ([['CGST', v.cgstPaise], ['SGST', v.sgstPaise], ['IGST', v.igstPaise]] as const).filter(([, p]) => p > 0);
  if (heads.length === 0) return translate('No GST on this advance');
  return translateWith('GST inside at {0}%: {1}', String(v.gstRateBps / 100),
    heads.map(([name, p]) => `${translate(name)} ${formatMoney(p)}`).join(' · '));
}

/** A voucher's PDF file name: its number with anything but letters, digits and "-" made "-". */
export function voucherFileName(number: string): string {
  return `${number.replace(/[^A-Za-z0-9-]/g, '-')}.pdf`;
}

/** A refund date of YYYY-MM-DD…, read at noon in India so it never slips a day. */
export function refundDateText(refundedOn: string): string {
  return dateText(Date.parse(`${refundedOn.slice(0, 10)}T12:00:00+05:30`));
}

export function AdvanceVoucherLine({ voucher, refundVouchers }: { voucher: AdvanceVoucher | null; refundVouchers: readonly RefundVoucher[] }) {
  const [error, setError] = useState<string | null>(null);
  if (!voucher) return null;
  const download = async (load: () => Promise<Blob>, number: string) => {
    setError(null);
    try { await saveFile(await load(), voucherFileName(number)); } catch (e) { setError(failureText(e)); }
  };
  const pdf = (load: () => Promise<Blob>, number: string) => (
    <button type="button" className="btn link" onClick={() => { void download(load, number); }}>{translate('Voucher PDF')}</button>
  );
  return (
    <div className="advance-voucher">
      <div className="row" style={{ gap: 10, alignItems: 'baseline', flexWrap: 'wrap' }}>
        <span>{translateWith('Receipt voucher {0}', voucher.number)} · {advanceGstText(voucher)}</span>
        {pdf(() => documentCalls.downloadAdvanceVoucherPdf(voucher.id), voucher.number)}
      </div>
      {voucher.reviewText && <div className="muted" style={{ fontSize: 12 }}>{voucher.reviewText}</div>}
      {refundVouchers.map((r) => (
        <div key={r.id} className="row" style={{ gap: 10, alignItems: 'baseline', flexWrap: 'wrap' }}>
          <span>{translateWith('Refund voucher {0}', r.number)} · {refundDateText(r.refundedOn)} · {formatMoney(r.amountPaise)}</span>
          {pdf(() => documentCalls.downloadAdvanceVouchersRefundPdf(r.id), r.number)}
        </div>
      ))}
      {error && <div className="error" role="alert">{error}</div>}
    </div>
  );
}

const SOURCE_LABEL: Readonly<Record<AdvanceSource, string>> = {
  'sales-order': markText('Sales order'), 'job-order': markText('Job'), 'room-stay': markText('Room stay'),
  rental: markText('Rental'), project: markText('Project'),
};

/** The document an advance was taken for, as a desk route; null when it names none. */
export function advanceRoute(row: AdvanceHeldRow): Route | null {
  if (!row.sourceId) return null;
  switch (row.source) {
    case 'sales-order': return { name: 'salesOrders', id: row.sourceId };
    case 'job-order': return { name: 'jobOrders', id: row.sourceId };
    case 'room-stay': return { name: 'rooms', tab: 'stays', id: row.sourceId };
    case 'rental': return { name: 'rentals', id: row.sourceId };
    case 'project': return { name: 'projects', id: row.sourceId };
    default: return null;
  }
}

export function takenForText(row: AdvanceHeldRow): string {
  const label = row.source && SOURCE_LABEL[row.source] ? translate(SOURCE_LABEL[row.source]) : '';
  const ref = (row.reference ?? '').trim();
  if (label) return ref ? `${label} ${ref}` : label;
  return ref || translate('Paid on account');
}

export function AdvancesHeld({ go, onSignedOut }: { go?: (r: Route) => void; onSignedOut?: () => void }) {
  const online = useOnline();
  const load = useLoad(async () => (online ? listAdvancesHeld() : null), [online], onSignedOut);
  const data = load.data;
  if (!data && load.error !== null) return null;
  const title = translate('Advances held');
  return (
    <section className="card advances-held" aria-label={title} style={{ padding: '16px 18px' }}>
      <div className="row" style={{ justifyContent: 'space-between', alignItems: 'baseline' }}>
        <h2 style={{ fontSize: 15, margin: 0 }}>{title}</h2>
        {data && data.count > 0 && <span className="num" style={{ fontWeight: 700 }}>{formatMoney(data.totalPaise)}</span>}
      </div>
      <div className="muted" style={{ fontSize: 12 }}>{translate('Paid ahead and not yet put against a bill. Not taken off what customers owe.')}</div>
      <div className="muted" style={{ fontSize: 12 }}>{translate('An advance for a service may need GST when you receive it. Ask your CA.')}</div>
      {!data && !online && <div className="muted">{translateWith('{0} needs a connection.', title)}</div>}
      {!data && online && load.loading && <SkeletonRows count={2} />}
      {data && data.count === 0 && <div className="muted">{translate('No advances or deposits held.')}</div>}
      {data && data.count > 0 && (
        <table className="table" style={{ width: '100%', marginTop: 8 }}>
          <thead>
            <tr><th>{translate('Customer')}</th><th>{translate('Taken for')}</th><th>{translate('Date')}</th><th className="num">{translate('Held')}</th></tr>
          </thead>
          <tbody>
            {data.items.map((row) => {
              const to = go ? advanceRoute(row) : null;
              const open = to && go ? () => go(to) : undefined;
              return (
                <tr key={row.paymentId} className={open ? 'clickable' : undefined} tabIndex={open ? 0 : undefined} onClick={open}
                  onKeyDown={open ? (e) => { if (e.key === 'Enter') open(); } : undefined}>
                  <td>{(row.customer ?? '').trim() || '—'}</td>
                  <td>{takenForText(row)}</td>
                  <td>{dateText(row.receivedAt)}</td>
                  <td className="num">{formatMoney(row.heldPaise)}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </section>
  );
}
