// A stay: its status moves with their questions, the stay's facts and nightly prices, extras,
// dishes charged from the restaurant, the advance and its vouchers, the one checkout bill and the
// message to the guest. Every figure is the cloud's.
import { useState, type ReactNode } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { saveFile } from '../../cloud/desktop';
import { markText, translate, translateWith } from '../../i18n/translate';
import { dateTimeText, formatMoney } from '../../shell/format';
import { Card, Loaded } from '../../shell/kit/Card';
import { useLoad } from '../../shell/state/useLoad';
import { OnlineDocsNotice } from '../../sales/kit/desk';
import { advanceGstText, voucherFileName } from '../../sales/kit/advances';
import { whatsAppLink, whatsAppNumber } from '../desk/shareLinks';
import { withPoweredBy } from '../../messaging/shareTexts';
import { daysBetween } from '../rules/days';
import { nextStayStatuses, stayCancelProblem, stayWarnings, type IdProofKind, type StayStatus } from '../rules/stays';
import { dayText, failText, loadServices, today, StayPill, type DeskProps, type RoomsBusiness, type ServiceItem } from './parts';
import {
  ID_PROOF_WORDS, STATUS_ACTIONS, bedsText, bookingMessage, capacityOf, mealWord, nightsText, rupeesToPaise, sourceWord, type MealPlan, type StaySource,
} from './roomRules';

export interface ExtraLine { serviceItemId: string; quantity: string; description?: string | null; unitPricePaise?: number | null }
export interface RoomStay {
  id: string; number: string; status: StayStatus; contactId: string; customerName?: string | null; customerPhone?: string | null;
  roomId: string; room?: { number: string; roomType?: string | null; tariffPaise?: number | null; maxGuests?: number | null; beds?: number | null; serviceItemId?: string | null } | null;
  guests: number; beds?: number | null; mealPlan?: MealPlan | null; checkInOn: string; checkOutOn: string; checkedInAt?: string | null; checkedOutAt?: string | null;
  nights?: { count: number; rates: { day: string; paise: number }[] } | null; source?: StaySource | null; sourceName?: string | null; sourceRef?: string | null;
  groupId?: string | null; group?: { name?: string | null } | null; billToContactId?: string | null; billToName?: string | null;
  idProofType?: IdProofKind | null; idProofLast4?: string | null; notes?: string | null; cancelReason?: string | null; extraLines?: ExtraLine[] | null;
  advances?: { id: string; receivedAt: string; source: string; amountPaise: number; unappliedAmountPaise: number }[] | null; advancePaise?: number | null;
  vouchers?: { id: string; number: string; receivedOn: string; gstRateBps: number; cgstPaise: number; sgstPaise: number; igstPaise: number }[] | null;
  refundVouchers?: { id: string; number: string; refundedOn: string; amountPaise: number }[] | null;
  restaurantOrders?: { id: string; openedAt?: string | null; menuValuePaise: number; items: { quantity: string; name: string }[]; pricedWithGst?: boolean }[] | null;
  invoiceId?: string | null; invoice?: { id: string; invoiceNumber?: string | null; status: string; totalPaise: number; balanceDuePaise: number } | null;
}

const PAY_MODES = [['CASH', 'Cash'], ['UPI', 'UPI'], ['CARD', 'Card'], ['BANK', 'Bank transfer'], ['CHEQUE', 'Cheque']] as const;
const BILL_STATUS: Readonly<Record<string, string>> = {
  DRAFT: markText('Draft'), ISSUED: markText('Issued'), PAID: markText('Paid'), PARTIALLY_PAID: markText('Partly paid'), CANCELLED: markText('Cancelled'),
};
const modeWord = (m: string) => translate(PAY_MODES.find(([k]) => k === m)?.[1] ?? m);
const LINE = { display: 'flex', justifyContent: 'space-between', gap: 8, alignItems: 'baseline' } as const;
const dash = (v: ReactNode) => (v === null || v === undefined || v === '' ? '—' : v);

type Asking = null | { kind: 'checkin'; lines: string[]; early: boolean; warnings: boolean } | { kind: 'cancel' } | { kind: 'noshow' } | { kind: 'bill' } | { kind: 'advance' };

export function StayDetail({ go, onSignedOut, id, business }: DeskProps & { id: string; business?: RoomsBusiness | null }) {
  const load = useLoad(() => tradeCalls.getRoomStay<RoomStay>(id), [id], onSignedOut);
  return <Loaded load={load}>{(s) => <StayBody stay={s} go={go} reload={load.reload} business={business} />}</Loaded>;
}

function StayBody({ stay: s, go, reload, business }: { stay: RoomStay; go: DeskProps['go']; reload: () => void; business?: RoomsBusiness | null }) {
  const [asking, setAsking] = useState<Asking>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [reason, setReason] = useState('');
  const now = today();
  const hasBill = !!s.invoice;
  const open = (s.status === 'BOOKED' || s.status === 'CHECKED_IN') && !hasBill;
  const run = async (action: () => Promise<unknown>, after?: (r: unknown) => void) => {
    if (busy) return;
    setBusy(true);
    setError(null);
    try { const r = await action(); setAsking(null); if (after) after(r); else reload(); } catch (e) { setError(failText(e)); } finally { setBusy(false); }
  };
  const move = (status: StayStatus, extra: Record<string, unknown> = {}) => run(() => tradeCalls.setRoomStayStatus(s.id, { status, ...extra }));
  const roomNo = s.room?.number ?? '—';
  const capacity = capacityOf(s.room);
  const checkIn = () => {
    const lines: string[] = [];
    if (!s.idProofType) lines.push(translate('No ID proof has been taken for this guest. Take it first - or check in anyway?'));
    if (s.guests > capacity) lines.push(translateWith('Room {0} takes {1} guests; {2} are booked.', roomNo, capacity, s.guests));
    const early = now < s.checkInOn;
    const earlyLine = translateWith('The booking starts on {0}. Checking in today bills {1} extra for the nights before it.', dayText(s.checkInOn), nightsText(daysBetween(now, s.checkInOn) ?? 1));
    if (lines.length) setAsking({ kind: 'checkin', lines: early ? [...lines, earlyLine] : lines, early, warnings: true });
    else if (early) setAsking({ kind: 'checkin', lines: [translateWith('The booking starts on {0}. Checking in today bills {1} extra for the nights before it. Check in anyway?', dayText(s.checkInOn), nightsText(daysBetween(now, s.checkInOn) ?? 1))], early, warnings: false });
    else void move('CHECKED_IN');
  };
  const press = (to: StayStatus) => {
    setError(null);
    if (to === 'CHECKED_IN') checkIn();
    else if (to === 'CHECKED_OUT') void move('CHECKED_OUT');
    else if (to === 'CANCELLED') { setReason(''); setAsking({ kind: 'cancel' }); } else setAsking({ kind: 'noshow' });
  };
  const notArrived = stayWarnings({ checkInOn: s.checkInOn, today: now, status: s.status }).some((w) => w.code === 'NOT_ARRIVED');
  const nights = s.nights?.count ?? 0;
  const shop = business?.tradeName?.trim() || business?.legalName?.trim() || '';
  const message = withPoweredBy(bookingMessage({ guest: s.customerName, shop, room: s.room?.number, inDay: s.checkInOn, outDay: s.checkOutOn,
    nights, number: s.number, advancePaise: s.advancePaise ?? 0, dateText: dayText }), ' ');
  const phone = whatsAppNumber(s.customerPhone ?? '');
  const rates = s.nights?.rates ?? [];
  const distinct = new Set(rates.map((r) => r.paise)).size > 1;
  return (
    <div className="rooms-stay" style={{ maxWidth: 980 }}>
      <div className="between" style={{ gap: 12, flexWrap: 'wrap', marginBottom: 12 }}>
        <div style={{ minWidth: 0 }}>
          <h1 style={{ fontSize: 22, margin: 0 }}>{translateWith('Stay {0}', s.number)} <StayPill status={s.status} /></h1>
          <div className="muted" style={{ marginTop: 4 }}>{s.customerName || translate('Guest')} · {translateWith('Room {0}', roomNo)}</div>
        </div>
        <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
          <button type="button" className="btn" onClick={() => go({ name: 'rooms' })}>{translate('← Room board')}</button>
          <button type="button" className="btn" disabled={!open} onClick={() => go({ name: 'rooms', id: s.id, mode: 'edit' })}>{translate('Edit')}</button>
          {nextStayStatuses(s.status, hasBill).map((to) => (
            <button key={to} type="button" className={`btn${to === 'CHECKED_IN' || to === 'CHECKED_OUT' ? ' primary' : ''}`} disabled={busy} onClick={() => press(to)}>
              {translate(STATUS_ACTIONS[to] ?? to)}
            </button>
          ))}
        </div>
      </div>
      <OnlineDocsNotice noun={translate('Room stays')} />
      {notArrived && <div className="notice">{translateWith('This booking was for {0} and the guest has not been checked in. Check the guest in, or cancel the booking.', dayText(s.checkInOn))}</div>}
      {asking?.kind === 'checkin' && (
        <div className="notice" role="alertdialog">
          {asking.lines.map((l) => <div key={l}>{l}</div>)}
          <div className="row" style={{ gap: 8, marginTop: 8 }}>
            <button type="button" className="btn primary" disabled={busy}
              onClick={() => void move('CHECKED_IN', { ...(asking.warnings ? { confirmWarnings: true } : {}), ...(asking.early ? { confirmEarly: true } : {}) })}>
              {translate(asking.warnings ? 'Yes, check in anyway' : 'Yes, check in now')}
            </button>
            <button type="button" className="btn" onClick={() => setAsking(null)}>{translate('Not now')}</button>
          </div>
        </div>
      )}
      {asking?.kind === 'cancel' && (
        <Card title={translate('Why is the booking cancelled?')}>
          <textarea rows={2} maxLength={300} value={reason} onChange={(e) => setReason(e.target.value)} style={{ width: '100%' }} aria-label={translate('Why is the booking cancelled?')} />
          <div className="row" style={{ gap: 8, marginTop: 8 }}>
            <button type="button" className="btn danger" disabled={busy || stayCancelProblem(s.status, 'CANCELLED', { hasBill, reason }) !== null}
              onClick={() => void move('CANCELLED', { reason: reason.trim() })}>{translate('Yes, cancel the booking')}</button>
            <button type="button" className="btn" onClick={() => setAsking(null)}>{translate('Not now')}</button>
          </div>
        </Card>
      )}
      {asking?.kind === 'noshow' && (
        <div className="notice" role="alertdialog">
          {translate('The guest did not come. The room becomes free again. Mark this booking as no-show?')}{' '}
          <button type="button" className="btn primary" disabled={busy} onClick={() => void move('NO_SHOW')}>{translate('Yes, mark no-show')}</button>{' '}
          <button type="button" className="btn" onClick={() => setAsking(null)}>{translate('Not now')}</button>
        </div>
      )}
      {error && <div className="error" role="alert">{error}</div>}
      <div style={{ display: 'grid', gap: 16, gridTemplateColumns: 'repeat(auto-fit, minmax(320px, 1fr))', alignItems: 'start' }}>
        <Card title={translate('The stay')}>
          <dl className="rooms-facts" style={{ display: 'grid', gridTemplateColumns: 'max-content 1fr', gap: '4px 12px', margin: 0, fontSize: 13 }}>
            {([
              [translate('Guest'), s.customerName],
              [translate('Room'), [s.room?.number, s.room?.roomType].filter(Boolean).join(' · ')],
              [translate('Booking from'), [sourceWord(s.source), s.sourceName, s.sourceRef].filter(Boolean).join(' · ')],
              [translate('Billed to'), s.billToName || s.customerName],
              [translate('Group'), s.group?.name],
              [translate('Tariff a night'), typeof s.room?.tariffPaise === 'number' ? formatMoney(s.room.tariffPaise) : null],
              [translate('Guests'), String(s.guests)],
              ...((s.room?.beds ?? 1) > 1 ? [[translate('Beds'), bedsText(s.beds ?? 1)] as const] : []),
              [translate('Meal plan'), mealWord(s.mealPlan)],
              [translate('Check-in'), dayText(s.checkInOn)],
              [translate('Check-out'), dayText(s.checkOutOn)],
              [translate('Checked in at'), s.checkedInAt ? dateTimeText(s.checkedInAt) : null],
              [translate('Checked out at'), s.checkedOutAt ? dateTimeText(s.checkedOutAt) : null],
              [s.status === 'CHECKED_OUT' ? translate('Nights billed') : translate('Nights so far (booked)'), String(nights)],
              [translate('ID proof'), s.idProofType ? `${translate(ID_PROOF_WORDS[s.idProofType] ?? s.idProofType)} •••• ${s.idProofLast4 ?? ''}` : null],
              [translate('Why cancelled'), s.cancelReason],
              [translate('Notes'), s.notes],
            ] as const).map(([k, v]) => <FactRow key={k} k={k} v={dash(v)} />)}
          </dl>
          {distinct && (
            <div style={{ marginTop: 10 }} data-testid="night-prices">
              <div className="muted" style={{ fontSize: 12.5 }}>{translate('Price by night (before GST):')}</div>
              {rates.map((r) => <div key={r.day} style={{ ...LINE, fontSize: 12.5 }}><span>{dayText(r.day)}</span><span>{formatMoney(r.paise)}</span></div>)}
            </div>
          )}
        </Card>
        <div>
          <BillCard stay={s} go={go} busy={busy} asking={asking?.kind === 'bill'} onAsk={(on) => setAsking(on ? { kind: 'bill' } : null)}
            onMake={() => void run(() => tradeCalls.convertRoomStayToInvoice<{ invoiceId: string }>(s.id), (r) => go({ name: 'invoice', id: String((r as { invoiceId: string }).invoiceId) }))} />
          <AdvanceCard stay={s} busy={busy} run={run} asking={asking?.kind === 'advance'} onAsk={(on) => setAsking(on ? { kind: 'advance' } : null)} />
        </div>
      </div>
      <StayExtras stay={s} open={open} go={go} reload={reload} />
      {(s.restaurantOrders?.length ?? 0) > 0 && (
        <Card title={translate('Restaurant orders on this room')}>
          {s.restaurantOrders!.map((o) => (
            <div key={o.id} style={{ ...LINE, gap: 10, padding: '6px 0', borderBottom: '1px solid var(--divider)', flexWrap: 'wrap' }}>
              <div style={{ minWidth: 0 }}>
                <div className="muted" style={{ fontSize: 12 }}>{o.openedAt ? dateTimeText(o.openedAt) : '—'}</div>
                <div style={{ fontSize: 13 }}>{o.items.map((i) => `${i.quantity} × ${i.name}`).join(', ')}</div>
              </div>
              <div className="row" style={{ gap: 8, alignItems: 'center' }}>
                <strong>{formatMoney(o.menuValuePaise)}</strong>
                {s.status === 'CHECKED_IN' && !hasBill && (
                  <button type="button" className="btn link" disabled={busy} onClick={() => void run(() => tradeCalls.undoRestaurantOrderRoomCharge(o.id))}>{translate('Take this order off the room')}</button>
                )}
              </div>
            </div>
          ))}
          <div className="muted" style={{ fontSize: 12, marginTop: 8 }}>
            {s.restaurantOrders!.some((o) => o.pricedWithGst)
              ? translate('Menu value before GST (the GST held in the dish prices is taken out). These dishes go on the checkout bill as their own lines.')
              : translate('Menu value before GST. These dishes go on the checkout bill as their own lines.')}
          </div>
        </Card>
      )}
      <Card title={translate('Tell the guest')}>
        <div className="muted" style={{ fontSize: 12.5, marginBottom: 8 }}>{translate('WhatsApp opens with the message written — you press Send.')}</div>
        <button type="button" className="btn" disabled={!phone} title={phone ? undefined : translate('This guest has no phone number — add one on the customer to send on WhatsApp.')}
          onClick={() => window.open(whatsAppLink(s.customerPhone ?? '', message), '_blank', 'noopener')}>{translate('WhatsApp: booking confirmed')}</button>
        {!phone && <div className="muted" style={{ fontSize: 12, marginTop: 6 }}>{translate('This guest has no phone number — add one on the customer to send on WhatsApp.')}</div>}
      </Card>
    </div>
  );
}

function FactRow({ k, v }: { k: string; v: ReactNode }) {
  return <><dt className="muted">{k}</dt><dd style={{ margin: 0, overflowWrap: 'anywhere' }}>{v}</dd></>;
}

function BillCard({ stay: s, go, busy, asking, onAsk, onMake }: {
  stay: RoomStay; go: DeskProps['go']; busy: boolean; asking: boolean; onAsk: (on: boolean) => void; onMake: () => void;
}) {
  const inv = s.invoice;
  return (
    <Card title={translate('Checkout bill')}>
      {inv ? (
        <div data-testid="stay-bill">
          <div className="row" style={{ gap: 8, alignItems: 'center' }}><strong>{inv.invoiceNumber || translate('Draft bill')}</strong><span className="pill">{BILL_STATUS[inv.status] ? translate(BILL_STATUS[inv.status]) : inv.status}</span></div>
          <div style={{ margin: '6px 0', fontSize: 13.5 }}>{translateWith('Total {0} · still to pay {1}', formatMoney(inv.totalPaise), formatMoney(inv.balanceDuePaise))}</div>
          <button type="button" className="btn primary" onClick={() => go({ name: 'invoice', id: inv.id })}>{translate(inv.status === 'DRAFT' ? 'Open the bill to issue it' : 'Open the bill')}</button>
        </div>
      ) : (
        <div>
          {s.status === 'BOOKED' && <div className="muted">{translate('Check the guest in, and out, first')}</div>}
          {s.status === 'CHECKED_IN' && <div className="muted">{translate('Check the guest out first - the bill counts the nights up to the real check-out.')}</div>}
          {asking ? (
            <div className="notice" role="alertdialog">
              {translateWith('This makes a draft bill: {0} at the room\'s tariff, one line a night, plus the extras above and any dishes charged to the room. Check it, then issue it yourself.', nightsText(s.nights?.count ?? 0))}
              <div className="row" style={{ gap: 8, marginTop: 8 }}>
                <button type="button" className="btn primary" disabled={busy} onClick={onMake}>{translate('Yes, make the draft bill')}</button>
                <button type="button" className="btn" onClick={() => onAsk(false)}>{translate('Not now')}</button>
              </div>
            </div>
          ) : (
            <button type="button" className="btn primary" style={{ marginTop: 8 }} disabled={s.status !== 'CHECKED_OUT' || busy} onClick={() => onAsk(true)}>{translate('Make the checkout bill')}</button>
          )}
        </div>
      )}
    </Card>
  );
}

function AdvanceCard({ stay: s, busy, run, asking, onAsk }: {
  stay: RoomStay; busy: boolean; run: (a: () => Promise<unknown>) => Promise<void>; asking: boolean; onAsk: (on: boolean) => void;
}) {
  const [amount, setAmount] = useState('');
  const [mode, setMode] = useState('CASH');
  const [fileError, setFileError] = useState<string | null>(null);
  const paise = rupeesToPaise(amount.replace(/,/g, ''));
  const advances = s.advances ?? [];
  const unapplied = advances.some((a) => a.unappliedAmountPaise > 0);
  const canApply = !!s.invoice && s.invoice.status !== 'DRAFT' && s.invoice.status !== 'CANCELLED' && unapplied;
  const vouchers = s.vouchers ?? [];
  const refunds = s.refundVouchers ?? [];
  const pdf = async (load: () => Promise<Blob>, number: string) => {
    setFileError(null);
    try { await saveFile(await load(), voucherFileName(number)); } catch (e) { setFileError(failText(e)); }
  };
  return (
    <Card title={translate('Advance')}>
      {advances.map((a) => (
        <div key={a.id} style={{ ...LINE, fontSize: 13 }}><span>{dateTimeText(a.receivedAt)} · {modeWord(a.source)}</span><span>{formatMoney(a.amountPaise)}</span></div>
      ))}
      <div style={{ ...LINE, fontSize: 13.5, fontWeight: 600, margin: '6px 0' }}><span>{translate('Advance taken')}</span><span>{formatMoney(s.advancePaise ?? 0)}</span></div>
      {vouchers.map((v) => (
        <div key={v.id} className="row" style={{ gap: 8, fontSize: 12.5, flexWrap: 'wrap' }}>
          <span>{translate('Receipt voucher')} {v.number} · {dayText(v.receivedOn)} · {advanceGstText({ ...v, kind: 'SERVICES' } as Parameters<typeof advanceGstText>[0])}</span>
          <button type="button" className="btn link" onClick={() => void pdf(() => tradeCalls.downloadRoomStaysAdvanceVoucherPdf(v.id), v.number)}>{translate('Voucher PDF')}</button>
        </div>
      ))}
      {refunds.map((v) => (
        <div key={v.id} className="row" style={{ gap: 8, fontSize: 12.5, flexWrap: 'wrap' }}>
          <span>{translate('Refund voucher')} {v.number} · {dayText(v.refundedOn)} · {formatMoney(v.amountPaise)}</span>
          <button type="button" className="btn link" onClick={() => void pdf(() => tradeCalls.downloadRoomStaysAdvanceRefundVoucherPdf(v.id), v.number)}>{translate('Voucher PDF')}</button>
        </div>
      ))}
      {vouchers.length + refunds.length > 0 && (s.status === 'CANCELLED' || s.status === 'NO_SHOW') && unapplied && (
        <div className="notice">{translate('This booking did not go ahead. Pay the advance back with a refund on the payment: the refund voucher takes the GST off in the month of the refund.')}</div>
      )}
      {fileError && <div className="error">{fileError}</div>}
      {canApply && <button type="button" className="btn primary" disabled={busy} onClick={() => void run(() => tradeCalls.applyRoomStayAdvance(s.id))}>{translate('Put the advance against the bill')}</button>}
      {(s.status === 'BOOKED' || s.status === 'CHECKED_IN') && !s.invoice && (asking ? (
        <div style={{ marginTop: 8 }}>
          <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
            <label className="field"><span className="label">{translate('Amount (₹)')}</span><input inputMode="decimal" value={amount} onChange={(e) => setAmount(e.target.value)} /></label>
            <label className="field"><span className="label">{translate('Mode')}</span>
              <select value={mode} onChange={(e) => setMode(e.target.value)}>{PAY_MODES.map(([k, w]) => <option key={k} value={k}>{translate(w)}</option>)}</select></label>
          </div>
          <div className="muted" style={{ fontSize: 12, margin: '6px 0' }}>{translate('GST is due on an advance for a room when you receive it. The receipt voucher shows the GST inside; it is set against the final bill.')}</div>
          <div className="row" style={{ gap: 8 }}>
            <button type="button" className="btn primary" disabled={busy || !paise} onClick={() => void run(() => tradeCalls.addRoomStayAdvance(s.id, { amountPaise: paise, source: mode }))}>{translate('Save advance')}</button>
            <button type="button" className="btn" onClick={() => onAsk(false)}>{translate('Not now')}</button>
          </div>
        </div>
      ) : <button type="button" className="btn" style={{ marginTop: 6 }} onClick={() => { setAmount(''); onAsk(true); }}>{translate('Take advance')}</button>)}
    </Card>
  );
}

function StayExtras({ stay: s, open, go, reload }: { stay: RoomStay; open: boolean; go: DeskProps['go']; reload: () => void }) {
  const [adding, setAdding] = useState<ServiceItem[] | null>(null);
  const [pick, setPick] = useState('');
  const [qty, setQty] = useState('1');
  const [price, setPrice] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const lines = s.extraLines ?? [];
  const body = (extraLines: ExtraLine[]) => ({
    contactId: s.contactId, roomId: s.roomId, guests: s.guests, checkInOn: s.checkInOn, checkOutOn: s.checkOutOn, beds: s.beds ?? 1,
    mealPlan: s.mealPlan ?? null, ...(s.idProofType && s.idProofLast4 ? { idProofType: s.idProofType, idProofLast4: s.idProofLast4 } : {}),
    ...(s.notes ? { notes: s.notes } : {}), ...(s.billToContactId ? { billToContactId: s.billToContactId } : {}), source: s.source ?? 'WALK_IN',
    ...(s.sourceName ? { sourceName: s.sourceName, sourceRef: s.sourceRef ?? '' } : {}), extraLines, confirmWarnings: true,
  });
  const save = async (extraLines: ExtraLine[]) => {
    setBusy(true);
    setError(null);
    try { await tradeCalls.updateRoomStay(s.id, body(extraLines)); setAdding(null); reload(); }
    catch (e) { setError(e instanceof Error && e.message ? e.message : translate('Could not save the extra')); } finally { setBusy(false); }
  };
  const startAdding = async () => {
    setError(null);
    try { setAdding((await loadServices()).filter((x) => x.id !== s.room?.serviceItemId)); setPick(''); setQty('1'); setPrice(''); } catch (e) { setError(failText(e)); }
  };
  const qtyOk = /^\d{1,4}(\.\d{1,3})?$/.test(qty.trim()) && Number(qty) > 0;
  const priceP = price.trim() === '' ? null : rupeesToPaise(price);
  const priceOk = price.trim() === '' || (priceP !== null && priceP > 0);
  const chosen = adding?.find((x) => x.id === pick);
  return (
    <Card title={translate('Extras')} right={open && !adding ? <button type="button" className="btn" onClick={() => void startAdding()}>{translate('Add extra')}</button> : undefined}>
      {lines.length === 0 && <div className="muted">{translate('No extras yet. Laundry, an extra bed or a late check-out go here and on the checkout bill.')}</div>}
      {lines.map((l, i) => (
        <div key={i} style={{ ...LINE, fontSize: 13, padding: '4px 0' }}>
          <span>{l.description || translate('Extra')} × {l.quantity}{typeof l.unitPricePaise === 'number' ? ` · ${formatMoney(l.unitPricePaise)}` : ''}</span>
          {open && <button type="button" className="btn link" disabled={busy} onClick={() => void save(lines.filter((_, j) => j !== i))}>{translate('Remove')}</button>}
        </div>
      ))}
      {adding && (adding.length === 0 ? (
        <div className="notice">{translate('Add a service for each extra first (e.g. Laundry, Extra bed).')}{' '}
          <button type="button" className="btn link" onClick={() => go({ name: 'serviceItems' })}>{translate('Open Services')}</button></div>
      ) : (
        <div className="row" style={{ gap: 8, flexWrap: 'wrap', alignItems: 'flex-end', marginTop: 8 }}>
          <label className="field"><span className="label">{translate('Add extra')}</span>
            <select value={pick} onChange={(e) => setPick(e.target.value)}>
              <option value="">{translate('Pick a service')}</option>
              {adding.map((x) => <option key={x.id} value={x.id}>{x.name}{typeof x.sellingPricePaise === 'number' ? ` · ${formatMoney(x.sellingPricePaise)}` : ''}</option>)}
            </select></label>
          <label className="field"><span className="label">{translate('Quantity')}</span><input value={qty} onChange={(e) => setQty(e.target.value)} style={{ width: 80 }} /></label>
          <label className="field"><span className="label">{translate('Price each, if different (in rupees)')}</span><input value={price} inputMode="decimal" onChange={(e) => setPrice(e.target.value)} /></label>
          <button type="button" className="btn primary" disabled={busy || !chosen || !qtyOk || !priceOk}
            onClick={() => void save([...lines, { serviceItemId: pick, quantity: qty.trim(), description: chosen?.name ?? null, ...(priceP ? { unitPricePaise: priceP } : {}) }])}>{translate('Add')}</button>
          <button type="button" className="btn" onClick={() => setAdding(null)}>{translate('Cancel')}</button>
        </div>
      ))}
      {error && <div className="error" role="alert">{error}</div>}
    </Card>
  );
}
