// The batches that need doing something about: those expiring inside the cloud's window and
// those already expired, with what each holds and is worth.
import { useEffect, useState } from 'react';
import { batchesNearExpiry, expiredBatches } from '../../cloud/endpoints/stock';
import { getLang, markText, translate, translateWith } from '../../i18n/translate';
import { formatDate, formatMoney } from '../../shell/format';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { daysLeftText } from './stockRules';

export interface ActBatch {
  batchId: string; batchNo: string; expDate: string; productName: string; sku?: string | null;
  quantityInStock: string; valuePaise?: number | null; daysLeft?: number | null;
}

type Read<T> = { ok: true; value: T } | { ok: false; error: string } | undefined;

const items = (r: unknown): ActBatch[] => (Array.isArray((r as { items?: unknown })?.items) ? (r as { items: ActBatch[] }).items : []);
const failed = (e: unknown) => ({ ok: false as const, error: e instanceof Error && e.message ? e.message : translate(markText('That did not work. Try again.')) });

/** One batch's line: its number, expired or expires and the day, its SKU, and the days left. */
export function actBatchLine(b: ActBatch): string {
  const expired = typeof b.daysLeft === 'number' && b.daysLeft < 0;
  const line = translateWith(markText('Batch {0} · {1} {2}{3}'), b.batchNo, translate(expired ? 'expired' : 'expires'),
    formatDate(b.expDate, getLang()), b.sku ? ` · ${b.sku}` : '');
  const left = daysLeftText(b.daysLeft);
  return left ? `${line} · ${left}` : line;
}

function Column({ title, read, empty, danger }: { title: string; read: Read<ActBatch[]>; empty: string; danger?: boolean }) {
  return (
    <div style={{ display: 'grid', gap: 6, alignContent: 'start' }} aria-label={title} role="region">
      <b style={danger ? { color: 'var(--danger)' } : undefined}>{title}</b>
      {read === undefined ? <SkeletonRows count={3} />
        : !read.ok ? <div className="error" role="alert">{read.error}</div>
        : read.value.length === 0 ? <div className="muted">{translate(empty)}</div>
        : read.value.map((b) => (
          <div key={b.batchId} className="between" style={{ gap: 8, borderBottom: '1px solid var(--border, #eee)', padding: '4px 0' }}>
            <div><div>{b.productName}</div><div className="muted small">{actBatchLine(b)}</div></div>
            <div style={{ textAlign: 'right' }}><div>{b.quantityInStock}</div>
              {typeof b.valuePaise === 'number' && <div className="muted small">{formatMoney(b.valuePaise)}</div>}</div>
          </div>
        ))}
    </div>
  );
}

export function BatchesToActOn({ onClose }: { onClose: () => void; onSignedOut?: () => void }) {
  const [near, setNear] = useState<Read<ActBatch[]>>(undefined);
  const [days, setDays] = useState<number | null>(null);
  const [gone, setGone] = useState<Read<ActBatch[]>>(undefined);
  useEffect(() => {
    let live = true;
    batchesNearExpiry().then((r) => {
      if (!live) return;
      const d = Number((r as { days?: unknown })?.days);
      setDays(Number.isFinite(d) ? d : null);
      setNear({ ok: true, value: items(r) });
    }).catch((e: unknown) => live && setNear(failed(e)));
    expiredBatches().then((r) => live && setGone({ ok: true, value: items(r) })).catch((e: unknown) => live && setGone(failed(e)));
    return () => { live = false; };
  }, []);
  const title = translate('Batches to act on');
  return (
    <section className="card" style={{ padding: 12, display: 'grid', gap: 8 }} aria-label={title}>
      <div className="between"><b>{title}</b><button type="button" className="btn" onClick={onClose}>{translate('Close')}</button></div>
      <div style={{ display: 'grid', gap: 12, gridTemplateColumns: 'repeat(auto-fit, minmax(280px, 1fr))' }}>
        <Column title={days === null ? translate('Expiring soon') : translateWith(markText('Expiring within {0} days'), days)} read={near}
          empty={markText('Nothing expires inside the window.')} />
        <Column title={translate('Already expired')} read={gone} empty={markText('No expired stock on the shelf.')} danger />
      </div>
    </section>
  );
}
