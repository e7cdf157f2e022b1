// A plain frame for the voice end-to-end test: a rail that opens the voice and search desks.
import type { ReactNode } from 'react';
import { translate } from '../web/i18n/translate';
import type { Go } from '../web/shell/frame/route';

type Props = { go: Go; desk: ReactNode | null; onSignOut: () => void };

export default function VoiceFrame({ go, desk, onSignOut }: Props) {
  return (
    <div className="counter">
      <nav className="counter-rail" aria-label={translate('Counter')}>
        <button type="button" className="btn" onClick={() => go({ name: 'voice' })}>{translate('Voice Invoice')}</button>
        <button type="button" className="btn" onClick={() => go({ name: 'search' })}>{translate('Search')}</button>
        <button type="button" className="btn" onClick={onSignOut}>{translate('Sign out')}</button>
      </nav>
      <main className="counter-stage">{desk}</main>
    </div>
  );
}
