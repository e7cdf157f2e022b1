// One parcel: its status card with the bill, the moves while it is on its way, and the consignment
// slip through the share panel. Every action reloads the parcel and clears the page's edits.
import { useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { useLoad } from '../../shell/state/useLoad';
import { kgText } from '../desk/amounts';
import { ShareFile } from '../desk/ShareFile';
import { TkField } from '../tickets/TkField';
import { BillLines, TicketPage } from '../tickets/TicketPage';
import { failureText, slipFileName } from '../tickets/ticketRules';
import { consignmentSlip, getConsignment, moveConsignment } from './api';
import { isMovable, moveBody, statusPill, statusWord, type Consignment, type ParcelStatus } from './courierRules';

const joined = (parts: ReadonlyArray<string | null | undefined>, by = ' · ') => parts.filter((p) => p && p.trim()).join(by);

function StatusCard({ p, go }: { p: Consignment; go: (r: Route) => void }) {
  const freight = `${formatMoney(p.freightPaise)}${p.freightTyped ? ` (${translate('typed')})` : ''}`
    + (p.codFeePaise > 0 ? ` + ${translateWith('COD fee {0}', formatMoney(p.codFeePaise))}` : '');
  const cod = p.codPaise > 0
    ? `${formatMoney(p.codPaise)}${p.codCollectedPaise > 0 ? ` · ${translateWith('collected {0}', formatMoney(p.codCollectedPaise))}` : ''}`
    : translate('Prepaid');
  const place = joined([p.consigneeAddress, p.consigneePincode], ' - ');
  return (
    <div className="card tk-card" data-status>
      <div className="row" style={{ gap: 10, alignItems: 'center', flexWrap: 'wrap' }}>
        <span className={`pill ${statusPill(p.status)}`}>{translate(statusWord(p.status))}</span>
        <span className="muted">{joined([p.bookedOn, p.partnerAwb ? translateWith('Company AWB {0}', p.partnerAwb) : null])}</span>
      </div>
      <dl className="tk-rows">
        <dt>{translate('Sender')}</dt><dd>{joined([p.consignorName, p.consignorPhone])}</dd>
        <dt>{translate('Receiver')}</dt>
        <dd>{joined([p.consigneeName, p.consigneePhone])}{place && <><br />{place}</>}</dd>
        <dt>{translate('Parcel')}</dt>
        <dd>{joined([p.zone, kgText(p.weightGrams), translateWith('{0} pieces', p.pieces), p.contents])}</dd>
        <dt>{translate('Freight')}</dt><dd data-freight>{freight}</dd>
        <dt>{translate('Cash on delivery')}</dt><dd data-cod>{cod}</dd>
        <dt>{translate('Your commission')}</dt><dd>{formatMoney(p.commissionPaise)}</dd>
        {p.status === 'DELIVERED' && (<><dt>{translate('Delivered')}</dt><dd>{translateWith('Delivered to {0}', p.receiverName || p.consigneeName)}</dd></>)}
        {p.returnReason && (<><dt>{translate('Reason')}</dt><dd>{p.returnReason}</dd></>)}
        {p.remittance && (<><dt>{translate('Cash on delivery')}</dt>
          <dd>{translateWith('Cash handed on to {0} on {1}', p.remittance.toName, p.remittance.remittedOn)}</dd></>)}
      </dl>
      <BillLines invoices={p.invoice ? [p.invoice] : []} go={go} />
    </div>
  );
}

export function ParcelPage({ id, open, go }: { id: string; open: (r: Partial<Route>) => void; go: (r: Route) => void }) {
  const [tick, setTick] = useState(0);
  const parcel = useLoad(() => getConsignment(id), [id, tick]);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [receiver, setReceiver] = useState('');
  const [reason, setReason] = useState('');

  const p: Consignment | null = parcel.data ?? null;
  const back = () => open({});
  if (!p) {
    return (
      <TicketPage heading={translate('Parcel')} backLabel={translate('All parcels')} onBack={back} offlineWhat={translate('Courier parcels')}
        error={parcel.error ? failureText(parcel.cause) : null}>
        {!parcel.error && <div className="muted">…</div>}
      </TicketPage>
    );
  }
  const moveTo = (status: ParcelStatus) => {
    if (status === 'CANCELLED' && !window.confirm(translate('Cancel this parcel?'))) return;
    void (async () => {
      setBusy(true);
      setError(null);
      try {
        await moveConsignment(p.id, moveBody(status, receiver, reason));
        setReceiver(''); setReason('');
      } catch (e) {
        setError(failureText(e));
      } finally {
        setBusy(false);
        setTick((t) => t + 1);
      }
    })();
  };
  const isCod = p.codPaise > 0;
  const hasReason = reason.trim() !== '';
  return (
    <TicketPage heading={p.number} backLabel={translate('All parcels')} onBack={back} offlineWhat={translate('Courier parcels')} error={error}>
      <StatusCard p={p} go={go} />
      {isMovable(p.status) && (
        <div className="card tk-card" data-move>
          <div style={{ fontWeight: 600, marginBottom: 10 }}>{translate('Move the parcel')}</div>
          <div className="tk-grid">
            <TkField label={isCod ? translate('Who paid the cash (receiver name)') : translate('Receiver name')}>
              <input name="receiverName" maxLength={120} value={receiver} onChange={(e) => setReceiver(e.target.value)} />
            </TkField>
            <TkField label={translate('Reason (for return or cancel)')}>
              <input name="reason" maxLength={120} value={reason} onChange={(e) => setReason(e.target.value)} />
            </TkField>
          </div>
          <div className="row" style={{ gap: 8, marginTop: 12, flexWrap: 'wrap' }}>
            {p.status === 'BOOKED' && <button type="button" className="btn" disabled={busy} onClick={() => moveTo('IN_TRANSIT')}>{translate('Send out')}</button>}
            <button type="button" className="btn primary" disabled={busy || (isCod && !receiver.trim())} onClick={() => moveTo('DELIVERED')}>{translate('Delivered')}</button>
            <button type="button" className="btn" disabled={busy || !hasReason} onClick={() => moveTo('RETURNED')}>{translate('Returned to sender')}</button>
            {p.status === 'BOOKED' && !p.invoiceId && (
              <button type="button" className="btn danger" disabled={busy || !hasReason} onClick={() => moveTo('CANCELLED')}>{translate('Cancel parcel')}</button>
            )}
          </div>
        </div>
      )}
      <div className="card tk-card">
        <div style={{ fontWeight: 600, marginBottom: 10 }}>{translate('Consignment slip')}</div>
        <ShareFile getFile={async () => ({ blob: await consignmentSlip(p.id), name: slipFileName(p.number) })}
          subject={translateWith('Consignment slip {0}', p.number)} message={translateWith('Namaste {0}, your parcel {1} is booked.', p.consigneeName, p.number)}
          phone={p.consigneePhone} />
      </div>
    </TicketPage>
  );
}
