// Placeholder start page until the real boot and application root land.
import { useSyncExternalStore } from 'react';
import { getLang, onLangChange, translate } from '../i18n/translate';
import { LogoTile } from './look/brand';

export function StartPage() {
  useSyncExternalStore(onLangChange, getLang);
  return (
    <main className="start-page">
      <LogoTile size={56} />
      <h1>Palvento</h1>
      <p id="start-status" className="muted">{translate('Starting…')}</p>
    </main>
  );
}
