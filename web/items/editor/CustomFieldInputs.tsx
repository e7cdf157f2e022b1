// One input per custom field the shop keeps on its items, read from this computer's copy of
// the fields so the form works offline too, and followed as the sync brings changes.
import { useMemo } from 'react';
import { useLocalRows } from '../../shell/state/hooks';
import { customValue, type CustomField } from '../product';

const MAX_FIELDS = 10;

/** The shop's item fields in their order: sort order, then label; at most ten. */
export function itemCustomFields(rows: readonly Record<string, unknown>[]): CustomField[] {
  return rows
    .filter((r) => !r.deletedAt && r.entity === 'ITEM' && typeof r.label === 'string' && r.label.trim() !== '')
    .map((r) => ({
      id: String(r.serverId ?? r.id), entity: 'ITEM' as const, label: String(r.label).slice(0, 40),
      fieldType: r.fieldType === 'NUMBER' || r.fieldType === 'DATE' ? r.fieldType : 'TEXT' as CustomField['fieldType'],
      printOnBill: r.printOnBill === true, sortOrder: typeof r.sortOrder === 'number' ? r.sortOrder : 0,
    }))
    .sort((a, b) => a.sortOrder - b.sortOrder || a.label.localeCompare(b.label))
    .slice(0, MAX_FIELDS);
}

export function useItemCustomFields(): CustomField[] {
  const rows = useLocalRows('customFields');
  return useMemo(() => itemCustomFields(rows ?? []), [rows]);
}

export function CustomFieldInputs({ fields, value, onChange }: {
  fields: readonly CustomField[]; value: Record<string, string>; onChange: (next: Record<string, string>) => void;
}) {
  if (!fields.length) return null;
  return (
    <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
      {fields.map((f) => (
        <label className="field" key={f.id}>{f.label}
          <input id={`item-cf-${f.id}`} type={f.fieldType === 'DATE' ? 'date' : 'text'} maxLength={200}
            inputMode={f.fieldType === 'NUMBER' ? 'decimal' : undefined} value={value[f.id] ?? ''}
            onChange={(e) => onChange({ ...value, [f.id]: f.fieldType === 'DATE' ? e.target.value : customValue(f.fieldType, e.target.value) })} />
        </label>
      ))}
    </div>
  );
}
