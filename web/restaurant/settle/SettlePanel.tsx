// The settle panel: one bill or a split, the customer, charges, tip and payment, then the bill is
// made and the table freed, in the cloud when it answers, else as one ordinary bill here.
import { Fragment, useMemo, useRef, useState } from 'react';
import { getLang, markText, translate, translateWith } from '../../i18n/translate';
import { currentBusinessId } from '../../cloud/session';
import type { LocalRow } from '../../cloud/localdb';
import { formatMoney } from '../../shell/format';
import { useLocalRows } from '../../shell/state/hooks';
import { Modal } from '../../shell/kit/Modal';
import type { DeskBusiness } from '../../shell/frame/route';
import { billingPrefs } from '../../billing/settings';
import { defaultTerms } from '../../billing/invoice/details/billDetails';
import { PartyFixAlert } from '../../billing/editor/PartyFixAlert';
import { PartyQuickEdit } from '../../parties/PartyQuickEdit';
import { useTrade } from '../../trades/useTrade';
import { parseRupeesOrZero } from '../bill';
import type { RestaurantOrder } from '../orders';
import { failureText } from '../running/useRun';
import { settleMarkOf, settleOffline, type SettleProduct } from './offline';
import { attemptFor, settleOnline, type SettleAttempt } from './online';
import {
  billCount, billsOf, dishQtyText, EMPTY_FORM, liveDishes, plainBill, seatsOf, seatSplitReady, settleRequestOf,
  type PayMode, type SettleForm, type SettleReply, type SplitKind,
} from './request';
import { changeDue } from './splits';
import { WALK_IN_CUSTOMER } from './walkIn';
import './settle.css';

export interface SettlePanelProps {
  /** The delivery app's name for an app's order; null for the shop's own. */
  app: string | null;
  order: RestaurantOrder;
  business: DeskBusiness | null | undefined;
  online: boolean;
  contacts: readonly LocalRow[];
  products: readonly SettleProduct[];
  /** The pre-bill's total; null when the table cannot be priced here. */
  totalPaise: number | null;
  onClose: () => void;
  onSettled: (ids: string[], offline: boolean) => void;
}

const SPLITS: ReadonlyArray<{ kind: SplitKind; label: string }> = [
  { kind: 'NONE', label: markText('One bill') },
  { kind: 'EQUAL', label: markText('Split equally') },
  { kind: 'ITEMS', label: markText('By dishes') },
  { kind: 'AMOUNT', label: markText('By amount') },
  { kind: 'SEAT', label: markText('By seat') },
];

const PAY_CHOICES: ReadonlyArray<{ mode: PayMode | null; label: string }> = [
  { mode: null, label: markText('Take the payment later, on the bill') },
  { mode: 'CASH', label: markText('Paid in cash') },
  { mode: 'UPI', label: markText('Paid by UPI') },
  { mode: 'CARD', label: markText('Paid by card') },
  { mode: 'OTHER', label: markText('Paid another way') },
];

const isCustomer = (c: LocalRow) => !c.deletedAt && c.type !== 'VENDOR' && typeof c.serverId === 'string' && c.serverId !== '';

export function SettlePanel({ app, order, business, online, contacts, products, totalPaise, onClose, onSettled }: SettlePanelProps) {
  const trade = useTrade();
  const [form, setForm] = useState<SettleForm>(EMPTY_FORM);
  const [chosen, setChosen] = useState<LocalRow | null>(null);
  const [adding, setAdding] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [done, setDone] = useState<SettleReply | null>(null);
  const going = useRef(false);
  const attempt = useRef<SettleAttempt | null>(null);

  const appOrder = app !== null;
  // A settle this computer began and did not finish is finished here, whatever the connection.
  const halfDone = settleMarkOf(order) !== null;
  const set = (fields: Partial<SettleForm>) => setForm((f) => ({ ...f, ...fields }));
  const customers = useMemo(() => contacts.filter(isCustomer), [contacts]);
  const terms = defaultTerms('invoice', {
    shop: currentBusinessId(), terms: trade.profile.terms, lang: getLang(), priceIncludesTaxDefault: billingPrefs().priceIncludesTaxDefault,
  });
  const split = appOrder ? 'NONE' : form.split;
  const count = billCount(form.count);
  const dishes = liveDishes(order);
  const offlineStop = !online && !halfDone && (appOrder || split !== 'NONE');
  const handed = form.pay === 'CASH' ? parseRupeesOrZero(form.cash) : null;
  const showChange = !appOrder && online && plainBill(form, order) && totalPaise !== null && handed !== null && handed > 0;

  function pickCustomer(id: string) {
    setChosen(customers.find((c) => c.id === id) ?? null);
  }

  async function submit() {
    if (going.current) return;
    going.current = true;
    setBusy(true);
    setError(null);
    try {
      if (!online || halfDone) {
        const ids = await settleOffline({ order, business, products, contactLocalId: chosen?.id ?? null, terms });
        onSettled(ids, true);
        return;
      }
      const body = settleRequestOf({ ...form, contactId: chosen ? String(chosen.serverId) : null }, order, { appOrder, terms });
      attempt.current = attemptFor(body, attempt.current);
      const reply = await settleOnline(order, body, attempt.current.key);
      if (reply.changePaise > 0 || reply.paymentError) setDone(reply);
      else onSettled(reply.invoices.map((i) => i.id), false);
    } catch (e) {
      setError(failureText(e));
    } finally {
      going.current = false;
      setBusy(false);
    }
  }

  if (done) {
    return (
      <Modal title={translate('Settle the bill')} onClose={() => onSettled(done.invoices.map((i) => i.id), false)}>
        <p className="notice" role="status">{translate('The bill is made and the table is free')}</p>
        {done.changePaise > 0 && <p><strong>{translateWith('Change to give back: {0}', formatMoney(done.changePaise))}</strong></p>}
        {done.paymentError && <div className="error" role="alert">{translateWith('The payment was not taken: {0}. Take it on the bill.', done.paymentError)}</div>}
        <div className="row ro-panel-buttons">
          <button type="button" className="btn primary" onClick={() => onSettled(done.invoices.map((i) => i.id), false)}>{translate('Open the bill')}</button>
        </div>
      </Modal>
    );
  }

  const chip = (on: boolean) => `ro-chip${on ? ' on' : ''}`;
  return (
    <Modal title={translate('Settle the bill')} onClose={onClose} wide>
      <div className="st-panel">
      {appOrder && (
        <p className="notice">
          {online || halfDone
            ? translateWith('One bill to {0}. The app pays the GST under section 9(5): the bill states it, leaves it out of the total, and it goes in GSTR-1 table 14.', app)
            : translate("A delivery app's order is billed online. Connect to settle it.")}
        </p>
      )}
      {!appOrder && !online && (
        <p className="notice">{translate('You are offline. This makes one ordinary bill on this computer, numbered by its offline bill numbers; splitting a bill, a tip, a coupon and taking the payment here need the internet - take the payment on the bill.')}</p>
      )}
      {!appOrder && (
        <>
          <div className="ro-chips">
            {SPLITS.filter((s) => s.kind !== 'SEAT' || order.orderType === 'DINE_IN').map((s) => (
              <button key={s.kind} type="button" className={chip(split === s.kind)} aria-pressed={split === s.kind}
                disabled={s.kind !== 'NONE' && !online} onClick={() => set({ split: s.kind })}>{translate(s.label)}</button>
            ))}
          </div>
          {(split === 'EQUAL' || split === 'ITEMS' || split === 'AMOUNT') && (
            <div className="field st-count">
              <label htmlFor="st-count">{translate('How many bills')}</label>
              <input id="st-count" className="input" inputMode="numeric" value={form.count} onChange={(e) => set({ count: e.target.value })} />
            </div>
          )}
          {split === 'ITEMS' && (
            <>
              <p className="muted">{translate('Type how much of each dish goes on each bill. A line can be cut: 6 thalis as 3 + 3.')}</p>
              {/* One row per dish, one column per bill: the dish is named once, each field still says which it is. */}
              <div className="st-dish-wrap">
                <div className="st-dish-grid" style={{ gridTemplateColumns: `minmax(9em, 2fr) repeat(${count}, minmax(4.5em, 1fr))` }}>
                  <span />
                  {Array.from({ length: count }, (_, b) => <span key={b} className="st-dish-head">{translateWith('Bill {0}', b + 1)}</span>)}
                  {dishes.map((d) => (
                    <Fragment key={d.id}>
                      <span className="st-dish-name">{`${d.quantity} × ${d.name}`}</span>
                      {Array.from({ length: count }, (_, b) => (
                        <input key={b} id={`st-dish-${d.id}-${b}`} className="input" inputMode="decimal" value={dishQtyText(form, d, b)}
                          aria-label={translateWith('{0} on bill {1}', d.name, b + 1)}
                          onChange={(e) => {
                            const row = Array.from({ length: count }, (_, i) => dishQtyText(form, d, i));
                            row[b] = e.target.value;
                            set({ dishQty: { ...form.dishQty, [d.id]: row } });
                          }} />
                      ))}
                    </Fragment>
                  ))}
                </div>
              </div>
            </>
          )}
          {split === 'AMOUNT' && (
            <>
              <p className="muted">
                {translate('Type what each guest will pay. Every dish is shared in that ratio; GST and round-off are worked on each bill, so a bill lands near its amount.')}
                {totalPaise !== null && ` ${translateWith('The table is about {0}.', formatMoney(totalPaise))}`}
              </p>
              <div className="grid-2">
                {Array.from({ length: count }, (_, i) => (
                  <div key={i} className="field">
                    <label htmlFor={`st-amount-${i}`}>{translateWith('Bill {0} amount in rupees', i + 1)}</label>
                    <input id={`st-amount-${i}`} className="input" inputMode="decimal" placeholder={translateWith('Bill {0} in rupees', i + 1)}
                      value={form.amounts[i] ?? ''}
                      onChange={(e) => { const a = [...form.amounts]; a[i] = e.target.value; set({ amounts: a }); }} />
                  </div>
                ))}
              </div>
            </>
          )}
          {split === 'SEAT' && (
            <p className="muted">
              {seatSplitReady(order)
                ? translateWith('{0} bills, one for each seat.', seatsOf(order).length)
                : translate('Give every dish a seat on the order first (at least two seats).')}
            </p>
          )}
          <div className="field">
            <label htmlFor="st-customer">{translate('Customer')}</label>
            <div className="row">
              <select id="st-customer" className="input" value={chosen?.id ?? ''} onChange={(e) => pickCustomer(e.target.value)}>
                <option value="">{order.customerName || translate(WALK_IN_CUSTOMER)}</option>
                {chosen && !customers.some((c) => c.id === chosen.id) && <option value={chosen.id}>{String(chosen.displayName ?? '')}</option>}
                {customers.map((c) => <option key={c.id} value={c.id}>{String(c.displayName ?? '')}</option>)}
              </select>
              <button type="button" className="btn" onClick={() => setAdding(true)}>{translate('+ New customer')}</button>
            </div>
          </div>
          {online && (
            <>
              <div className="grid-2">
                {split === 'NONE' && order.orderType === 'DELIVERY' && (
                  <Rupees id="st-delivery" label={markText('Delivery charge in rupees (before GST)')} value={form.delivery} onChange={(v) => set({ delivery: v })} />
                )}
                {split === 'NONE' && order.orderType !== 'DINE_IN' && (
                  <Rupees id="st-packing" label={markText('Packing charge in rupees (before GST)')} value={form.packing} onChange={(v) => set({ packing: v })} />
                )}
                {split === 'NONE' && (
                  <>
                    <div className="field">
                      <label htmlFor="st-coupon">{translate('Coupon code')}</label>
                      <input id="st-coupon" className="input" value={form.coupon} onChange={(e) => set({ coupon: e.target.value })} />
                    </div>
                    <div className="field">
                      <label htmlFor="st-points">{translate('Loyalty points to use')}</label>
                      <input id="st-points" className="input" inputMode="numeric" value={form.points} onChange={(e) => set({ points: e.target.value })} />
                    </div>
                  </>
                )}
                <Rupees id="st-tip" label={markText('Tip in rupees (kept for the staff, not billed)')} value={form.tip} onChange={(v) => set({ tip: v })} />
              </div>
              <div className="ro-chips" role="group" aria-label={translate('Payment')}>
                {PAY_CHOICES.map((p) => (
                  <button key={p.mode ?? 'later'} type="button" className={chip(form.pay === p.mode)} aria-pressed={form.pay === p.mode}
                    onClick={() => set({ pay: p.mode })}>{translate(p.label)}</button>
                ))}
              </div>
              {split === 'NONE' && form.pay === 'CASH' && (
                <Rupees id="st-cash" label={markText('Cash handed over in rupees')} value={form.cash} onChange={(v) => set({ cash: v })} />
              )}
              {showChange && (
                <p role="status">
                  {handed! >= totalPaise!
                    ? translateWith('Change to give back: {0}', formatMoney(changeDue(handed!, totalPaise!)))
                    : translateWith('Less than the bill ({0})', formatMoney(totalPaise))}
                </p>
              )}
            </>
          )}
        </>
      )}
      <PartyFixAlert error={error} partyId={chosen?.id ?? null} onFixed={(p) => setChosen(p as LocalRow)} />
      <div className="row ro-panel-buttons">
        <button type="button" className="btn primary" disabled={busy || offlineStop} onClick={() => void submit()}>
          {translate('Make the bill and free the table')}
        </button>
        <button type="button" className="btn" onClick={onClose}>{translate('Back')}</button>
      </div>
      <p className="muted st-foot">
        {form.pay && online && !appOrder
          ? translate('The payment is taken here and shown on the bill.')
          : translate('Each bill is a normal tax invoice. Take payment on it as usual — cash, UPI or split.')}
      </p>
      </div>
      {adding && (
        <PartyQuickEdit type="CUSTOMER" business={business ?? null} onClose={() => setAdding(false)}
          onDone={(p) => { setAdding(false); setChosen(p as LocalRow); }} />
      )}
    </Modal>
  );
}

function Rupees({ id, label, value, onChange }: { id: string; label: string; value: string; onChange: (v: string) => void }) {
  return (
    <div className="field">
      <label htmlFor={id}>{translate(label)}</label>
      <input id={id} className="input" inputMode="decimal" value={value} onChange={(e) => onChange(e.target.value)} />
    </div>
  );
}

/** The panel with the shop's customers read from this computer, only while it is open. */
export function SettleOrderPanel(props: Omit<SettlePanelProps, 'contacts'>) {
  const contacts = useLocalRows('contacts');
  return <SettlePanel {...props} contacts={contacts ?? []} />;
}
