// The place in the header and under each line where a trade's fields go: the shared trade-field
// kit, as chips on the header and as a compact row under a line.
import type { TradeFieldDef } from '../../trades/fieldTypes';
import { LineTradeFields, TradeFieldsChip, fieldGroups } from '../../trades/forms';

export interface TradeFieldsSlotProps {
  idPrefix: string;
  fields: readonly TradeFieldDef[];
  values: Record<string, unknown> | null | undefined;
  /** The whole new object; none once the last value is emptied. */
  onChange: (values: Record<string, unknown> | undefined) => void;
  /** Keys a refusal named, drawn in the danger colour. */
  errors?: readonly string[];
  layout?: 'chips' | 'line';
  /** Keys this user may not change (a line only). */
  locked?: readonly string[];
  /** Suggested values by field key (offered as a list under the box). */
  suggestions?: Readonly<Record<string, readonly string[]>>;
}

export function TradeFieldsSlot({ idPrefix, fields, values, onChange, errors = [], layout = 'line', locked, suggestions }: TradeFieldsSlotProps) {
  if (!fields.length) return null;
  const change = (next: Record<string, unknown> | null) => onChange(next ?? undefined);
  if (layout === 'line') {
    return <div className="trade-slot"><LineTradeFields fields={fields} value={values} onChange={change} bad={errors} idPrefix={idPrefix} locked={locked} suggestions={suggestions} /></div>;
  }
  return (
    <div className="trade-slot tf-chip-row">
      {fieldGroups(fields.filter((f) => !f.hidden && (!f.readOnly || values?.[f.key] !== undefined))).map((g) => (
        <TradeFieldsChip key={g.id} title={g.title} fields={g.fields} value={values} onChange={change} bad={errors} idPrefix={`${idPrefix}-${g.id}`} suggestions={suggestions} />
      ))}
    </div>
  );
}
