// The party side panel of documents: an existing party's compact card focused on a field, or the
// new-party form; the saved party is handed back to the document that asked.
import { translate } from '../i18n/translate';
import { applyServerRows, idsOf, normalise } from '../cloud/localdb';
import { SidePanel } from '../billing/editor/QuickAdd';
import { AddPartyForm, PartyCard } from './PartyForms';
import type { ContactType } from './rules';

type Row = Record<string, unknown>;

export function PartyQuickEdit({ id, name = '', prefill, type = 'CUSTOMER', business, focus, onDone, onClose }: {
  id?: string | null; name?: string; prefill?: Parameters<typeof AddPartyForm>[0]['prefill']; type?: ContactType;
  business?: Row | null; focus?: string; onDone: (party: Row) => void; onClose: () => void;
}) {
  if (id) {
    // After each saved change the party is read again from this computer; a deleted one closes the panel.
    const changed = async () => {
      const { row } = await idsOf('contacts', id).catch(() => ({ row: undefined }));
      if (row && !row.deletedAt && row.isActive !== false) onDone(row); else onClose();
    };
    return (
      <SidePanel title={translate('Edit party')} onClose={onClose}>
        <PartyCard id={id} compact focus={focus} business={business} onChanged={() => void changed()} onClose={onClose} />
      </SidePanel>
    );
  }
  const added = async (party: Row) => {
    if (typeof party.id === 'string' && !party._sync) await applyServerRows('contacts', [normalise(party)]).catch(() => 0);
    onDone(party);
  };
  return (
    <SidePanel title={translate(type === 'VENDOR' ? 'New supplier' : 'New customer')} onClose={onClose}>
      <AddPartyForm business={business} initialType={type} initialName={name} prefill={prefill} framed={false} onCancel={onClose}
        onAdded={(p) => void added(p)} />
    </SidePanel>
  );
}
