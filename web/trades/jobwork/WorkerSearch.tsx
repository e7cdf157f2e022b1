// "Find the worker": suppliers from the second letter typed, the cloud's first page; a picked
// worker shows by name with "Change".
import { useEffect, useId, useState } from 'react';
import { translate } from '../../i18n/translate';
import { listContacts } from '../../cloud/endpoints/contacts';
import { itemsOf } from '../../cloud/endpoints/request';
import { PickBox, type PickRow } from '../../billing/editor/pickers';

export interface Worker { id: string; name: string }

const nameOf = (c: Record<string, unknown>): string => String(c.displayName || c.name || c.legalName || '');

export function WorkerSearch({ value, onPick }: { value: Worker | null; onPick: (w: Worker | null) => void }) {
  const id = useId();
  const [text, setText] = useState('');
  const [found, setFound] = useState<Record<string, unknown>[]>([]);
  const [busy, setBusy] = useState(false);
  const asked = text.trim();
  useEffect(() => {
    if (asked.length < 2) { setFound([]); return; }
    // An answer to an older search is dropped.
    let alive = true;
    setBusy(true);
    listContacts({ page: 1, search: asked, side: 'VENDOR' })
      .then((r) => { if (alive) setFound(itemsOf<Record<string, unknown>>(r)); })
      .catch(() => { if (alive) setFound([]); })
      .finally(() => { if (alive) setBusy(false); });
    return () => { alive = false; };
  }, [asked]);

  if (value) {
    return (
      <div className="row" style={{ gap: 8, alignItems: 'center' }}>
        <span className="pill neutral" data-worker>{value.name}</span>
        <button type="button" className="btn link" onClick={() => onPick(null)}>{translate('Change')}</button>
      </div>
    );
  }
  const rows: PickRow[] = asked.length < 2 ? [] : found.map((c) => ({
    key: String(c.id), main: nameOf(c), meta: String(c.gstin || c.phone || ''),
    pick: () => { onPick({ id: String(c.id), name: nameOf(c) }); setText(''); },
  }));
  const notes = asked.length < 2 ? null
    : busy ? <div className="pick-note">{translate('Searching…')}</div>
      : !rows.length ? <div className="pick-note">{translate('No supplier by that name')}</div> : null;
  return <PickBox id={`worker-${id}`} label={translate('Find the worker')} placeholder={translate('Find the worker')} text={text} onText={setText} rows={rows} notes={notes} />;
}
