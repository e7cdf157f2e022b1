// A plain frame for the root's tests: a rail that opens desks (one of them a set-up screen),
// the frame note, and the open desk under a "Back to counter" bar.
import type { ReactNode } from 'react';
import { translate } from '../../i18n/translate';
import { businessName } from '../../cloud/endpoints/businesses';
import type { Business } from './services';
import type { Go } from '../frame/route';
import { screenTitle } from '../trade/menus';

export type CounterProps = {
  business: Business | null;
  go: Go;
  desk: ReactNode | null;
  onSignOut: () => void;
  frameNote: string | null;
};

export default function CounterFrame({ business, go, desk, onSignOut, frameNote }: CounterProps) {
  const trade = (business?.industryType as string | undefined) ?? null;
  return (
    <div className="counter">
      <nav className="counter-rail" aria-label={translate('Counter')}>
        <div className="counter-shop">{business ? businessName(business) : ''}</div>
        <button type="button" className="btn" aria-current={desk ? undefined : 'page'} onClick={() => go({ name: 'counter' })}>{translate('Counter')}</button>
        <button type="button" className="btn" onClick={() => go({ name: 'invoices' })}>{translate('Bill history')}</button>
        <button type="button" className="btn" onClick={() => go({ name: 'customers' })}>{translate('Customers')}</button>
        <button type="button" className="btn" onClick={() => go({ name: 'items' })}>{translate(screenTitle(trade, { name: 'items' }) ?? 'Items')}</button>
        <button type="button" className="btn" onClick={() => go({ name: 'settings' })}>{translate('Settings')}</button>
        <button type="button" className="btn" onClick={onSignOut}>{translate('Sign out')}</button>
      </nav>
      <main className="counter-stage">
        {frameNote && <div className="notice" role="status">{translate(frameNote)}</div>}
        {desk ? (
          <>
            <div className="desk-bar"><button type="button" className="btn" onClick={() => go({ name: 'counter' })}>{translate('Back to counter')}</button></div>
            {desk}
          </>
        ) : (
          <div className="empty">{translate('New sale')}</div>
        )}
      </main>
    </div>
  );
}
