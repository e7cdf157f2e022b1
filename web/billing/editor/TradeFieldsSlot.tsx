// The place in the header and under each line where a trade's fields go. It takes the fields of a
// trade and level with their values, a change handler and the problems to show; until the trade
// field inputs are wired in, each field is a plain labelled box.
import { byLang } from '../../trades/langTriple';
import type { TradeFieldDef } from '../../trades/fieldTypes';
import { getLang } from '../../i18n/translate';
import { FIELD_LABEL_STYLE } from './layout';

export interface TradeFieldsSlotProps {
  idPrefix: string;
  fields: readonly TradeFieldDef[];
  values: Record<string, unknown> | null | undefined;
  onChange: (values: Record<string, unknown>) => void;
  errors?: Readonly<Record<string, string>>;
}

export function TradeFieldsSlot({ idPrefix, fields, values, onChange, errors = {} }: TradeFieldsSlotProps) {
  if (!fields.length) return null;
  const v = values ?? {};
  return (
    <div className="trade-slot">
      {fields.map((f) => {
        const id = `${idPrefix}-${f.key}`;
        const bad = errors[f.key];
        return (
          <div key={f.key} className="inv-cell">
            <label htmlFor={id} style={FIELD_LABEL_STYLE}>{byLang(f.label, getLang())}</label>
            {f.type === 'bool'
              ? <input id={id} type="checkbox" checked={v[f.key] === true} onChange={(e) => onChange({ ...v, [f.key]: e.target.checked })} />
              : <input id={id} type={f.type === 'date' ? 'date' : 'text'} value={String(v[f.key] ?? '')} maxLength={f.max}
                  className={bad ? 'bad' : undefined} aria-invalid={bad ? true : undefined}
                  onChange={(e) => onChange({ ...v, [f.key]: f.type === 'upper' ? e.target.value.toUpperCase() : e.target.value })} />}
            {bad && <div className="g-danger">{bad}</div>}
          </div>
        );
      })}
    </div>
  );
}
