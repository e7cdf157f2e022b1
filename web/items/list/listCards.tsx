// The figure card and the card of rows the cloud refused, shared by the item list and the party
// desk: in a file of their own so that the party desk's code does not bring the item list's.
import { useMemo, useState } from 'react';
import { retryLocal, type LocalRow, type StoreName } from '../../cloud/localdb';
import { run as runSync } from '../../cloud/sync/run';
import { translate } from '../../i18n/translate';

export function RefusedCard<R extends LocalRow & { _error?: string | null }>({ rows, noun, nameOf, store }: { rows: readonly R[] | undefined; noun: string; nameOf: (r: R) => string; store: StoreName }) {
  const [busy, setBusy] = useState<string | null>(null);
  const refused = useMemo(() => (rows ?? []).filter((r) => r._sync === 'error'), [rows]);
  if (refused.length === 0) return null;
  return (
    <div className="card" role="alert" style={{ border: '1px solid var(--danger)', padding: '14px 18px', borderRadius: 14, marginBottom: 16 }}>
      <div style={{ fontWeight: 600 }}>{`${refused.length} ${noun}${refused.length === 1 ? '' : 's'}${translate(' the server would not accept')}`}</div>
      {refused.map((r) => (
        <div key={r.id} className="between" style={{ marginTop: 6, gap: 8 }}>
          <span>{nameOf(r)} — <span className="muted">{r._error ?? ''}</span></span>
          <button type="button" className="btn" disabled={busy === r.id} onClick={async () => {
            setBusy(r.id);
            try { await retryLocal(store, r.id); void runSync().catch(() => undefined); } finally { setBusy(null); }
          }}>{busy === r.id ? translate('Trying…') : translate('Try again')}</button>
        </div>
      ))}
    </div>
  );
}

export function Kpi({ label, value, note, tone, onOpen }: { label: string; value: string; note?: string; tone?: 'accent' | 'danger' | 'success'; onOpen?: () => void }) {
  const action = onOpen ? { role: 'button', tabIndex: 0, title: translate('Show the batches'), onClick: onOpen,
    onKeyDown: (e: { key: string }) => { if (e.key === 'Enter') onOpen(); } } : {};
  return (
    <div className="card kpi" style={{ padding: '12px 16px', borderRadius: 12, minWidth: 150, flex: 1, cursor: onOpen ? 'pointer' : undefined }} {...action}>
      <div className="muted" style={{ fontSize: 12 }}>{label}</div>
      <div style={{ fontSize: 20, fontWeight: 700, color: tone ? `var(--${tone})` : undefined }}>{value}</div>
      {note && <div className="muted" style={{ fontSize: 11.5 }}>{note}</div>}
    </div>
  );
}
