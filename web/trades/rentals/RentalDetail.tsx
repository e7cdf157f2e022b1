// One booking: its status with the moves it allows (going out at the real moment, cancelling with
// a reason, the return), the booking's facts and lines, the bill made once, and the money cards.
import { useRef, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { newIdempotencyKey } from '../../cloud/ids';
import { formatMoney } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { useLoad } from '../../shell/state/useLoad';
import { OfflineNotice } from '../desk/OfflineNotice';
import { nextRentalStatuses, rentalCancelProblem } from '../rules/stays';
import { StatusPill as DocStatusPill } from '../../billing/editor/layout';
import { ShareFile } from '../desk/ShareFile';
import { slipFileName } from '../tickets/ticketRules';
import { useTicketAct } from '../tickets/useTicketAct';
import { getRental, makeBill, setStatus, slip } from './api';
import { MoneyCards } from './MoneyCards';
import { BookingPhotos } from './Photos';
import { momentText, StatusPill } from './parts';
import { whatsAppLink, whatsAppNumber } from '../desk/shareLinks';
import { withPoweredBy } from '../../messaging/shareTexts';
import { basisWord, customerMessages, ID_WORDS, inputOfMoment, momentOfInput, periodsText, rateWord, type Rental } from './rentalRules';

export interface RentalsBusiness { tradeName?: string | null; legalName?: string | null }

function GoingOut({ busy, onSave, onCancel }: { busy: boolean; onSave: (at: string) => void; onCancel: () => void }) {
  const [at, setAt] = useState(() => inputOfMoment(Date.now()));
  const moment = momentOfInput(at);
  const ok = !!moment && Date.parse(moment) <= Date.now() + 60_000;
  return (
    <div className="card tk-card" data-going-out>
      <label className="tk-field" style={{ maxWidth: 280 }}>
        <span className="field-label">{translate('When did the goods go out?')}</span>
        <input type="datetime-local" name="wentOutAt" max={inputOfMoment(Date.now())} value={at} onChange={(e) => setAt(e.target.value)} />
      </label>
      <div className="muted" style={{ fontSize: 12.5, margin: '6px 0 10px' }}>
        {translate('Rent is counted from this moment, not from the time you press the button. Change it if you are entering this late.')}
      </div>
      <div className="row" style={{ gap: 8 }}>
        <button type="button" className="btn primary" disabled={!ok || busy} onClick={() => moment && onSave(moment)}>{translate('Yes, they went out')}</button>
        <button type="button" className="btn link" onClick={onCancel}>{translate('Not now')}</button>
      </div>
    </div>
  );
}

function Cancelling({ r, busy, onSave, onCancel }: { r: Rental; busy: boolean; onSave: (reason: string) => void; onCancel: () => void }) {
  const [reason, setReason] = useState('');
  const problem = rentalCancelProblem(r.status, 'CANCELLED', { hasBill: !!r.invoiceId, reason });
  return (
    <div className="card tk-card" data-cancelling>
      <label className="tk-field" style={{ maxWidth: 480 }}>
        <span className="field-label">{translate('Why is the booking cancelled?')}</span>
        <input maxLength={300} required placeholder={translate('e.g. Function called off')} value={reason} onChange={(e) => setReason(e.target.value)} />
      </label>
      <div className="row" style={{ gap: 8, marginTop: 10 }}>
        <button type="button" className="btn danger" disabled={!!problem || busy} onClick={() => onSave(reason.trim())}>{translate('Yes, cancel the booking')}</button>
        <button type="button" className="btn link" onClick={onCancel}>{translate('Not now')}</button>
      </div>
    </div>
  );
}

export function RentalDetail({ id, open, go, business }: { id: string; open: (r: Partial<Route>) => void; go: (r: Route) => void; business?: RentalsBusiness | null }) {
  const { tick, busy, error, setError, act, reload } = useTicketAct(() => { setAsking(null); });
  const load = useLoad(() => getRental(id), [id, tick]);
  const [asking, setAsking] = useState<'out' | 'cancel' | 'bill' | null>(null);
  const billKey = useRef(newIdempotencyKey());
  const r = load.data;
  const back = <button type="button" className="btn" onClick={() => open({})}>{translate('← All bookings')}</button>;
  if (!r) {
    return (
      <div className="tk-desk">
        <div className="between"><h2 style={{ margin: 0 }}>{translate('Rental bookings')}</h2>{back}</div>
        {load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <div className="muted">…</div>}
      </div>
    );
  }
  const hasBill = !!r.invoiceId;
  const moves = nextRentalStatuses(r.status, hasBill);
  const periods = r.period?.periods ?? null;
  const bill = async () => {
    const invoiceId = await makeBill(r.id, billKey.current);
    billKey.current = newIdempotencyKey();
    go({ name: 'invoice', id: invoiceId });
  };
  const facts: [string, string | null | undefined][] = [
    [translate('Customer'), [r.customerName, r.customerPhone].filter(Boolean).join(' · ')],
    [translate('Where it goes (venue / site)'), r.siteAddress],
    [translate('Goes out'), momentText(r.outAt)],
    [translate('Due back'), momentText(r.dueBackAt)],
    [translate('Went out'), r.wentOutAt ? momentText(r.wentOutAt) : null],
    [translate('Came back'), r.returnedAt ? momentText(r.returnedAt) : null],
    [translate('Rent is counted'), basisWord(r.rateBasis)],
    [translate('Grace hours on the last day'), r.rateBasis === 'DAY' ? String(r.graceHours ?? 0) : null],
    [translate('Billed for'), periods !== null
      ? `${periodsText(r.rateBasis, periods)}${r.period?.upTo === 'dueBack' ? ` (${translate('to the due-back time')})` : ''}` : null],
    [translate('Vehicle no.'), r.vehicleNo],
    [translate('Driver'), [r.driverName, r.driverPhone].filter(Boolean).join(' · ') || null],
    [translate('ID proof'), r.idProofType ? `${translate(ID_WORDS[r.idProofType] ?? r.idProofType)} •• ${r.idProofLast4 ?? ''}` : null],
    [translate('Return note'), r.returnNote],
    [translate('Why cancelled'), r.cancelReason],
    [translate('Notes'), r.notes],
  ];
  return (
    <div className="tk-desk" data-rental={r.id}>
      <div className="between" style={{ gap: 12, flexWrap: 'wrap' }}>
        <div className="row" style={{ gap: 10, alignItems: 'center', flexWrap: 'wrap' }}>
          <h2 style={{ margin: 0 }}>{translateWith('Booking {0}', r.number)}</h2>
          <span className="muted">{r.customerName}</span>
          <StatusPill status={r.status} />
          {r.overdue && <span className="pill danger">{translate('Overdue')}</span>}
        </div>
        {back}
      </div>
      <OfflineNotice what={translate('Rental bookings')} />
      {error && <div className="error" role="alert">{error}</div>}
      <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
        {(r.status === 'BOOKED' || r.status === 'OUT') && !hasBill && (
          <button type="button" className="btn" disabled={busy} onClick={() => open({ id: r.id, mode: 'edit' })}>{translate('Edit')}</button>
        )}
        {moves.includes('OUT') && <button type="button" className="btn primary" disabled={busy} onClick={() => setAsking('out')}>{translate('Mark gone out')}</button>}
        {moves.includes('RETURNED') && <button type="button" className="btn primary" disabled={busy} onClick={() => open({ id: r.id, mode: 'return' })}>{translate('Record the return')}</button>}
        {moves.includes('CANCELLED') && <button type="button" className="btn danger" disabled={busy} onClick={() => setAsking('cancel')}>{translate('Cancel booking')}</button>}
      </div>
      {asking === 'out' && <GoingOut busy={busy} onCancel={() => setAsking(null)} onSave={(at) => void act(() => setStatus(r.id, { status: 'OUT', wentOutAt: at }))} />}
      {asking === 'cancel' && <Cancelling r={r} busy={busy} onCancel={() => setAsking(null)} onSave={(reason) => void act(() => setStatus(r.id, { status: 'CANCELLED', reason }))} />}

      <div className="card tk-card">
        <div style={{ fontWeight: 600 }}>{translate('The booking')}</div>
        <dl className="tk-rows" data-facts>
          {facts.filter(([, v]) => v).map(([k, v]) => <div key={k} style={{ display: 'contents' }}><dt>{k}</dt><dd>{v}</dd></div>)}
        </dl>
      </div>

      <div className="card tk-card">
        <div style={{ fontWeight: 600, marginBottom: 8 }}>{translate('What goes out')}</div>
        <div className="tk-scroll">
          <table className="table" style={{ width: '100%', fontSize: 12.5 }} data-lines>
            <thead>
              <tr>
                <th>{translate('Item')}</th><th>{translate('Out')}</th><th>{translate('Rate')}</th><th>{translate('Billed qty')}</th>
                {r.status === 'RETURNED' && <th>{translate('Back / damaged / missing')}</th>}
              </tr>
            </thead>
            <tbody>
              {r.lines.map((l, i) => (
                <tr key={i}>
                  <td>
                    <div>{l.name || translate('Item')}</div>
                    {l.description && <div className="muted">{l.description}</div>}
                    {l.vendorName && <div className="muted">{l.vendorCostPaise != null
                      ? translateWith('Hired from {0} at {1} per unit', l.vendorName, formatMoney(l.vendorCostPaise)) : translateWith('Hired from {0}', l.vendorName)}</div>}
                  </td>
                  <td>{l.quantity}</td>
                  <td>{`${formatMoney(l.ratePaise)} ${rateWord(r.rateBasis)}`}
                    {l.rateSeason && <div className="muted">{l.rateSeason}</div>}
                    {l.rateTodayPaise != null && l.rateTodayPaise !== l.ratePaise && <div className="muted">{translateWith('price today {0}', formatMoney(l.rateTodayPaise))}</div>}
                  </td>
                  <td data-billed-qty>{l.billedQuantity ?? ''}</td>
                  {r.status === 'RETURNED' && <td data-returned>{`${l.back ?? '0'} / ${l.damaged ?? '0'} / ${l.missing ?? '0'}`}</td>}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
        {(r.outsideCostPaise ?? 0) > 0 && <div className="muted" style={{ marginTop: 6 }}>{translateWith('Outside vendors charge you {0} for this booking.', formatMoney(r.outsideCostPaise))}</div>}
        <div className="muted" style={{ fontSize: 12.5, marginTop: 6 }}>
          {translate('The rate is the one booked when the booking was made, and the bill uses it (with GST). A price change after that does not change this booking.')}
        </div>
        {(r.chargeLines ?? []).length > 0 && (
          <>
            <div style={{ fontWeight: 600, margin: '12px 0 4px' }}>{translate('Loading, transport and labour')}</div>
            {(r.chargeLines ?? []).map((c, i) => (
              <div key={i} className="muted">{[c.name || translate('Item'), c.description, c.quantity, c.unitPricePaise != null ? formatMoney(c.unitPricePaise) : null].filter(Boolean).join(' · ')}</div>
            ))}
          </>
        )}
      </div>

      <div className="card tk-card" data-bill-card>
        <div style={{ fontWeight: 600, marginBottom: 6 }}>{translate('Bill')}</div>
        {r.invoice ? (
          <div className="row" style={{ gap: 10, alignItems: 'center', flexWrap: 'wrap' }}>
            <b>{r.invoice.invoiceNumber ?? translate('Draft bill')}</b>
            <DocStatusPill status={r.invoice.status} />
            <span data-bill-total>{translateWith('Total {0} · still to pay {1}', formatMoney(r.invoice.totalPaise), formatMoney(r.invoice.balanceDuePaise))}</span>
            <button type="button" className="btn" onClick={() => go({ name: 'invoice', id: r.invoice!.id })}>
              {r.invoice.status === 'DRAFT' ? translate('Open the bill to issue it') : translate('Open the bill')}</button>
          </div>
        ) : r.status === 'BOOKED' ? (
          <div className="muted">{translate('Mark the goods gone out first, then make the bill.')}</div>
        ) : r.status === 'OUT' || r.status === 'RETURNED' ? (
          asking === 'bill' ? (
            <div>
              <div className="muted" style={{ marginBottom: 8 }}>{r.status === 'RETURNED'
                ? translate('This makes a draft bill: the rent for the days counted, and any charge from the return. You check it and issue it yourself.')
                : translate('The goods are not back yet: the rent is counted to the due-back time. You check the draft bill and issue it yourself.')}</div>
              <div className="row" style={{ gap: 8 }}>
                <button type="button" className="btn primary" disabled={busy} onClick={() => void act(bill)}>{translate('Yes, make the draft bill')}</button>
                <button type="button" className="btn link" onClick={() => setAsking(null)}>{translate('Not now')}</button>
              </div>
            </div>
          ) : <button type="button" className="btn primary" disabled={busy} onClick={() => setAsking('bill')}>{translate('Make the bill')}</button>
        ) : null}
      </div>

      <MoneyCards r={r} busy={busy} act={act} />
      {r.status !== 'CANCELLED' && <Slips r={r} />}
      <BookingPhotos r={r} onAdded={() => reload()} />
      <TellCustomer r={r} shop={business?.tradeName?.trim() || business?.legalName?.trim() || ''} />
    </div>
  );
}

function TellCustomer({ r, shop }: { r: Rental; shop: string }) {
  const phone = whatsAppNumber(r.customerPhone ?? '');
  const texts = customerMessages(r, shop, momentText, formatMoney);
  const send = (text: string) => window.open(whatsAppLink(r.customerPhone ?? '', withPoweredBy(text)), '_blank', 'noopener');
  return (
    <div className="card tk-card" data-tell>
      <div style={{ fontWeight: 600, marginBottom: 6 }}>{translate('Tell the customer')}</div>
      <div className="muted" style={{ fontSize: 12.5, marginBottom: 8 }}>{translate('WhatsApp opens with the message written — you press Send.')}</div>
      <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
        <button type="button" className="btn" disabled={!phone} onClick={() => send(texts.confirmed)}>{translate('WhatsApp: booking confirmed')}</button>
        {r.status === 'OUT' && <button type="button" className="btn" disabled={!phone} onClick={() => send(texts.dueBack)}>{translate('WhatsApp: due back')}</button>}
      </div>
      {!phone && <div className="muted" style={{ fontSize: 12.5, marginTop: 6 }}>{translate('This customer has no phone number — add one on the customer to send on WhatsApp.')}</div>}
    </div>
  );
}

function Slips({ r }: { r: Rental }) {
  const who = r.customerName?.trim() || translate('Customer');
  return (
    <div className="card tk-card" data-slips>
      <div style={{ fontWeight: 600, marginBottom: 8 }}>{translate('Slips')}</div>
      <ShareFile label={translate('Dispatch slip')} subject={translateWith('Dispatch slip {0}', r.number)} phone={r.customerPhone}
        message={translateWith('Namaste {0}, the dispatch slip for booking {1}.', who, r.number)}
        getFile={async () => ({ blob: await slip(r.id, 'dispatch'), name: `dispatch-${slipFileName(r.number)}` })} />
      {r.status === 'RETURNED' && (
        <div style={{ marginTop: 10 }}>
          <ShareFile label={translate('Return slip')} subject={translateWith('Return slip {0}', r.number)} phone={r.customerPhone}
            message={translateWith('Namaste {0}, the return slip for booking {1}.', who, r.number)}
            getFile={async () => ({ blob: await slip(r.id, 'return'), name: `return-${slipFileName(r.number)}` })} />
        </div>
      )}
    </div>
  );
}
