// The party cell of a document: the search while none is chosen (with "+ New customer" or
// "+ New supplier"), then the chosen party with "Edit" and "Change", and for a customer the note
// when it has no state saved. A supplier's cell may keep a typed name without a pick.
import { useState } from 'react';
import { translate } from '../../i18n/translate';
import { PartyQuickEdit } from '../../parties/PartyQuickEdit';
import { useLocalRows } from '../../shell/state/hooks';
import { DocCell, NoStateNotice } from './layout';
import { PartySearch, partyPickOf } from './pickers';

export interface DocParty { id: string; name: string }

type Prefill = Parameters<typeof PartyQuickEdit>[0]['prefill'];

export function DocPartyPicker({ value, onChange, locked = false, label, inputId = 'doc-party', nameTestId, side = 'CUSTOMER', typed, onTyped, chipTitle, prefill }: {
  value: DocParty | null;
  /** The pick (with the party's row), or null on "Change". */
  onChange: (p: DocParty | null, row?: Record<string, unknown>) => void;
  locked?: boolean; label?: string; inputId?: string; nameTestId?: string;
  side?: 'CUSTOMER' | 'VENDOR';
  /** The name typed in the search, kept by the document while nothing is picked. */
  typed?: string; onTyped?: (text: string) => void;
  chipTitle?: string;
  /** What a new party's form starts with beyond the typed name. */
  prefill?: Prefill;
}) {
  // The side panel: a new party ('' id) or the chosen one, and the field it opens on.
  const [panel, setPanel] = useState<{ id: string | null; focus?: string; name?: string } | null>(null);
  const contacts = useLocalRows('contacts');
  const row = (value ? contacts?.find((r) => r.id === value.id || r.serverId === value.id) ?? null : null) as { stateCode?: unknown; gstin?: unknown } | null;
  const picked = (p: Record<string, unknown>) => { setPanel(null); const { id, name } = partyPickOf(p); onChange({ id, name }, p); };
  const vendor = side === 'VENDOR';
  return (
    <DocCell label={label ?? translate('Customer')} htmlFor={value ? undefined : inputId} required kind="party">
      {value ? (
        <>
          <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
            <b data-testid={nameTestId} title={chipTitle}>{value.name}</b>
            <button type="button" className="btn link" onClick={() => setPanel({ id: value.id, focus: 'p-name' })}>
              {vendor ? translate('Edit supplier') : translate('Edit customer')}</button>
            {!locked && <button type="button" className="btn link" onClick={() => onChange(null)}>{translate('Change')}</button>}
          </div>
          {!vendor && <NoStateNotice contact={row} onFix={() => setPanel({ id: value.id, focus: 'p-state' })} />}
        </>
      ) : (
        <>
          <button type="button" className="btn link" onClick={() => setPanel({ id: null, name: typed?.trim() || undefined })}>
            {vendor ? translate('+ New supplier') : translate('+ New customer')}</button>
          <PartySearch id={inputId} side={side} initial={typed} onType={onTyped} onPick={(p) => onChange({ id: p.id, name: p.name }, p.row)}
            onAddNew={(t) => setPanel({ id: null, name: t })} />
        </>
      )}
      {panel && <PartyQuickEdit id={panel.id} name={panel.name} type={side} prefill={panel.id ? undefined : prefill} focus={panel.focus}
        onClose={() => setPanel(null)} onDone={picked} />}
    </DocCell>
  );
}
