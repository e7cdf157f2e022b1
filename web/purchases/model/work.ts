// The whole form read at once: each line's default rate and estimate, the bill's estimated total,
// and the conditions a bill must meet before it is sent. The editor draws its marks from this and
// the body is built only from a form that meets every condition.
import { lacksGstRate, type RatedItem } from '../../billing/gstRate';
import { taxIdProblem } from '../../billing/gst';
import { toPaise } from '../../shell/format';
import type { UnitOption } from './units';
import { unitChoiceValid } from './units';
import { parseCashDiscount } from './distributor';
import {
  estimateFreight, estimatePurchaseLine, gstRateUnreadable, lineDefaultRate, parseRoundOff, purchaseBillTotal, tcsPaiseOf, type LineEstimate,
} from './estimate';
import { isBlankLine, type PurchaseForm, type PurchaseLineForm } from './lineForm';

/** A catalogue item as the purchase form reads it. */
export interface PurchaseCatalogItem extends RatedItem {
  id: string;
  serverId?: string | null;
  name: string;
  unit?: string | null;
  purchasePricePaise?: number | null;
  unitRates?: ReadonlyArray<{ unit?: unknown; factor?: unknown }> | null;
  tracksBatches?: boolean;
  tracksSerials?: boolean;
  brand?: string | null;
  tradeFields?: Record<string, unknown> | null;
}

export interface PurchaseContext {
  /** The item of a line, while it is still in the editor's list. */
  itemOf: (productId: string) => PurchaseCatalogItem | null;
  /** The cloud takes trade fields: the optional boxes are shown and sent. */
  tradeFields: boolean;
  /** The free-quantity preference of the trade. */
  freeQtyOn: boolean;
  pharmacy: boolean;
  /** Today in India, for a blank bill date. */
  today: string;
  /** The freight rate when none is picked. */
  defaultFreightBps: number;
}

export type SaveProblem =
  | 'supplier' | 'gstin' | 'billDate' | 'noLines' | 'description' | 'hsn' | 'buyUnit' | 'prices' | 'cashDiscount'
  | 'gstRate' | 'estimate' | 'paid' | 'paidAbove' | 'tcs' | 'freight' | 'roundOff' | 'rcmCategory';

export interface LineWork {
  line: PurchaseLineForm;
  item: PurchaseCatalogItem | null;
  defaultBps: number | null;
  estimate: LineEstimate | null;
  /** The GST box holds letters: marked, never taken as 0 %. */
  rateUnreadable: boolean;
  /** The box is blank and the item has no rate on the bill day. */
  rateMissing: boolean;
  hsnBad: boolean;
  pricesBad: boolean;
  described: boolean;
}

export interface BillWork {
  /** The lines of the bill; a line never touched is not one of them. */
  lines: LineWork[];
  day: string;
  freight: { freightPaise: number; gstPaise: number } | null;
  freightRateBps: number;
  tcsPaise: number | null;
  roundOffPaise: number | null;
  cashDiscountBps: number | null;
  paidPaise: number | null;
  totalPaise: number;
  problems: SaveProblem[];
}

const blank = (t: string | undefined) => !t || t.trim() === '';
const HSN = /^\d{4,8}$/;

function priceBoxesRead(l: PurchaseLineForm): boolean {
  return [l.mrp, l.ptr, l.pts].every((t) => blank(t) || toPaise(t) !== null);
}

export function workLine(line: PurchaseLineForm, day: string, ctx: PurchaseContext): LineWork {
  const item = line.productId ? ctx.itemOf(line.productId) : null;
  const defaultBps = line.productId && !item ? null : lineDefaultRate(line, item, day);
  const estimate = estimatePurchaseLine(line, defaultBps, { extras: ctx.tradeFields, freeQty: ctx.freeQtyOn });
  return {
    line, item, defaultBps, estimate,
    rateUnreadable: gstRateUnreadable(line),
    rateMissing: blank(line.gstRate) && Boolean(item) && lacksGstRate(item!, day),
    hsnBad: !blank(line.hsnCode) && !HSN.test(line.hsnCode.trim()),
    pricesBad: ctx.tradeFields && !priceBoxesRead(line),
    described: !blank(line.description) || Boolean(item),
  };
}

export function workOutBill(form: PurchaseForm, ctx: PurchaseContext): BillWork {
  const day = form.billDate || ctx.today;
  const lines = form.lines.filter((l) => !isBlankLine(l)).map((l) => workLine(l, day, ctx));
  const freightRateBps = form.freightRateBps ?? ctx.defaultFreightBps;
  const freight = ctx.tradeFields ? estimateFreight(form.freight, freightRateBps) : { freightPaise: 0, gstPaise: 0 };
  const roundOffPaise = ctx.tradeFields ? parseRoundOff(form.roundOff) : 0;
  const tcsPaise = tcsPaiseOf(form.tcs);
  const cashDiscountBps = blank(form.cashDiscount) ? 0 : parseCashDiscount(form.cashDiscount);
  const paidPaise = blank(form.paidNow) ? 0 : toPaise(form.paidNow);
  const totalPaise = purchaseBillTotal({
    lines: lines.map((w) => w.estimate), rcm: form.reverseCharge, freight, tcsPaise: tcsPaise ?? 0, roundOffPaise: roundOffPaise ?? 0,
  });

  const problems: SaveProblem[] = [];
  const add = (p: SaveProblem, when: boolean) => { if (when && !problems.includes(p)) problems.push(p); };
  add('supplier', blank(form.vendorName));
  add('gstin', taxIdProblem(form.vendorGstin) !== null);
  add('billDate', !form.billDate);
  add('noLines', lines.length === 0);
  add('description', lines.some((w) => !w.described));
  add('hsn', lines.some((w) => w.hsnBad));
  add('buyUnit', lines.some((w) => !unitChoiceValid(w.line.buyUnit as UnitOption | null | undefined)));
  add('prices', lines.some((w) => w.pricesBad));
  add('cashDiscount', ctx.tradeFields && ctx.pharmacy && cashDiscountBps === null);
  add('gstRate', lines.some((w) => w.rateUnreadable));
  add('estimate', lines.some((w) => w.estimate === null && !w.rateUnreadable));
  add('paid', paidPaise === null);
  add('paidAbove', paidPaise !== null && paidPaise > totalPaise);
  add('tcs', tcsPaise === null);
  add('freight', freight === null);
  add('roundOff', roundOffPaise === null);
  add('rcmCategory', form.reverseCharge && !form.rcmCategory);
  return { lines, day, freight, freightRateBps, tcsPaise, roundOffPaise, cashDiscountBps, paidPaise, totalPaise, problems };
}
