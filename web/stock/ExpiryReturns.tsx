// Stock that expires soon, grouped by the supplier it came from, turned into draft returns.
import { useEffect, useState } from 'react';
import { draftExpiryReturns, expiryDesk } from '../cloud/endpoints/stock';
import { daysLeftText } from '../items/editor/stockRules';
import { parseQtyMillis } from '../billing/helpers';
import { useOnline } from '../shell/state/hooks';
import { dateText, formatMoney } from '../shell/format';
import { plural, translate, translateWith } from '../i18n/translate';
import { stockErrorText, trimQtyText } from './stockRules';

export interface ExpiryRow {
  key: string; kind: string; batchId?: string; productId?: string; productName: string; batchNo?: string | null; expired: boolean;
  expDate?: string | null; daysLeft?: number | null; quantityInStock: string; unit?: string | null; valuePaise?: number | null;
  returnable: boolean; billNumber?: string | null;
}
interface Group { supplierId: string | null; supplierName: string | null; rows: ExpiryRow[] }
const EXPIRY_DAYS = [15, 30, 60, 90] as const;

/** A typed return quantity: empty (all of it), or a quantity above 0 and not above the stock. */
export function returnQtyOk(typed: string, inStock: string): boolean {
  const t = typed.trim();
  if (t === '') return true;
  const want = parseQtyMillis(t);
  const have = parseQtyMillis(inStock) ?? 0;
  return want !== null && want > 0 && want <= have;
}

export function returnBody(rows: readonly ExpiryRow[], qty: Readonly<Record<string, string>>) {
  return {
    items: rows.map((r) => {
      const q = (qty[r.key] ?? '').trim();
      return { ...(r.kind === 'batch' ? { batchId: r.batchId ?? r.key } : { productId: r.productId ?? r.key }), ...(q ? { quantity: q } : {}) };
    }),
  };
}

export function ExpiryReturns() {
  const online = useOnline();
  const [days, setDays] = useState(30);
  const [desk, setDesk] = useState<{ counts?: { expired?: number; soon?: number }; items?: Group[] } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [ticked, setTicked] = useState<Set<string>>(new Set());
  const [qty, setQty] = useState<Record<string, string>>({});
  const [busy, setBusy] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const [tick, setTick] = useState(0);
  useEffect(() => {
    if (!online) return;
    let live = true;
    expiryDesk(days).then((r) => { if (live) { setDesk(r as typeof desk); setError(null); } }, (e) => { if (live) setError(stockErrorText(e)); });
    return () => { live = false; };
  }, [days, online, tick]);

  const make = async (g: Group) => {
    const rows = g.rows.filter((r) => ticked.has(r.key));
    setBusy(true);
    try {
      const r = (await draftExpiryReturns(returnBody(rows, qty))) as { items?: Array<{ debitNoteId?: string | null; error?: string | null }> };
      const replies = r.items ?? [];
      const made = replies.filter((x) => x.debitNoteId).length;
      setNotice([plural('{0} draft return made', '{0} draft returns made', made),
        translate('They wait under Return to supplier — Debit Note, in the list under Drafts, for you to check and issue.'),
        ...replies.map((x) => x.error ?? '').filter(Boolean)].join(' '));
      setTicked(new Set());
      setQty({});
      setTick((n) => n + 1);
    } catch (e) {
      setNotice(stockErrorText(e));
    } finally {
      setBusy(false);
    }
  };

  const groups = desk?.items ?? [];
  const expired = desk?.counts?.expired ?? 0;
  return (
    <div className="card" style={{ padding: '18px 20px', borderRadius: 14 }}>
      <div className="between" style={{ gap: 8, flexWrap: 'wrap' }}>
        <h2 style={{ margin: 0, fontSize: 17 }}>{translate('Expiry & Returns')}</h2>
        <label className="field">
          <span>{translate('Days')}</span>
          <select value={days} onChange={(e) => setDays(Number(e.target.value))}>
            {EXPIRY_DAYS.map((d) => <option key={d} value={d}>{translateWith('{0} days', d)}</option>)}
          </select>
        </label>
      </div>
      <p className="muted" style={{ fontSize: 12.5 }}>{translate('Items with a best-before date and lots with an expiry date. Add the date on the item (Best before / expiry date) or when the stock comes in.')}</p>
      {!online ? <div className="muted">{translate('Expiry & Returns needs the internet.')}</div>
        : error ? <div className="error-text" role="alert">{error}</div>
          : !desk ? <div className="muted">{translate('Reading…')}</div>
            : groups.every((g) => g.rows.length === 0) ? <div className="muted">{translateWith('Nothing expires in the next {0} days.', days)}</div> : (
              <>
                <div style={{ marginBottom: 8 }}>
                  <b style={{ color: expired > 0 ? 'var(--danger)' : undefined }}>{translateWith('{0} expired', expired)}</b>
                  {' · '}{translateWith('{0} expire within {1} days', desk.counts?.soon ?? 0, days)}
                </div>
                {groups.map((g, gi) => {
                  const mine = g.rows.filter((r) => ticked.has(r.key));
                  const bad = mine.some((r) => !returnQtyOk(qty[r.key] ?? '', r.quantityInStock));
                  return (
                    <div key={g.supplierId ?? `none-${gi}`} className="card" style={{ padding: '12px 16px', borderRadius: 12, marginTop: 10 }}>
                      <div className="between" style={{ gap: 8, flexWrap: 'wrap' }}>
                        <b>{g.supplierName ?? translate('No purchase bill found')}</b>
                        <button type="button" className="btn primary" disabled={busy || mine.length === 0 || bad} onClick={() => void make(g)}>
                          {plural('Make {0} draft return', 'Make {0} draft returns', mine.length)}
                        </button>
                      </div>
                      {g.rows.map((r) => (
                        <div key={r.key} data-testid="expiry-row" style={{ padding: '6px 0', borderTop: '1px solid var(--line)', opacity: r.returnable ? 1 : 0.6 }}>
                          <label className="row" style={{ gap: 6, alignItems: 'flex-start' }}>
                            <input type="checkbox" disabled={!r.returnable} checked={ticked.has(r.key)}
                              onChange={() => setTicked((s) => { const n = new Set(s); if (n.has(r.key)) n.delete(r.key); else n.add(r.key); return n; })} />
                            <span>
                              {[`${r.productName}${r.batchNo ? ` · ${r.batchNo}` : ''}`,
                                r.expired ? translate('EXPIRED') : translateWith('Expires {0}', r.expDate ? dateText(r.expDate) : ''),
                                daysLeftText(r.daysLeft), translateWith('{0} in stock', `${trimQtyText(r.quantityInStock)} ${r.unit ?? ''}`.trim()),
                                r.valuePaise != null ? formatMoney(r.valuePaise) : '',
                                r.returnable ? translateWith('bill {0}', r.billNumber ?? '') : translate('no purchase bill — return by hand')].filter(Boolean).join(' · ')}
                            </span>
                          </label>
                          {ticked.has(r.key) && (
                            <input aria-label={translate('Quantity to return')} placeholder={translate('All of it')} value={qty[r.key] ?? ''}
                              style={{ marginLeft: 24, width: 120, borderColor: returnQtyOk(qty[r.key] ?? '', r.quantityInStock) ? undefined : 'var(--danger)' }}
                              onChange={(e) => setQty((q) => ({ ...q, [r.key]: e.target.value }))} />
                          )}
                        </div>
                      ))}
                    </div>
                  );
                })}
              </>
            )}
      {notice && <p role="status" style={{ marginTop: 10 }}>{notice}</p>}
    </div>
  );
}
