// The trade fields of a counter bill: chips for the bill's own fields (a vehicle and its km, an
// agent) above the lines, each line's fields under it, and the check that keeps a bill with a
// wrong value from going to payment. The inputs are the trade-field kit's.
import { useMemo } from 'react';
import { LineTradeFields, TradeFieldsChip, fieldGroups, tradeValuesText, useTradeFieldsOn, type FieldGroupOf } from '../trades/forms';
import { docTradeFieldsProblem, lineFieldsProblemAt, problemText, type FieldProblem, type TradeFieldValues } from '../trades/fieldValues';
import { lineTradeDefaults } from '../trades/lineDefaults';
import { boxesForArea } from '../trades/fieldRules';
import { translateWith, markText } from '../i18n/translate';
import { istDay } from '../shell/format';
import type { TradeFieldDef } from '../trades/fieldTypes';
import type { CartLine, CounterCart } from './cart';

export const BOXES_TEXT = markText('Boxes for {0} sq ft: {1}');
export const BOXES_WASTAGE_TEXT = markText('Boxes for {0} sq ft with {1}% wastage: {2}');
export const USE_BOXES_TEXT = markText('Use {0} boxes');

// The counter's own flows keep these: the prescription box, the tables, the weight counter and old gold.
const LEFT_TO_THEIR_FLOWS = new Set(['patient', 'rx', 'restaurant', 'oldGold', 'jewel']);

function counterFields(fields: readonly TradeFieldDef[]): TradeFieldDef[] {
  return fields.filter((f) => !f.store && !f.readOnly && !f.hidden && !LEFT_TO_THEIR_FLOWS.has(f.group ?? '') && f.key !== 'pharmacistName');
}

export interface CartTradeProblem { text: string; english: string; key: string | null; lineKey: string | null }

function said(p: FieldProblem, lineKey: string | null): CartTradeProblem {
  return { text: problemText(p), english: p.message, key: p.key, lineKey };
}

/** The first problem of the bill's values, then of its lines, as the invoice it becomes. */
export function cartTradeProblem(trade: string | null | undefined, cart: CounterCart): CartTradeProblem | null {
  const head = docTradeFieldsProblem(trade, 'header', 'invoice', cart.tradeFields ?? null);
  if (head) return said(head, null);
  const at = lineFieldsProblemAt(trade, 'invoice', cart.lines.map((l) => ({ key: l.key, productId: l.item.id, tradeFields: l.tradeFields })));
  return at ? said(at.problem, at.row.key) : null;
}

export interface CounterTradeFields {
  /** The bill's own fields in their chip groups. */
  groups: FieldGroupOf[];
  /** The fields typed on a line. */
  lineFields: TradeFieldDef[];
  fieldOn: (ref: string) => boolean;
}

/** The counter's trade fields, read once for the whole cart. */
export function useCounterTradeFields(): CounterTradeFields {
  const head = useTradeFieldsOn('header', 'invoice');
  const line = useTradeFieldsOn('line', 'invoice');
  return useMemo(() => ({
    groups: head.ready ? fieldGroups(counterFields(head.fields)) : [],
    lineFields: line.ready ? counterFields(line.fields) : [],
    fieldOn: line.trade.fieldOn,
  }), [head.ready, head.fields, line.ready, line.fields, line.trade]);
}

/** One chip per group of the bill's own fields. */
export function CartTradeChips({ groups, cart, setCart, problem }: {
  groups: readonly FieldGroupOf[]; cart: CounterCart; setCart: (fn: (c: CounterCart) => CounterCart) => void; problem: CartTradeProblem | null;
}) {
  if (!groups.length) return null;
  const bad = problem && problem.lineKey === null && problem.key ? [problem.key] : [];
  const onChange = (next: TradeFieldValues | null) => setCart((c) => {
    const n = { ...c };
    if (next) n.tradeFields = next; else delete n.tradeFields;
    return n;
  });
  return (
    <div className="pos-trade-chips">
      {groups.map((g) => (
        <TradeFieldsChip key={g.id} title={g.title} fields={g.fields} value={cart.tradeFields} onChange={onChange}
          bad={bad} idPrefix={`pos-${g.id}`} showMore />
      ))}
    </div>
  );
}

/**
 * The line's fields under it while the line is open (or a value on it is wrong), else the values
 * it holds as one short text; and the boxes an area needs when the item says its coverage.
 */
export function LineTradeExtra({ fields, fieldOn, line, setLine, problem, open }: {
  fields: readonly TradeFieldDef[]; fieldOn: (ref: string) => boolean;
  line: CartLine; setLine: (fn: (l: CartLine) => CartLine) => void; problem: CartTradeProblem | null; open: boolean;
}) {
  if (!fields.length) return null;
  const bad = problem && problem.lineKey === line.key && problem.key ? [problem.key] : [];
  const onChange = (next: TradeFieldValues | null) => setLine((l) => {
    const n = { ...l };
    // The item's own values (its box coverage, part number) join the line once it has fields of its own.
    const full = next ? lineTradeDefaults(fieldOn, l.item, istDay(), next) : null;
    if (full) n.tradeFields = full; else delete n.tradeFields;
    return n;
  });
  const values = line.tradeFields;
  const perBox = values?.coverSqft ?? (line.item.tradeFields as TradeFieldValues | undefined)?.coverSqft;
  const boxes = boxesForArea(values?.areaSqft, perBox, values?.wastagePct);
  const wastage = typeof values?.wastagePct === 'string' && Number(values.wastagePct) > 0 ? values.wastagePct : null;
  const summary = open || problem ? '' : tradeValuesText(fields, values);
  if (!open && !problem && !summary && boxes === null) return null;
  return (
    <div className="pos-line-more pos-line-fields">
      {open || problem
        ? <LineTradeFields fields={fields} value={values} onChange={onChange} bad={bad} idPrefix={`pos-l-${line.key.slice(0, 8)}`} />
        : summary && <div className="pos-line-summary">{summary}</div>}
      {boxes !== null && (
        <div className="pos-line-boxes" role="status">
          <span>{wastage ? translateWith(BOXES_WASTAGE_TEXT, values?.areaSqft, wastage, boxes) : translateWith(BOXES_TEXT, values?.areaSqft, boxes)}</span>
          {line.quantity.trim() !== String(boxes) && (
            <button type="button" className="btn link" onClick={() => setLine((l) => ({ ...l, quantity: String(boxes) }))}>
              {translateWith(USE_BOXES_TEXT, boxes)}
            </button>
          )}
        </div>
      )}
    </div>
  );
}
