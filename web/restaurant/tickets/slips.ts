// The kitchen's slips as printer bytes: a kitchen order ticket (or its cancel slip) per station,
// and the pre-bill a table is given before it settles. 48 columns on 80 mm paper, plain ASCII.
import { EscPosWriter, slipMoney } from '../../print';

export const SLIP_PAPER_MM = 80;

export interface KotSlip {
  kotNumber: number;
  stationName: string | null;
  where: string;
  /** When it was sent, in milliseconds. */
  at: number;
  /** What every ticket of the order must tell the kitchen; never printed on a cancel slip. */
  flag: string | null;
  items: ReadonlyArray<{ name: string; qty: string; note: string | null }>;
  cancelled: boolean;
}

export interface PreBill {
  shopName: string;
  where: string;
  at: number;
  lines: ReadonlyArray<{ name: string; qty: string; amountPaise: number }>;
  subtotalPaise: number;
  discountPaise: number;
  serviceChargePaise: number;
  /** GST and cess together. */
  taxPaise: number;
  roundOffPaise: number;
  totalPaise: number;
}

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const IST_MS = 330 * 60_000;

/** "3 Mar 13:07": the moment in India time, as a kitchen reads it. */
export function slipTime(ms: number): string {
  const d = new Date(ms + IST_MS);
  const hh = String(d.getUTCHours()).padStart(2, '0');
  const mm = String(d.getUTCMinutes()).padStart(2, '0');
  return `${d.getUTCDate()} ${MONTHS[d.getUTCMonth()]} ${hh}:${mm}`;
}

function end(w: EscPosWriter): number[] {
  return w.feed().feed().feed().cut().bytes();
}

/** A note under a dish, indented so the cook tells it from the next dish. */
function noteLines(w: EscPosWriter, note: string): void {
  w.indented(`>> ${note}`, '  ');
}

export function kotBytes(slip: KotSlip): number[] {
  const w = new EscPosWriter(SLIP_PAPER_MM);
  w.initialise().align(1).bold(true).double(true);
  w.line(`${slip.cancelled ? 'CANCEL KOT' : 'KOT'} ${slip.kotNumber}`).double(false);
  if (slip.stationName && slip.stationName.trim() !== '') w.cutLine(slip.stationName.toUpperCase());
  w.bold(false).align(0).pair(slip.where, slipTime(slip.at));
  const flag = slip.flag?.trim() ?? '';
  if (flag !== '' && !slip.cancelled) {
    w.rule().bold(true).tall(true).wrapped(`!! ${flag}`).tall(false).bold(false);
  }
  w.rule();
  for (const item of slip.items) {
    w.bold(true).tall(true).wrapped(`${item.qty} x ${item.name}`).tall(false).bold(false);
    const note = item.note?.trim() ?? '';
    if (note !== '') noteLines(w, note);
  }
  const count = slip.items.length;
  w.rule().pair(`${count} item${count === 1 ? '' : 's'}`, slip.cancelled ? 'DO NOT MAKE' : '');
  return end(w);
}

export function preBillBytes(bill: PreBill): number[] {
  const w = new EscPosWriter(SLIP_PAPER_MM);
  w.initialise().align(1);
  if (bill.shopName.trim() !== '') w.bold(true).wrapped(bill.shopName).bold(false);
  w.bold(true).line('BILL').bold(false).align(0);
  w.pair(bill.where, slipTime(bill.at)).rule();
  for (const l of bill.lines) {
    w.wrapped(l.name).pair(`  ${l.qty}`, slipMoney(l.amountPaise));
  }
  w.rule().pair('Subtotal', slipMoney(bill.subtotalPaise));
  if (bill.discountPaise > 0) w.pair('Discount', `-${slipMoney(bill.discountPaise)}`);
  if (bill.serviceChargePaise > 0) w.pair('Service charge', slipMoney(bill.serviceChargePaise));
  w.pair('GST', slipMoney(bill.taxPaise));
  if (bill.roundOffPaise !== 0) w.pair('Round off', slipMoney(bill.roundOffPaise));
  // Big print is double width: the total line has half the columns.
  w.bold(true).double(true).pair('TOTAL', `Rs.${slipMoney(bill.totalPaise)}`, w.columns / 2).double(false).bold(false).rule();
  w.align(1).line('Tax invoice follows on payment').line('Thank you');
  return end(w);
}
