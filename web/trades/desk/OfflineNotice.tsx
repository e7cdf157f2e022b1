// The notice above a desk's lists: offline, the changes waiting to be sent, and those refused.
import { translate, translateWith } from '../../i18n/translate';
import { useOnline } from '../../shell/state/hooks';
import { currentBusinessId } from '../../cloud/session';
import { clearRefused } from '../../cloud/keep/keep';
import { useKeepStatus } from '../../shell/kit/KeepPanel';

export function OfflineNotice({ what, serverFigures = false }: { what: string; serverFigures?: boolean }) {
  const online = useOnline();
  const shop = currentBusinessId();
  const status = useKeepStatus(shop);
  const waiting = status?.waiting ?? [];
  const refused = status?.refused ?? [];
  if (online && waiting.length === 0 && refused.length === 0) return null;
  const labels = [...new Set(waiting.map((w) => translate(w.label)))].join(' · ');
  return (
    <div className="notice desk-offline" role="status">
      {!online && (
        <div>{serverFigures
          ? translateWith('You are offline. {0} show what this computer saved the last time they were open. Making one needs the connection: the server works out the amounts and gives the number.', what)
          : translateWith('You are offline. {0} show what this computer saved the last time they were open. A change you make is saved here, gets its number and price when it reaches the server, and is sent when the connection returns.', what)}
        </div>
      )}
      {waiting.length > 0 && <div>{translateWith('{0} saved on this computer, waiting to be sent: {1}', waiting.length, labels)}</div>}
      {refused.length > 0 && (
        <div className="error">
          {refused.slice(0, 3).map((r) => `${translate(r.label)}: ${translate(r.reason)}`).join(' · ')}{' '}
          <button type="button" className="btn" onClick={() => { void clearRefused(shop); }}>{translate('OK')}</button>
        </div>
      )}
    </div>
  );
}
