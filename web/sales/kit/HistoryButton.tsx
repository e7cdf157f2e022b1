// The "History" button of a document: opens what the cloud kept of its issue and of every change
// made after it, with the reason given. Read from the cloud, so it needs a connection.
import { useState } from 'react';
import { trustHistory } from '../../cloud/endpoints/receipts';
import { getLang, markText, translate } from '../../i18n/translate';
import { formatDateTime, formatMoney } from '../../shell/format';
import { Modal } from '../../shell/kit/Modal';
import { useOnline } from '../../shell/state/hooks';
import { useLoad } from '../../shell/state/useLoad';
import { SkeletonRows } from '../../shell/state/Skeleton';

export type HistoryEntry = { at?: string | null; action?: string | null; reason?: string | null; totalPaise?: number | null };

const ACTIONS: Record<string, string> = {
  ISSUED: markText('Issued'), EDITED: markText('Changed'),
  // A lorry receipt's status moves.
  IN_TRANSIT: markText('In transit'), DELIVERED: markText('Delivered'), CANCELLED: markText('Cancelled'),
};

function HistoryList({ type, id }: { type: string; id: string }) {
  const load = useLoad(async () => {
    const r = (await trustHistory(type, id)) as { items?: HistoryEntry[] } | null;
    return Array.isArray(r?.items) ? r!.items : [];
  }, [type, id]);
  if (!load.data) return load.error ? <div className="error" role="alert">{load.error}</div> : <SkeletonRows count={3} />;
  if (load.data.length === 0) return <p className="muted">{translate('Nothing has been changed since it was made.')}</p>;
  return (
    <table className="table" style={{ width: '100%' }}>
      <thead><tr><th>{translate('When')}</th><th>{translate('What')}</th><th>{translate('Why')}</th><th className="num">{translate('Amount')}</th></tr></thead>
      <tbody>
        {load.data.map((h, i) => (
          <tr key={i} data-testid="history-row">
            <td>{h.at ? formatDateTime(h.at, getLang()) : ''}</td>
            <td>{translate(ACTIONS[h.action ?? ''] ?? h.action ?? '')}</td>
            <td>{h.reason ?? '—'}</td>
            <td className="num">{typeof h.totalPaise === 'number' ? formatMoney(h.totalPaise) : ''}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function HistoryButton({ type, id }: { type: string; id: string }) {
  const online = useOnline();
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" className="btn" disabled={!online} title={online ? undefined : translate('Needs a connection')} onClick={() => setOpen(true)}>
        {translate('History')}</button>
      {open && <Modal wide title={translate('History')} onClose={() => setOpen(false)}><HistoryList type={type} id={id} /></Modal>}
    </>
  );
}
