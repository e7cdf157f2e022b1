// The invoice editor's jewellery lines: each ornament is priced from the rate board of the bill
// day and billed at that price (never typed), with its note under the line and the refusals
// that stop the save.
import { useEffect, useMemo, useRef } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney, formatDateTime, dateText, rupeesText } from '../../shell/format';
import { jewelBillState, OLD_GOLD_NOTE, PAN_ALERT } from '../../trades/jewellery/billRules';
import { heldRateKeys, isJewelStaff, needsCustomerId, oldGoldValue, JEWEL_PRICE_FIELDS } from '../../trades/jewellery/ornamentPricing';
import { useBillBoard } from '../../trades/jewellery/useJewelBill';
import { isFilled, type InvoiceForm, type InvoiceFormRow } from './form';

export interface OrnamentNote { note: string; warn: boolean; field: string | null }

export interface InvoiceJewellery {
  notes: ReadonlyMap<number, OrnamentNote>;
  parts: ReadonlyMap<number, OrnamentParts>;
  refusals: string[];
  oldGoldNote: string | null;
  panAlert: string | null;
}

const NONE: InvoiceJewellery = { notes: new Map(), parts: new Map(), refusals: [], oldGoldNote: null, panAlert: null };

/** The row billed at the ornament's worked price, exclusive of GST; the same row when nothing changes. */
export function pricedRow(r: InvoiceFormRow, unitPricePaise: number | null): InvoiceFormRow {
  const price = unitPricePaise === null ? '' : rupeesText(unitPricePaise);
  return r.priceOverride === price && r.inclusive === false ? r : { ...r, priceOverride: price, inclusive: false };
}

export type OrnamentParts = Record<(typeof PART_KEYS)[number], number>;
const PART_KEYS = ['ratePaise', ...JEWEL_PRICE_FIELDS] as const;

/** The draft with each ornament line carrying its rate and price parts (the printed bill shows them). */
export function withOrnamentParts<D extends { lines: Array<{ tradeFields?: Record<string, unknown> }> }>(draft: D | null,
  filled: readonly InvoiceFormRow[], parts: ReadonlyMap<number, OrnamentParts>): D | null {
  if (!draft || parts.size === 0) return draft;
  return { ...draft, lines: draft.lines.map((l, i) => {
    const p = filled[i] ? parts.get(filled[i].key) : undefined;
    return p ? { ...l, tradeFields: { ...(l.tradeFields ?? {}), ...p } } : l;
  }) };
}

export function useInvoiceJewellery(opts: {
  on: boolean; shop: string | null; form: InvoiceForm; setRows: (fn: (rows: InvoiceFormRow[]) => InvoiceFormRow[]) => void;
  online: boolean; role: string | null | undefined; capBps: number | null; today: string; issued: boolean; loading: boolean; totalPaise: number | null;
}): InvoiceJewellery {
  const { on, shop, form, online, today } = opts;
  const billDay = form.invoiceDate || today;
  const board = useBillBoard(on, shop, billDay, today, online);
  // An issued bill keeps the rates its lines were issued at.
  // The rate each line was issued at is read once, before the line's own fields are tidied.
  const held = useRef<{ keys: Set<string>; rates: Map<number, number> } | null>(null);
  if (on && opts.issued && !opts.loading && held.current === null) {
    const rates = new Map<number, number>();
    for (const r of form.rows) if (typeof r.tradeFields?.ratePaise === 'number') rates.set(r.key, r.tradeFields.ratePaise);
    held.current = { keys: heldRateKeys(form.rows), rates };
  }
  const ownFields = (r: InvoiceFormRow) => {
    const rate = held.current?.rates.get(r.key);
    return rate === undefined ? r.tradeFields ?? null : { ...(r.tradeFields ?? {}), ratePaise: rate };
  };
  const rows = form.rows.filter((r) => isFilled(r) && r.product);
  const state = useMemo(() => (on ? jewelBillState({
    lines: rows.map((r) => ({ key: String(r.key), productFields: r.product?.tradeFields ?? null, lineFields: ownFields(r), unit: r.unit || r.product?.unit, qty: r.quantity })),
    billDay, today, board: board.board, boardReadAt: board.readAt, heldKeys: held.current?.keys ?? null, online,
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
        const out = pricedRow(r, s.unitPricePaise);
        if (out !== r) changed = true;
        return out;
      });
      return changed ? next : list;
    });
  }, [state]); // eslint-disable-line react-hooks/exhaustive-deps

  if (!state) return NONE;
  const notes = new Map<number, OrnamentNote>();
  const parts = new Map<number, OrnamentParts>();
  for (const r of rows) {
    const s = state.lines.get(String(r.key));
    if (!s) continue;
    notes.set(r.key, { note: s.note, warn: s.warn, field: s.field });
    if (s.priced.ok) {
      const p = s.priced.price;
      parts.set(r.key, { ratePaise: p.ratePaise, metalPaise: p.metalPaise, makingPaise: p.makingPaise, stonePaise: p.stonePaise, wastagePaise: p.wastagePaise, makingDiscPaise: p.makingDiscPaise });
    }
  }
  const gold = oldGoldValue(form.tradeHdr, board.board);
  const c = form.customer as Record<string, unknown> | null;
  const idBlank = !String(form.tradeHdr?.buyerIdProof ?? '').trim();
  const pan = c && opts.totalPaise !== null && idBlank && needsCustomerId(opts.totalPaise, c.pan ?? c.panNumber, c.gstin);
  return {
    notes, parts, refusals: state.refusals,
    oldGoldNote: gold ? translateWith(OLD_GOLD_NOTE, formatMoney(gold.valuePaise)) : null,
    panAlert: pan ? translate(PAN_ALERT) : null,
  };
}
