// The kitchen print queue as the tables, running-order and kitchen screens show it: tickets
// waiting, printed, and those saved but not printed with a way to print them again.
import { useSyncExternalStore } from 'react';
import { plural, translate, translateWith } from '../../i18n/translate';
import { dismissKitchenJob, kitchenQueueState, onKitchenQueue, retryKitchenJob } from '../../print';
import { kitchenFailureText, noticeSnapshots } from './printNotices';

const snapshot = noticeSnapshots(kitchenQueueState);

export function KitchenPrintNotices() {
  const { entries, waiting } = useSyncExternalStore(onKitchenQueue, snapshot, snapshot);
  if (entries.length === 0 && waiting === 0) return null;
  return (
    <div className="kitchen-print-notices" style={{ display: 'flex', flexDirection: 'column', gap: 6, marginBottom: 12 }}>
      {waiting > 0 && (
        <div className="notice" role="status" style={{ margin: 0 }}>
          {plural('Printing {0} kitchen ticket…', 'Printing {0} kitchen tickets…', waiting)}
        </div>
      )}
      {entries.map((e) => (e.ok ? (
        <div key={e.job.id} className="notice" role="status" style={{ margin: 0 }}>
          {translateWith('{0} printed.', translate(e.job.label))}
        </div>
      ) : (
        <div key={e.job.id} className="error" role="alert" style={{ margin: 0, display: 'flex', gap: 10, alignItems: 'center', flexWrap: 'wrap' }}>
          <span style={{ flex: '1 1 260px' }}>
            {translateWith('{0} saved, not printed: {1}', translate(e.job.label), kitchenFailureText(e.reason, e.job.stationName))}
          </span>
          <button type="button" className="btn" onClick={() => { void retryKitchenJob(e.job.id); }}>{translate('Print again')}</button>
          <button type="button" className="btn link" onClick={() => dismissKitchenJob(e.job.id)}>{translate('Dismiss')}</button>
        </div>
      )))}
    </div>
  );
}
