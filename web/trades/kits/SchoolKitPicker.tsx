// The list of the shop's school kits: the cached list at once, the cloud's while online, and
// "Add to bill" for each.
import { useCallback, useEffect, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { Modal } from '../../shell/kit/Modal';
import { currentBusinessId } from '../../cloud/session';
import { cachedKits, kitParts, refreshKits, type SchoolKit } from './schoolKits';
import { SchoolKitForm } from './SchoolKitForm';

export function SchoolKitPicker({ shop, online, add, close }: { shop: string | null; online: boolean; add: (kit: SchoolKit) => void; close: () => void }) {
  const [kits, setKits] = useState<SchoolKit[] | null>(() => cachedKits(shop));
  const [failed, setFailed] = useState(false);
  // The kit being made (null) or changed; undefined while the list shows.
  const [editing, setEditing] = useState<SchoolKit | null | undefined>(undefined);
  const read = useCallback(() => {
    if (!shop || !online) return () => undefined;
    let live = true;
    setFailed(false);
    void refreshKits(shop, currentBusinessId).then((k) => { if (!live) return; if (k) setKits(k); else setFailed(true); });
    return () => { live = false; };
  }, [shop, online]);
  useEffect(() => read(), [read]);
  if (editing !== undefined) {
    return (
      <Modal title={translate('School kits')} onClose={close}>
        <SchoolKitForm kit={editing} cancel={() => setEditing(undefined)} done={() => { setEditing(undefined); read(); }} />
      </Modal>
    );
  }
  const needsNet = online ? undefined : translate('Needs the internet');
  return (
    <Modal title={translate('School kits')} onClose={close}>
      <p className="muted">{translate('A kit is a class-wise book list sold as one set at one price. Each book keeps its own GST on the bill.')}</p>
      {kits === null && !online && <div className="notice" role="status">{translate('Connect once to read your school kits.')}</div>}
      {kits === null && online && failed && (
        <div className="error" role="alert">
          {translate('Could not read the school kits.')}{' '}
          <button type="button" className="btn link" onClick={() => read()}>{translate('Try again')}</button>
        </div>
      )}
      {kits !== null && kits.length === 0 && <p>{translate('No school kits yet.')}</p>}
      {(kits ?? []).map((k) => {
        const { missing } = kitParts(k);
        const facts = [k.classLabel ? translateWith('Class {0}', k.classLabel) : '', translateWith('{0} items', k.lines.length),
          typeof k.kitPricePaise === 'number' ? translateWith('Kit price {0}', formatMoney(k.kitPricePaise)) : translate('Items at their own prices')].filter(Boolean);
        return (
          <div key={k.id} className="card" style={{ marginTop: 8 }}>
            <b>{k.name}</b>
            <div className="muted">{facts.join(' · ')}</div>
            {missing.length > 0 && <div className="g-warn">{translateWith('Not available now: {0}', missing.join(', '))}</div>}
            <div className="row" style={{ gap: 8 }}>
              <button type="button" className="btn primary" onClick={() => add(k)}>{translate('Add to bill')}</button>
              <button type="button" className="btn" disabled={!online} title={needsNet} onClick={() => setEditing(k)}>{translate('Change')}</button>
            </div>
          </div>
        );
      })}
      <button type="button" className="btn" style={{ marginTop: 8 }} disabled={!online} title={needsNet} onClick={() => setEditing(null)}>
        {translate('+ New school kit')}</button>
    </Modal>
  );
}
