// The offline keep in the counter's status strip: how many desk changes wait to be sent and how
// many the cloud refused, and a panel that lists them and clears the refused list.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { plural, translate } from '../../i18n/translate';
import { Modal } from './Modal';
import { dateTimeText } from '../format';
import { clearRefused, keepStatus, keepVersion, loadKeep, onKeepChange, type KeepStatus } from '../../cloud/keep/keep';
import '../../styles/keep.css';

/** The shop's queue and refused list, read again whenever the keep changes. */
export function useKeepStatus(shop: string | null): KeepStatus | null {
  useSyncExternalStore(onKeepChange, keepVersion, keepVersion);
  useEffect(() => { void loadKeep(); }, [shop]);
  return keepStatus(shop);
}

export function KeepStrip({ shop }: { shop: string | null }) {
  const status = useKeepStatus(shop);
  const [open, setOpen] = useState(false);
  if (!status) return null;
  const waiting = status.waiting.length;
  const refused = status.refused.length;
  return (
    <>
      {waiting > 0 && (
        <button type="button" className="pos-unsent pos-keep" onClick={() => setOpen(true)}>
          {plural('{0} change waiting to be sent', '{0} changes waiting to be sent', waiting)}
        </button>
      )}
      {refused > 0 && (
        <button type="button" className="pos-unsent pos-keep" data-state="bad" onClick={() => setOpen(true)}>
          {plural('{0} change refused', '{0} changes refused', refused)}
        </button>
      )}
      {open && <KeepPanel shop={shop} status={status} onClose={() => setOpen(false)} />}
    </>
  );
}

export function KeepPanel({ shop, status, onClose }: { shop: string | null; status: KeepStatus; onClose: () => void }) {
  const { waiting, refused } = status;
  return (
    <Modal title={translate('Changes made offline')} onClose={onClose} wide>
      <div className="keep-panel">
        <h3>{translate('Waiting to be sent')}</h3>
        {waiting.length === 0 ? <p className="muted">{translate('Nothing is waiting.')}</p> : (
          <>
            <p className="muted">{translate('These are sent in this order when the connection returns.')}</p>
            <ol className="keep-list">
              {waiting.map((w) => (
                <li key={w.id}><strong>{translate(w.label)}</strong> <span className="muted">{dateTimeText(w.at)}</span></li>
              ))}
            </ol>
          </>
        )}
        <h3>{translate('Refused by Quorvel')}</h3>
        {refused.length === 0 ? <p className="muted">{translate('Nothing was refused.')}</p> : (
          <>
            <p className="muted">{translate('These were not saved. Make them again once the reason is put right.')}</p>
            <ul className="keep-list" aria-label={translate('Refused by Quorvel')}>
              {refused.map((r) => (
                <li key={r.id}>
                  <strong>{translate(r.label)}</strong> <span className="muted">{dateTimeText(r.at)}</span>
                  <div className="keep-reason">{translate(r.reason)}</div>
                </li>
              ))}
            </ul>
          </>
        )}
        <div className="keep-actions">
          {refused.length > 0 && (
            <button type="button" className="btn" onClick={() => { void clearRefused(shop); }}>{translate('Clear the refused list')}</button>
          )}
          <button type="button" className="btn primary" onClick={onClose}>{translate('Close')}</button>
        </div>
      </div>
    </Modal>
  );
}
