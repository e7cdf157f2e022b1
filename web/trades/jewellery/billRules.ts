// The jewellery rules on a bill: each ornament line's price and note, and what stops the bill
// from being saved. Pure, so that the invoice editor and the counter price and refuse alike.
import { markText, translate, translateWith } from '../../i18n/translate';
import { percentTrimmed } from '../desk/amounts';
import {
  CANNOT_PRICE_TEXT, huidClashes, jewelProblemText, overMakingDiscCap, priceJewelLine,
  type Fields, type JewelPrice, type PricedJewelLine, type RateBoard,
} from './ornamentPricing';

export interface JewelBillLine {
  key: string;
  productFields: Fields;
  lineFields: Fields;
  unit?: string | null;
  qty?: unknown;
}

export interface JewelBillInput {
  lines: readonly JewelBillLine[];
  billDay: string;
  today: string;
  /** The board that prices the lines (today's, or the bill day's once read); null when none is at hand. */
  board: RateBoard | null;
  /** When the board was read, for "rate as of". */
  boardReadAt?: number | null;
  heldKeys?: ReadonlySet<string> | null;
  online: boolean;
  isStaff: boolean;
  capBps: number | null;
  money: (paise: number) => string;
  moment: (ms: number) => string;
  day: (d: string) => string;
}

export interface JewelLineState {
  priced: PricedJewelLine;
  /** The unit price to bill at; null when the line does not price. */
  unitPricePaise: number | null;
  note: string;
  warn: boolean;
  field: string | null;
}

export interface JewelBillState {
  lines: Map<string, JewelLineState>;
  /** The refusals of save and issue, in the order they are checked. */
  refusals: string[];
}

export const METAL_WORDS: Readonly<Record<string, string>> = {
  GOLD: markText('Gold'), SILVER: markText('Silver'), PLATINUM: markText('Platinum'),
};

export const metalWord = (metal: string): string => (METAL_WORDS[metal] ? translate(METAL_WORDS[metal]) : metal);

const NO_BOARD = markText('Rate board not read yet — connect once to price this ornament.');

/** The break-up of a priced line: "Rate … · Metal … · … = …". */
export function breakupText(p: JewelPrice, money: (paise: number) => string): string {
  const parts = [translateWith('Rate {0}/g', money(p.ratePaise)), translateWith('Metal {0}', money(p.metalPaise))];
  if (p.wastagePaise) parts.push(translateWith('Wastage {0}', money(p.wastagePaise)));
  if (p.makingPaise) parts.push(translateWith('Making {0}', money(p.makingPaise)));
  if (p.makingDiscPaise) parts.push(translateWith('Less making discount {0}', money(p.makingDiscPaise)));
  if (p.stonePaise) parts.push(translateWith('Stones {0}', money(p.stonePaise)));
  return `${parts.join(' · ')} = ${money(p.unitPricePaise)}`;
}

export function jewelBillState(input: JewelBillInput): JewelBillState {
  const { billDay, today, board, heldKeys, isStaff, capBps, money } = input;
  const future = billDay > today;
  const earlier = billDay < today;
  const clashes = huidClashes(input.lines.map((l) => ({
    key: l.key, qty: l.qty, huid: nonEmpty(l.lineFields?.huid) ? l.lineFields?.huid : l.productFields?.huid,
  })));
  const lines = new Map<string, JewelLineState>();
  let future_ = false; let overCap = false; let unpriced = false;
  for (const l of input.lines) {
    const priced = priceJewelLine(l.productFields, l.lineFields, l.unit, future ? null : board, heldKeys);
    if (!priced) continue;
    const disc = nonEmpty(l.lineFields?.makingDisc) ? l.lineFields?.makingDisc : l.productFields?.makingDisc;
    const over = overMakingDiscCap(capBps, disc, isStaff);
    const clash = clashes.get(l.key);
    let note: string; let warn = true; let field: string | null = null;
    if (over) {
      note = translateWith('You may give at most {0}% off the making charge.', percentTrimmed(capBps ?? 0)); field = 'makingDisc';
    } else if (clash === 'twice') {
      note = translateWith('HUID {0} is on two lines - one HUID is one piece. Bill each piece on its own line.', String(l.lineFields?.huid ?? l.productFields?.huid ?? '').trim());
      field = 'huid';
    } else if (clash === 'many') {
      note = translate('A line with a HUID is one piece: its quantity must be 1. Two pieces need two lines.'); field = 'huid';
    } else if (!priced.ok && priced.why === 'noPurity') {
      note = translate('Say the purity of this ornament (22K, 18K, 925…)'); field = 'purity';
    } else if (future) {
      note = translate('This bill is dated in the future, so the ornament cannot be priced yet. Date it today or earlier.');
    } else if (!priced.ok && priced.why === 'noRate') {
      const what = `${metalWord(priced.metal)} ${priced.purity}`;
      if (!board) note = translate(NO_BOARD);
      else if (earlier) note = translateWith('No {0} rate on the board on or before {1}. Set the rate for that day on the Rate board, then come back.', what, input.day(billDay));
      else note = translateWith('No {0} rate on the board — set today\'s rate first.', what);
    } else if (!priced.ok) {
      note = priced.bad ? jewelProblemText(priced.bad, translate) : translate(CANNOT_PRICE_TEXT);
      field = priced.bad?.key ?? null;
    } else {
      warn = false;
      const rateDay = priced.rateDay;
      const tail = rateDay === null ? translate('(the rate this bill was issued at)')
        : rateDay < billDay ? translateWith('(rate of {0}, the latest set before this date)', input.day(rateDay))
          : translateWith('(rate as of {0})', input.boardReadAt ? input.moment(input.boardReadAt) : input.day(board?.day ?? billDay));
      note = `${breakupText(priced.price, money)} ${tail}`;
    }
    if (future) future_ = true;
    if (over) overCap = true;
    // An unpriced line blocks once a board is at hand, or offline (the kept board is all there is).
    if (!priced.ok && (board || !input.online)) unpriced = true;
    lines.set(l.key, { priced, unitPricePaise: priced.ok ? priced.price.unitPricePaise : null, note, warn, field });
  }
  const refusals: string[] = [];
  if (future_) refusals.push(translate('A jeweller\'s bill cannot be dated in the future: the rate for that day is not known yet. Date it today or earlier.'));
  if (overCap) refusals.push(translateWith('You may give at most {0}% off the making charge. Ask the owner, an admin or an accountant.', percentTrimmed(capBps ?? 0)));
  if (unpriced && !future_) refusals.push(translate('An ornament cannot be priced yet: set the day\'s rate for its metal and purity on the Rate board, and its net weight.'));
  if (clashes.size > 0) refusals.push(translate('One HUID is one piece: it can be on only one line, with quantity 1. Fix the line marked red.'));
  return { lines, refusals };
}

function nonEmpty(v: unknown): boolean {
  return v !== null && v !== undefined && v !== '';
}

export const PAN_ALERT = markText('A bill of more than ₹2,00,000 needs the customer\'s PAN (Income-tax Rule 114B). Add the PAN on the customer, or type another ID in “Customer ID if no PAN”, before you issue it.');
export const OLD_GOLD_NOTE = markText('Old gold ≈ {0} — taken as a payment on this bill');
