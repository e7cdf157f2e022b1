// The party cell of a document: the search while none is chosen (with "+ New customer"), then the
// chosen party with "Edit customer" and "Change", and the note when it has no state saved.
import { useState } from 'react';
import { translate } from '../../i18n/translate';
import { PartyQuickEdit } from '../../parties/PartyQuickEdit';
import { useLocalRows } from '../../shell/state/hooks';
import { DocCell, NoStateNotice } from './layout';
import { PartySearch, partyPickOf } from './pickers';

export interface DocParty { id: string; name: string }

export function DocPartyPicker({ value, onChange, locked = false, label, inputId = 'doc-party', nameTestId }: {
  value: DocParty | null; onChange: (p: DocParty | null) => void; locked?: boolean; label?: string; inputId?: string; nameTestId?: string;
}) {
  // The side panel: a new party ('' id) or the chosen one, and the field it opens on.
  const [panel, setPanel] = useState<{ id: string | null; focus?: string; name?: string } | null>(null);
  const contacts = useLocalRows('contacts');
  const row = (value ? contacts?.find((r) => r.id === value.id || r.serverId === value.id) ?? null : null) as { stateCode?: unknown; gstin?: unknown } | null;
  const picked = (p: Record<string, unknown>) => { setPanel(null); const { id, name } = partyPickOf(p); onChange({ id, name }); };
  return (
    <DocCell label={label ?? translate('Customer')} htmlFor={value ? undefined : inputId} required kind="party">
      {value ? (
        <>
          <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
            <b data-testid={nameTestId}>{value.name}</b>
            <button type="button" className="btn link" onClick={() => setPanel({ id: value.id, focus: 'p-name' })}>{translate('Edit customer')}</button>
            {!locked && <button type="button" className="btn link" onClick={() => onChange(null)}>{translate('Change')}</button>}
          </div>
          <NoStateNotice contact={row} onFix={() => setPanel({ id: value.id, focus: 'p-state' })} />
        </>
      ) : (
        <>
          <button type="button" className="btn link" onClick={() => setPanel({ id: null })}>{translate('+ New customer')}</button>
          <PartySearch id={inputId} onPick={(p) => onChange({ id: p.id, name: p.name })} onAddNew={(t) => setPanel({ id: null, name: t })} />
        </>
      )}
      {panel && <PartyQuickEdit id={panel.id} name={panel.name} focus={panel.focus} onClose={() => setPanel(null)} onDone={picked} />}
    </DocCell>
  );
}
