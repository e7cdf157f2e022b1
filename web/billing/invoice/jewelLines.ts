// The invoice editor's jewellery lines: each ornament is priced from the rate board of the bill
// day and billed at that price (never typed), with its note under the line and the refusals
// that stop the save.
import { useEffect, useMemo, useRef, useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { kycNoticeOf, readTagReply, tagLookupFailed, type KycNotice } from '../../trades/jewellery/tagReading';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney, formatDateTime, dateText, rupeesText } from '../../shell/format';
import { jewelBillState, OLD_GOLD_NOTE, PAN_ALERT } from '../../trades/jewellery/billRules';
import { heldRateKeys, isJewelStaff, needsCustomerId, oldGoldValue, staffLockedJewelFields, tagFieldsIntoLine, JEWEL_PRICE_FIELDS } from '../../trades/jewellery/ornamentPricing';
import { useBillBoard } from '../../trades/jewellery/useJewelBill';
import { isFilled, type InvoiceForm, type InvoiceFormRow } from './form';

export interface OrnamentNote { note: string; warn: boolean; field: string | null; tag?: { text: string; warn: boolean } }

export interface InvoiceJewellery {
  notes: ReadonlyMap<number, OrnamentNote>;
  parts: ReadonlyMap<number, OrnamentParts>;
  refusals: string[];
  oldGoldNote: string | null;
  panAlert: string | null;
  kyc: KycNotice | null;
  /** The line fields a staff member may not change. */
  locked: readonly string[];
}

const NONE: InvoiceJewellery = { notes: new Map(), parts: new Map(), refusals: [], oldGoldNote: null, panAlert: null, kyc: null, locked: [] };

const tagOf = (r: InvoiceFormRow): string => String(r.tradeFields?.tagNo ?? '').trim().toUpperCase();

/** Each line's tag looked up in the tag register; a found tag fills the line's weights and HUID. */
function useLineTags(on: boolean, rows: readonly InvoiceFormRow[], online: boolean,
  setRows: (fn: (rows: InvoiceFormRow[]) => InvoiceFormRow[]) => void): ReadonlyMap<number, { text: string; warn: boolean }> {
  const [notes, setNotes] = useState<ReadonlyMap<number, { tag: string; text: string; warn: boolean }>>(new Map());
  const asked = rows.filter((r) => tagOf(r)).map((r) => `${r.key}=${tagOf(r)}`).join('|');
  useEffect(() => {
    if (!on || !online) return;
    let live = true;
    for (const r of rows) {
      const code = tagOf(r);
      if (!code || notes.get(r.key)?.tag === code) continue;
      const key = r.key;
      const note = (text: string, warn: boolean) => setNotes((m) => new Map(m).set(key, { tag: code, text, warn }));
      note(translate('Looking up the tag…'), false);
      tradeCalls.getJewelleryTagsByNo(code).then((reply) => {
        if (!live) return;
        const read = readTagReply(code, reply);
        note(read.text, read.kind !== 'found');
        if (read.kind !== 'found') return;
        setRows((list) => list.map((x) => (x.key === key && tagOf(x) === code ? { ...x, tradeFields: tagFieldsIntoLine(x.tradeFields ?? null, read.fields) } : x)));
      }, (e: unknown) => { if (live) note(tagLookupFailed(code, e).text, true); });
    }
    // A changed tag, or the editor closing, drops the answers still on their way.
    return () => { live = false; };
  }, [on, online, asked]); // eslint-disable-line react-hooks/exhaustive-deps
  const out = new Map<number, { text: string; warn: boolean }>();
  for (const r of rows) {
    const n = notes.get(r.key);
    if (n && n.tag === tagOf(r)) out.set(r.key, { text: n.text, warn: n.warn });
  }
  return out;
}

/** The customer's KYC notice from the cloud, read once per customer while online. */
function useKyc(on: boolean, customerId: string | null, online: boolean): KycNotice | null {
  const [got, setGot] = useState<{ id: string; notice: KycNotice | null } | null>(null);
  useEffect(() => {
    if (!on || !online || !customerId) return;
    let live = true;
    tradeCalls.getJewelleryKyc(customerId).then((r) => { if (live) setGot({ id: customerId, notice: kycNoticeOf(r) }); }, () => undefined);
    return () => { live = false; };
  }, [on, online, customerId]);
  return got && got.id === customerId ? got.notice : null;
}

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
  prefOn?: (pref: string) => boolean;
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

  const tags = useLineTags(on, rows, online, opts.setRows);
  const c0 = form.customer;
  const kyc = useKyc(on, c0 ? String(c0.serverId ?? c0.id) : null, online);
  const locked = [...staffLockedJewelFields((p) => opts.prefOn?.(p) ?? false, isJewelStaff(opts.role))];

  if (!state) return NONE;
  const notes = new Map<number, OrnamentNote>();
  const parts = new Map<number, OrnamentParts>();
  for (const r of rows) {
    const s = state.lines.get(String(r.key));
    if (!s) continue;
    const tag = tags.get(r.key);
    notes.set(r.key, tag ? { note: s.note, warn: s.warn, field: s.field, tag } : { note: s.note, warn: s.warn, field: s.field });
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
    kyc, locked,
  };
}
