// This computer holds unsent work of another account or shop: send it under that account, or
// let the shop's owner discard it.
import { useId, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { explainError } from '../state/explain';
import { isShopOwner } from '../../cloud/owner';
import type { HeldWork } from './loading';
import { discardHeld, type RootServices } from './services';
import type { Dialogs } from '../kit/dialogs';

export function heldMainLine(h: HeldWork): string {
  const user = h.held.userName || translate('another account');
  const shop = h.held.name || translate('another shop');
  return h.unsynced.other > 0
    ? translateWith('This computer has {0} bill(s) and {1} other record(s) from {2} at {3} not yet sent.', h.unsynced.bills, h.unsynced.other, user, shop)
    : translateWith('This computer has {0} bill(s) from {1} at {2} not yet sent.', h.unsynced.bills, user, shop);
}

// A failed wipe says what failed; the owner message is only for "you are not the owner".
class WipeFailed extends Error {}

export function HeldWorkScreen({ held, services, dialogs, onSignInAs, onDiscarded }: {
  held: HeldWork; services: RootServices; dialogs: Dialogs; onSignInAs: () => void; onDiscarded: () => void;
}) {
  const titleId = useId();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const user = held.held.userName || translate('another account');
  const shop = held.held.name || translate('another shop');
  const ownerOnly = translateWith('Only the owner of {0} can discard these bills. Ask {1} to sign in and send them.', shop, user);

  const discard = async () => {
    setBusy(true);
    setError(null);
    try {
      if (!isShopOwner(held.held, await services.listMyBusinesses())) { setError(ownerOnly); return; }
      const yes = await dialogs.ask(translateWith(
        '{0} bill(s) and {1} other record(s) from {2} were never sent to the server. They will be deleted from this computer for good — enter them again from another device if they are needed.',
        held.unsynced.bills, held.unsynced.other, user));
      if (!yes) return;
      const outcome = await discardHeld({
        ...services,
        wipe: async () => { try { await services.wipe(); } catch (e) { throw new WipeFailed(e instanceof Error ? e.message : String(e)); } },
      }, held.held);
      if (outcome !== 'discarded') { setError(ownerOnly); return; }
      onDiscarded();
    } catch (e) {
      setError(e instanceof WipeFailed ? e.message : translate(explainError(e).body));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="auth">
      <div className="auth-card" role="alertdialog" aria-labelledby={titleId}>
        <h1 id={titleId} style={{ fontSize: 20 }}>{translate('Unsent bills on this computer')}</h1>
        <p style={{ fontSize: 14, fontWeight: 600 }}>{heldMainLine(held)}</p>
        <p className="muted" style={{ fontSize: 12.5 }}>{translate('They go up only under the account that made them. Nobody else can sign in on this computer until they are sent — or the shop owner discards them.')}</p>
        {error && <div className="error" role="alert">{error}</div>}
        <div style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
          <button type="button" className="btn primary" disabled={busy} onClick={onSignInAs}>{translateWith('Sign in as {0} to send them', user)}</button>
          <button type="button" className="btn danger" disabled={busy} onClick={() => { void discard(); }}>{busy ? '…' : translate('Discard them (shop owner only)')}</button>
        </div>
      </div>
    </div>
  );
}
