// The held bills list: carts held on this computer and bills sent from the phone, latest first.
import { useEffect, useState } from 'react';
import { markText, translate, translateWith } from '../i18n/translate';
import { Modal } from '../shell/kit/Modal';
import { formatMoney, formatTime } from '../shell/format';
import type { Product } from '../items/product';
import { priceCart, type CounterCart, type CounterPriceContext } from './cart';
import { cartFromPhoneBill, readPhoneBills, type HeldBill, type PhoneBill, type PhoneBillState } from './held';
import { readShift, isShiftClosed } from './shift';
import { onPulled } from '../cloud/sync/now';

export type HeldEntry = { from: 'here'; id: string; at: string; bill: HeldBill } | { from: 'phone'; id: string; at: string; bill: PhoneBill };

export function mergeHeld(here: readonly HeldBill[], phone: PhoneBillState): HeldEntry[] {
  const out: HeldEntry[] = here.map((b) => ({ from: 'here', id: b.id, at: b.heldAt, bill: b }));
  if (phone.kind === 'ok') for (const b of phone.bills) out.push({ from: 'phone', id: b.id, at: b.createdAt, bill: b });
  return out.sort((a, b) => (a.at < b.at ? 1 : a.at > b.at ? -1 : 0));
}

export function heldCount(here: readonly HeldBill[], phone: PhoneBillState): number {
  return here.length + (phone.kind === 'ok' ? phone.bills.length : 0);
}

/** Bills from the phone for the open shift, read again whenever the key changes. */
export function usePhoneBills(enabled: boolean, shop: string | null, online: boolean, refreshKey: unknown): [PhoneBillState, (id: string) => void] {
  const [state, setState] = useState<PhoneBillState>({ kind: 'unread' });
  const [pulled, setPulled] = useState(0);
  useEffect(() => onPulled(() => setPulled((n) => n + 1)), []);
  useEffect(() => {
    if (!enabled) return;
    let alive = true;
    const r = readShift(shop);
    void readPhoneBills(r ? { id: r.id, closed: isShiftClosed(r) || r.closeCounted !== null } : null, online)
      .then((s) => { if (alive) setState(s); });
    return () => { alive = false; };
  }, [enabled, shop, online, refreshKey, pulled]);
  const remove = (id: string) => setState((s) => (s.kind === 'ok' ? { kind: 'ok', bills: s.bills.filter((b) => b.id !== id) } : s));
  return [state, remove];
}

const PHONE_NOTES: Record<string, string> = {
  noShift: markText('Open a shift to receive bills sent from the phone.'),
  offline: markText('Bills sent from the phone show when the internet is back.'),
  older: markText('Bills sent from the phone come with the next Quorvel update.'),
  error: markText('Bills sent from the phone could not be read. Try again in a moment.'),
  unread: markText('Reading…'),
};

// India time, as every time the counter shows.
function timeOf(iso: string): string {
  return Number.isNaN(Date.parse(iso)) ? '' : formatTime(iso);
}

export function HeldBillsDialog({ here, phone, error, items, customers, ctxFor, onRecall, onClose }: {
  here: readonly HeldBill[];
  phone: PhoneBillState;
  error: string | null;
  items: readonly Product[];
  customers: readonly { id: string; serverId?: string | null; displayName?: string; name?: string }[];
  /** The price context of a cart with this customer. */
  ctxFor: (customerId: string | null) => CounterPriceContext;
  onRecall: (e: HeldEntry) => void;
  onClose: () => void;
}) {
  const entries = mergeHeld(here, phone);
  const nameOf = (id: string | null) => {
    const c = id ? customers.find((x) => x.id === id) : undefined;
    return c ? String(c.displayName ?? c.name ?? '') : '';
  };
  const total = (cart: CounterCart) => {
    const p = cart.lines.length ? priceCart(cart.lines, ctxFor(cart.customerId), cart.discount) : null;
    return p ? formatMoney(p.bill.totalPaise) : null;
  };
  return (
    <Modal title={translate('Held bills')} onClose={onClose}>
      <div className="pos-dlg pos-held">
        {error && <div className="pos-notice" role="alert">{error}</div>}
        {phone.kind !== 'ok' && <div className="pos-notice" role="status">{translate(PHONE_NOTES[phone.kind])}</div>}
        {entries.length === 0 && (phone.kind === 'ok' || phone.kind === 'noShift' || phone.kind === 'unread') && (
          <div className="pos-empty">{translate('No bills on hold.')}</div>
        )}
        {entries.map((e) => {
          const parts: string[] = [];
          let sum: string | null;
          if (e.from === 'phone') {
            parts.push(e.bill.label ? translateWith('From {0}', e.bill.label) : translate('From the phone'));
            const m = cartFromPhoneBill(e.bill, items, customers);
            parts.push(e.bill.customerName || nameOf(m.cart.customerId) || translate('Walk-in'));
            parts.push(translateWith('{0} items', e.bill.lines.length));
            sum = m.missing.length || !m.cart.lines.length ? null : total(m.cart);
          } else {
            parts.push(e.bill.customer || translate('Walk-in'));
            parts.push(translateWith('{0} items', e.bill.lines));
            sum = total(e.bill.form);
          }
          if (sum) parts.push(sum);
          parts.push(timeOf(e.at));
          return (
            <button key={`${e.from}-${e.id}`} type="button" className="pos-row-item" onClick={() => onRecall(e)}>
              {parts.filter(Boolean).join(' · ')}
            </button>
          );
        })}
      </div>
    </Modal>
  );
}
