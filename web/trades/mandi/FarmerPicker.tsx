// The farmer field of the mandi screens: a supplier search whose "add new" opens the farmer form
// with the typed name; the saved farmer is picked at once. A chosen farmer shows as a chip.
import { useId, useState } from 'react';
import { createPortal } from 'react-dom';
import { translate } from '../../i18n/translate';
import { PartySearch, partyPickOf } from '../../billing/editor/pickers';
import { FarmerForm } from '../farmers/FarmerForm';

export interface Farmer { id: string; name: string; local?: boolean }

export function FarmerPicker({ value, onPick, autoFocus }: { value: Farmer | null; onPick: (f: Farmer | null) => void; autoFocus?: boolean }) {
  const id = useId();
  const [adding, setAdding] = useState<string | null>(null);
  if (value) {
    return (
      <div className="row mandi-chip" style={{ gap: 8 }}>
        <span className="pill neutral">{value.name}</span>
        <button type="button" className="btn link" onClick={() => onPick(null)}>{translate('Change')}</button>
      </div>
    );
  }
  return (
    <>
      <PartySearch id={`farmer-${id}`} side="VENDOR" autoFocus={autoFocus} onAddNew={(t) => setAdding(t)}
        onPick={(p) => onPick({ id: p.id, name: p.name, local: !p.row.serverId && typeof p.row._sync === 'string' })} />
      {/* Its own form, so it is put outside the form the picker sits in. */}
      {adding !== null && createPortal(
        <FarmerForm name={adding} onClose={() => setAdding(null)}
          onDone={(party) => {
            setAdding(null);
            const pick = partyPickOf(party);
            onPick({ id: pick.id, name: pick.name, local: !party.serverId && typeof party._sync === 'string' });
          }} />, document.body,
      )}
    </>
  );
}
