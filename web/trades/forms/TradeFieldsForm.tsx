// The one-line way for a form to show a record's trade fields: the fields the shop's trade uses at
// a level (and on a document kind), switched on by its toggles, as chips, a grid or a line row.
import type { FieldLevel, TradeFieldDef } from '../fieldTypes';
import type { TradeFieldValues } from '../fieldValues';
import { fieldGroups } from './groups';
import { LineTradeFields, TradeFieldGrid, TradeFieldsChip } from './TradeFieldGrid';
import type { Suggestions } from './TradeFieldInput';
import { useTradeFieldsOn } from './useTradeFieldsOn';

export interface TradeFieldsFormProps {
  /** Where the values live: header, line, item, party, enrolment, purchaseHeader or purchaseLine. */
  level: FieldLevel;
  /** For header and line: the document kind ("invoice", "quotation", …); fields not for it are left out. */
  docKind?: string;
  /** The record's `tradeFields`; none when it has none. */
  value: TradeFieldValues | null | undefined;
  /** The whole new object, none once the last value is emptied: store it as the record's `tradeFields`. */
  onChange: (next: TradeFieldValues | null) => void;
  /** Keys named by the last refusal (the `key` of `tradeFieldsProblem`): drawn in the danger colour. */
  errors?: readonly string[];
  /** chips: one chip per group (document headers); grid: two columns (records); line: a compact row. */
  layout?: 'chips' | 'grid' | 'line';
  /** The fields to show instead of the trade's own (already filtered by the caller). */
  fields?: readonly TradeFieldDef[];
  /** Keys a line row shows disabled (weights and making locked for staff). */
  locked?: readonly string[];
  idPrefix?: string;
  suggestions?: Suggestions;
}

export function TradeFieldsForm({ level, docKind, value, onChange, errors = [], layout = level === 'header' ? 'chips' : level === 'line' || level === 'purchaseLine' ? 'line' : 'grid',
  fields, locked, idPrefix, suggestions }: TradeFieldsFormProps) {
  const own = useTradeFieldsOn(level, docKind);
  if (!fields && !own.ready) return <span className="skeleton tf-skeleton" aria-hidden="true" />;
  const shown = fields ?? own.fields;
  if (layout === 'line') {
    return <LineTradeFields fields={shown} value={value} onChange={onChange} bad={errors} locked={locked} idPrefix={idPrefix} suggestions={suggestions} />;
  }
  if (layout === 'grid') {
    return <TradeFieldGrid fields={shown} value={value} onChange={onChange} bad={errors} idPrefix={idPrefix} suggestions={suggestions} />;
  }
  return (
    <div className="tf-chip-row">
      {fieldGroups(shown.filter((f) => !f.hidden && (!f.readOnly || value?.[f.key] !== undefined))).map((g) => (
        <TradeFieldsChip key={g.id} title={g.title} fields={g.fields} value={value} onChange={onChange} bad={errors}
          idPrefix={`${idPrefix ?? 'tfc'}-${g.id}`} suggestions={suggestions} />
      ))}
    </div>
  );
}
