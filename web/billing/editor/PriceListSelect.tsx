// The price-list choice of a document: catalogue prices, the shop's active lists, and a list the
// document was saved with that is no longer active, kept so the saved choice stays chosen.
import { translate } from '../../i18n/translate';
import { useOnline } from '../../shell/state/hooks';
import { useActivePriceLists } from './priceLists';

export function PriceListSelect({ id, value, onChange, label }: { id?: string; value: string; onChange: (id: string) => void; label?: string }) {
  const online = useOnline();
  const lists = useActivePriceLists(true, online);
  return (
    <select id={id} aria-label={label} value={value} disabled={!online || lists === null} onChange={(e) => onChange(e.target.value)}>
      <option value="">{translate('Catalogue prices')}</option>
      {(lists ?? []).map((l) => <option key={l.id} value={l.id}>{l.name}</option>)}
      {value && lists !== null && !lists.some((l) => l.id === value) && <option value={value}>{translate('Saved list (no longer active)')}</option>}
    </select>
  );
}
