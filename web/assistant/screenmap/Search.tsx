// The Search screen: the words typed are matched against the screen map; choosing a match opens it.
import { useMemo, useState } from 'react';
import { translate } from '../../i18n/translate';
import type { Route } from '../../shell/frame/route';
import { getRegistrationType } from '../../trades/tradeStore';
import { SCREEN_MAP, searchScreens, type ScreenMapEntry } from './map';

export const SCREEN_LIMIT = 8;

// Screens of GST work a shop's registration has no use for: no returns or e-invoices without a
// GSTIN, and a composition shop files neither GSTR-1 nor GSTR-3B.
const HIDDEN_BY_REGISTRATION: Readonly<Record<string, ReadonlySet<string>>> = {
  unregistered: new Set(['gst', 'gstCompliance', 'eInvoice']),
  composition: new Set(['gst', 'eInvoice']),
};

export function screensForRegistration(map: ReadonlyArray<ScreenMapEntry>, registrationType: string | null): ReadonlyArray<ScreenMapEntry> {
  const hidden = HIDDEN_BY_REGISTRATION[String(registrationType ?? '').trim().toLowerCase()];
  return hidden ? map.filter((s) => !hidden.has(s.id)) : map;
}

export function Search({ go }: { go: (r: Route) => void }) {
  const [term, setTerm] = useState('');
  const found = useMemo(() => (term.trim().length >= 2 ? searchScreens(screensForRegistration(SCREEN_MAP, getRegistrationType()), term, translate, SCREEN_LIMIT) : []), [term]);
  return (
    <div className="page">
      <h1>{translate('Search')}</h1>
      <input type="search" autoFocus value={term} onChange={(e) => setTerm(e.target.value)} aria-label={translate('Search')}
        placeholder={translate('Find a bill, customer or item')} style={{ width: '100%', maxWidth: 560 }} />
      {found.length > 0 && (
        <section style={{ marginTop: 14 }} aria-label={translate('Screens & settings')}>
          <h2 style={{ fontSize: 14 }}>{translate('Screens & settings')}</h2>
          <ul className="card" style={{ listStyle: 'none', padding: 0, margin: 0 }}>
            {found.map((s) => (
              <li key={s.id}>
                <button type="button" className="btn ghost" style={{ width: '100%', textAlign: 'left', display: 'block', padding: '8px 12px' }} onClick={() => go(s.route)}>
                  <strong>{translate(s.title)}</strong> <span className="muted">{translate(s.about)}</span>
                </button>
              </li>
            ))}
          </ul>
        </section>
      )}
    </div>
  );
}
