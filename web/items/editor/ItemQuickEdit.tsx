// The item editor in a side panel, for pickers and the stock screens that open an item without
// leaving their own screen.
import { applyServerRows, idsOf, normalise } from '../../cloud/localdb';
import { translate } from '../../i18n/translate';
import { SidePanel } from '../../billing/editor/QuickAdd';
import type { Route } from '../../shell/frame/route';
import type { UnitRate } from '../product';
import { ItemEditor } from './ItemEditor';

export function ItemQuickEdit({ id, name, prefill, focus, go, onDone, onClose }: {
  id?: string; name?: string; prefill?: { unit?: string | null; hsnCode?: string; purchasePricePaise?: number | null; unitRates?: UnitRate[] };
  focus?: string; go?: (r: Route) => void; onDone: (row: Record<string, unknown>) => void; onClose: () => void;
}) {
  const saved = async () => {
    const { row } = await idsOf('products', id!).catch(() => ({ row: undefined }));
    if (row && !row.deletedAt) onDone(row); else onClose();
  };
  const created = async (row: Record<string, unknown>) => {
    if (typeof row.id === 'string' && !row._sync) await applyServerRows('products', [normalise(row)]).catch(() => 0);
    onDone(row);
  };
  return (
    <SidePanel title={translate(id ? 'Edit Item' : 'Add Item')} onClose={onClose}>
      {id
        ? <ItemEditor editId={id} addUnitRates={prefill?.unitRates} focus={focus} go={go} onSaved={() => void saved()} onCancel={onClose} />
        : <ItemEditor prefill={{ name, sellingPricePaise: null, unit: prefill?.unit ?? null, hsnCode: prefill?.hsnCode, purchasePricePaise: prefill?.purchasePricePaise, unitRates: prefill?.unitRates }}
          focus={focus} go={go} onCreated={(row) => void created(row)} onCancel={onClose} />}
    </SidePanel>
  );
}
