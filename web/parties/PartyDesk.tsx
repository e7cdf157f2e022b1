// The parties desk: the parties kept on this computer with a search, the add form, and a party's
// card opened beside the list.
import { useEffect, useMemo, useState } from 'react';
import { translate } from '../i18n/translate';
import { all, subscribe, type LocalRow } from '../cloud/localdb';
import { filterParties, type PartyRow } from '../cloud/filters/listFilters';
import { AddPartyForm, PartyCard } from './PartyForms';
import type { ContactType } from './rules';

type Row = Record<string, unknown>;

function useParties(): LocalRow[] | null {
  const [rows, setRows] = useState<LocalRow[] | null>(null);
  useEffect(() => {
    let live = true;
    const read = () => { void all('contacts').then((r) => { if (live) setRows(r); }); };
    read();
    const off = subscribe((c) => { if (c.store === 'contacts') read(); });
    return () => { live = false; off(); };
  }, []);
  return rows;
}

export function PartyList({ business, addParty }: { business?: Row | null; addParty?: unknown; go?: unknown; onSignedOut?: unknown }) {
  const rows = useParties();
  const [search, setSearch] = useState('');
  const [adding, setAdding] = useState<ContactType | null>(addParty === 'CUSTOMER' || addParty === 'VENDOR' || addParty === 'BOTH' ? addParty : null);
  const [open, setOpen] = useState<string | null>(null);
  const shown = useMemo(() => (filterParties(rows as unknown as PartyRow[] | undefined ?? undefined, search) ?? []).slice(0, 200) as unknown as LocalRow[], [rows, search]);
  return (
    <div className="desk party-desk" style={{ display: 'grid', gridTemplateColumns: open || adding ? 'minmax(260px, 1fr) minmax(320px, 2fr)' : '1fr', gap: 16 }}>
      <section>
        <div className="row">
          <input type="search" aria-label={translate('Search parties')} placeholder={translate('Search parties')} value={search} onChange={(e) => setSearch(e.target.value)} />
          <button type="button" className="btn primary" onClick={() => { setOpen(null); setAdding('CUSTOMER'); }}>{translate('Add customer')}</button>
        </div>
        {rows === null ? <p aria-busy="true">{translate('Loading…')}</p> : !shown.length ? <p>{translate('No parties yet.')}</p> : (
          <ul className="list" aria-label={translate('Parties')}>
            {shown.map((p) => (
              <li key={p.id}>
                <button type="button" className="btn link" onClick={() => { setAdding(null); setOpen(p.id); }}>
                  {String(p.displayName ?? '')}{p._sync === 'pending' ? ` · ${translate('not yet sent')}` : ''}
                </button>
                <small className="hint">{[p.phone, p.gstin].filter(Boolean).join(' · ')}</small>
              </li>
            ))}
          </ul>
        )}
      </section>
      {adding && (
        <section>
          <div className="between"><span /><button type="button" className="btn link" onClick={() => setAdding(null)}>{translate('Close')}</button></div>
          <AddPartyForm key={adding} business={business} initialType={adding}
            onAdded={(party) => { setAdding(null); if (typeof party.id === 'string') setOpen(party.id); }} />
        </section>
      )}
      {open && !adding && <section><PartyCard key={open} id={open} business={business} onClose={() => setOpen(null)} /></section>}
    </div>
  );
}
