// The category select of lists and filters: the empty choice first, then the tree, a sub-category
// drawn under its top category.
import { translate } from '../../i18n/translate';
import { treeOf, useItemCategories } from './categories';

export function CategorySelect({ value, onChange, first, id, disabled }: {
  value: string; onChange: (id: string) => void; first: string; id?: string; disabled?: boolean;
}) {
  const cats = useItemCategories();
  return (
    <label className="field">
      <span>{translate('Category')}</span>
      <select id={id} value={value} disabled={disabled || !cats} onChange={(e) => onChange(e.target.value)}>
        <option value="">{cats ? first : translate('Loading…')}</option>
        {(treeOf(cats) ?? []).map((n) => <option key={n.category.id} value={n.category.id}>{`${n.depth ? '— ' : ''}${n.category.name}`}</option>)}
      </select>
    </label>
  );
}
