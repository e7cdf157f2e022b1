// The invoice editor's jewellery lines: each ornament is priced from the rate board of the bill
// day and billed at that price (never typed), with its note under the line and the refusals
// that stop the save.
import { useEffect, useMemo, useRef } from 'react';
import { translateWith } from '../../i18n/translate';
import { formatMoney, formatDateTime, dateText, rupeesText } from '../../shell/format';
import { jewelBillState, OLD_GOLD_NOTE, PAN_ALERT } from '../../trades/jewellery/billRules';
import { heldRateKeys, isJewelStaff, needsCustomerId, oldGoldValue, JEWEL_PRICE_FIELDS } from '../../trades/jewellery/ornamentPricing';
import { useBillBoard } from '../../trades/jewellery/useJewelBill';
import { translate } from '../../i18n/translate';
import { isFilled, type InvoiceForm, type InvoiceFormRow } from './form';

export interface OrnamentNote { note: string; warn: boolean; field: string | null }

export interface InvoiceJewellery {
  notes: ReadonlyMap<number, OrnamentNote>;
  refusals: string[];
  oldGoldNote: string | null;
  panAlert: string | null;
}

const NONE: InvoiceJewellery = { notes: new Map(), refusals: [], oldGoldNote: null, panAlert: null };

/** The row with the ornament's worked price and its parts in place; the same row when nothing changes. */
export function pricedRow(r: InvoiceFormRow, unitPricePaise: number | null, parts: Record<string, number> | null): InvoiceFormRow {
  const price = unitPricePaise === null ? '' : rupeesText(unitPricePaise);
  const fields: Record<string, unknown> = { ...(r.tradeFields ?? {}) };
  for (const k of ['ratePaise', ...JEWEL_PRICE_FIELDS]) delete fields[k];
  if (parts) Object.assign(fields, parts);
  const same = r.priceOverride === price && r.inclusive === false && JSON.stringify(fields) === JSON.stringify(r.tradeFields ?? {});
  return same ? r : { ...r, priceOverride: price, inclusive: false, tradeFields: fields };
}

export function useInvoiceJewellery(opts: {
  on: boolean; shop: string | null; form: InvoiceForm; setRows: (fn: (rows: InvoiceFormRow[]) => InvoiceFormRow[]) => void;
  online: boolean; role: string | null | undefined; capBps: number | null; today: string; issued: boolean; loading: boolean; totalPaise: number | null;
}): InvoiceJewellery {
  const { on, shop, form, online, today } = opts;
  const billDay = form.invoiceDate || today;
  const board = useBillBoard(on, shop, billDay, today, online);
  // An issued bill keeps the rates its lines were issued at.
  const held = useRef<Set<string> | null>(null);
  if (on && opts.issued && !opts.loading && held.current === null) held.current = heldRateKeys(form.rows);
  const rows = form.rows.filter((r) => isFilled(r) && r.product);
  const state = useMemo(() => (on ? jewelBillState({
    lines: rows.map((r) => ({ key: String(r.key), productFields: r.product?.tradeFields ?? null, lineFields: r.tradeFields ?? null, unit: r.unit || r.product?.unit, qty: r.quantity })),
    billDay, today, board: board.board, boardReadAt: board.readAt, heldKeys: held.current, online,
    isStaff: isJewelStaff(opts.role), capBps: opts.capBps, money: formatMoney,
    moment: (ms) => formatDateTime(ms).replace(/,? ?\d{4}/, ''), day: dateText,
  }) : null), [on, rows.map((r) => `${r.key}:${JSON.stringify(r.tradeFields)}:${r.quantity}:${r.unit}:${r.product?.id}`).join('|'), billDay, today, board, online, opts.role, opts.capBps]); // eslint-disable-line react-hooks/exhaustive-deps

  // Each ornament line is billed at its worked price; a line that does not price has none.
  useEffect(() => {
    if (!state) return;
    opts.setRows((list) => {
      let changed = false;
      const next = list.map((r) => {
        const s = state.lines.get(String(r.key));
        if (!s) return r;
        const p = s.priced.ok ? s.priced.price : null;
        const parts = p ? { ratePaise: p.ratePaise, metalPaise: p.metalPaise, makingPaise: p.makingPaise, stonePaise: p.stonePaise, wastagePaise: p.wastagePaise, makingDiscPaise: p.makingDiscPaise } : null;
        const out = pricedRow(r, s.unitPricePaise, parts);
        if (out !== r) changed = true;
        return out;
      });
      return changed ? next : list;
    });
  }, [state]); // eslint-disable-line react-hooks/exhaustive-deps

  if (!state) return NONE;
  const notes = new Map<number, OrnamentNote>();
  for (const r of rows) {
    const s = state.lines.get(String(r.key));
    if (s) notes.set(r.key, { note: s.note, warn: s.warn, field: s.field });
  }
  const gold = oldGoldValue(form.tradeHdr, board.board);
  const c = form.customer as Record<string, unknown> | null;
  const idBlank = !String(form.tradeHdr?.buyerIdProof ?? '').trim();
  const pan = c && opts.totalPaise !== null && idBlank && needsCustomerId(opts.totalPaise, c.pan ?? c.panNumber, c.gstin);
  return {
    notes, refusals: state.refusals,
    oldGoldNote: gold ? translateWith(OLD_GOLD_NOTE, formatMoney(gold.valuePaise)) : null,
    panAlert: pan ? translate(PAN_ALERT) : null,
  };
}
