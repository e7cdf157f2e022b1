// The scanned bill's supplier among the shop's suppliers: matched by GSTIN, else by a name only one
// supplier has, each time the list loads, until the user types, picks or presses "Change". No
// match offers the quick party form filled from the scan.
import { useEffect, useMemo, useState } from 'react';
import { findSupplier } from '../../assistant/scan/draft';
import { listContacts } from '../../cloud/endpoints/contacts';
import { itemsOf } from '../../cloud/endpoints/request';
import { mergeRows, syncedOnly } from '../../cloud/filters/listFilters';
import { filterParties } from '../../cloud/filters/parties';
import { translate, translateWith } from '../../i18n/translate';
import { partyPickOf, type PartyPick } from '../../billing/editor/pickers';
import { PartyQuickEdit } from '../../parties/PartyQuickEdit';
import { useLocalRows } from '../../shell/state/hooks';
import type { ScanHeader } from './scanLines';

type Row = Record<string, unknown> & { id: string; serverId?: string | null; _sync?: string | null };
export type SupplierMatch = 'gstin' | 'name' | 'none';

/** The quick party form's start for a new supplier from the scan. */
export const newSupplierPrefill = (h: ScanHeader) => ({
  gstin: h.supplierGstin || undefined, phone: h.supplierPhone || undefined, address: h.supplierAddress || undefined, stateCode: h.supplierStateCode || undefined,
});

/** The shop's suppliers as the scan is matched among them: the local ones, then the cloud's answer for the scan's GSTIN and name. */
function useSuppliersFor(header: ScanHeader | null, online: boolean): Row[] | undefined {
  const local = useLocalRows('contacts') as Row[] | undefined;
  const [cloud, setCloud] = useState<Row[] | null>(null);
  useEffect(() => {
    if (!header || !online) return;
    let live = true;
    const asks = [header.supplierGstin, header.supplierName].filter((t) => t.trim() !== '')
      .map((search) => listContacts({ side: 'VENDOR', search }).then((r) => itemsOf<Row>(r), () => [] as Row[]));
    void Promise.all(asks).then((lists) => { if (live) setCloud(lists.flat()); });
    return () => { live = false; };
  }, [header, online]);
  return useMemo(() => {
    const mine = filterParties(online ? syncedOnly(local) : local, '', 'VENDOR');
    return cloud ? mergeRows(mine ?? [], cloud) : mine;
  }, [local, cloud, online]);
}

/**
 * Picks the scan's supplier whenever the list (re)loads while `active`; hands back how it matched,
 * or null until a list is there. Two suppliers with the same name are no match by name.
 */
export function useScanSupplier(header: ScanHeader | null, active: boolean, online: boolean, pick: (p: PartyPick, by: 'gstin' | 'name') => void): SupplierMatch | null {
  const list = useSuppliersFor(active ? header : null, online);
  const [match, setMatch] = useState<SupplierMatch | null>(null);
  useEffect(() => {
    if (!active || !header || !list) return;
    const hit = findSupplier(list.map((r) => ({ ...r, id: String(r.id) })), { name: header.supplierName, gstin: header.supplierGstin });
    if (hit) pick(partyPickOf(hit.contact), hit.by);
    setMatch(hit ? hit.by : 'none');
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [list, active]);
  return match;
}

export function ScanSupplierNote({ header, match, picked, typed, askWho, onNew }: {
  header: ScanHeader; match: SupplierMatch | null; picked: boolean; typed: boolean; askWho: boolean; onNew: (row: Record<string, unknown>) => void;
}) {
  const [adding, setAdding] = useState(false);
  return (
    <div className="pb-scan-supplier" data-testid="scan-supplier">
      {picked && match === 'gstin' && <span className="muted">{translate('Matched to your supplier by GSTIN.')}</span>}
      {picked && match === 'name' && <span className="muted">{translate('Matched to your supplier by name.')}</span>}
      {!picked && match === 'none' && header.supplierName && (
        <span>
          {translateWith('“{0}” is not in your suppliers yet.', header.supplierName)}{' '}
          <button type="button" className="btn link" onClick={() => setAdding(true)}>{translate('Add as new supplier')}</button>
        </span>
      )}
      {askWho && !picked && !typed && <div className="g-warn" role="status">{translate('The reader could not tell who sold you these goods. Pick the supplier.')}</div>}
      {adding && (
        <PartyQuickEdit name={header.supplierName} type="VENDOR" prefill={newSupplierPrefill(header)} onClose={() => setAdding(false)}
          onDone={(row) => { setAdding(false); onNew(row); }} />
      )}
    </div>
  );
}
