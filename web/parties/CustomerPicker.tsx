// The counter's customer picker: the walk-in choice and up to 8 parties matching name or phone.
import { useState } from 'react';
import { translate } from '../i18n/translate';
import { Modal } from '../shell/kit/Modal';
import { isWalkIn } from './walkIn';

export interface PartyRow {
  id: string;
  serverId?: string | null;
  type?: string;
  displayName?: string;
  name?: string;
  legalName?: string;
  phone?: string;
  gstin?: string | null;
  stateCode?: string | null;
  deletedAt?: string | null;
  [k: string]: unknown;
}

export function partyName(p: PartyRow): string {
  return String(p.displayName || p.name || '');
}

export function customerOf(p: PartyRow): { id: string; name: string; stateCode: string | null; gstin: string | null } {
  return { id: p.id, name: partyName(p), stateCode: p.stateCode ?? null, gstin: p.gstin ?? null };
}

/** The chosen customer's name as the counter shows it: none for no customer or the walk-in. */
export function chosenName(p: PartyRow | null | undefined): string | null {
  return p && !isWalkIn(p) ? partyName(p) || null : null;
}

export function matchCustomers(parties: readonly PartyRow[], text: string): PartyRow[] {
  const t = text.trim().toLowerCase();
  return parties
    .filter((p) => !p.deletedAt && p.type !== 'VENDOR')
    .filter((p) => `${partyName(p)} ${p.phone ?? ''}`.toLowerCase().includes(t))
    .slice(0, 8);
}

export function CustomerPicker({ parties, onPick, onClose }: {
  parties: readonly PartyRow[] | undefined; onPick: (id: string | null) => void; onClose: () => void;
}) {
  const [text, setText] = useState('');
  return (
    <Modal title={translate('Customer')} onClose={onClose}>
      <div className="pos-dlg">
        <input autoFocus aria-label={translate('Find a customer by name or phone')} placeholder={translate('Find a customer by name or phone')}
          value={text} onChange={(e) => setText(e.target.value)} />
        <button type="button" className="pos-opt" onClick={() => onPick(null)}>{translate('Walk-in')}</button>
        {parties === undefined ? <div className="pos-next">{translate('Reading…')}</div> : (
          <div className="pos-rows">
            {matchCustomers(parties, text).map((p) => (
              <button key={p.id} type="button" className="pos-row-item" onClick={() => onPick(p.id)}>
                {partyName(p)}{p.phone ? ` · ${p.phone}` : ''}
              </button>
            ))}
          </div>
        )}
      </div>
    </Modal>
  );
}
