// Spending a customer's store credit on an issued bill: at most what they hold and what the bill
// still owes; an empty box means the most that can be used.
import { useEffect, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney, rupeesText, toPaise } from '../../shell/format';
import { applyStoreCredit, storeCreditOf } from '../../cloud/endpoints/receipts';

export interface CreditUse { ok: boolean; paise: number | null; maxPaise: number }

/** The amount to use: the typed rupees, or the most when nothing is typed; ok from 1 paisa to the most. */
export function storeCreditUse(balancePaise: number, duePaise: number, typed: string | null): CreditUse {
  const maxPaise = Math.max(0, Math.min(balancePaise, duePaise));
  const paise = typed === null || typed.trim() === '' ? maxPaise : toPaise(typed);
  return { ok: paise !== null && paise >= 1 && paise <= maxPaise, paise, maxPaise };
}

const failText = (e: unknown) => (e instanceof Error && e.message ? e.message : translate('That did not work'));

export function UseStoreCredit({ billId, partyId, duePaise, onApplied, onSignedOut: _signedOut }: {
  billId: string; partyId: string; duePaise: number; onApplied: () => void; onSignedOut?: () => void;
}) {
  const [credit, setCredit] = useState<{ name?: string; balancePaise?: number } | null>(null);
  const [open, setOpen] = useState(false);
  const [typed, setTyped] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    storeCreditOf(partyId).then((c) => { if (live) setCredit(c as typeof credit); }, () => { if (live) setCredit(null); });
    return () => { live = false; };
  }, [partyId, duePaise]);
  const balance = credit?.balancePaise ?? 0;
  if (balance <= 0 || duePaise <= 0) return null;
  const use = storeCreditUse(balance, duePaise, typed);
  const use_ = async () => {
    if (!use.ok || use.paise === null) return;
    setBusy(true); setError(null);
    try {
      await applyStoreCredit({ invoiceId: billId, amountPaise: use.paise });
      setOpen(false); setTyped('');
      onApplied();
    } catch (e) { setError(failText(e)); } finally { setBusy(false); }
  };
  return (
    <div className="card no-print" role="region" aria-label={translate('Store credit')} style={{ padding: '12px 18px', borderRadius: 12, marginTop: 12, maxWidth: 860 }}>
      <div className="between" style={{ gap: 8, flexWrap: 'wrap' }}>
        <span>{translateWith('{0} has {1} store credit.', credit?.name || translate('Customer'), formatMoney(balance))}</span>
        {!open && <button type="button" className="btn" onClick={() => setOpen(true)}>{translate('Use store credit')}</button>}
      </div>
      {open && (
        <div className="row" style={{ gap: 8, marginTop: 8, flexWrap: 'wrap', alignItems: 'center' }}>
          <input className="input" inputMode="decimal" aria-label={translate('Store credit to use (₹)')} placeholder={rupeesText(use.maxPaise)}
            value={typed} onChange={(e) => setTyped(e.target.value)} style={{ width: 140 }} />
          <button type="button" className="btn primary" disabled={!use.ok || busy} onClick={() => void use_()}>
            {use.ok && use.paise !== null ? translateWith('Use {0}', formatMoney(use.paise)) : translate('Use store credit')}</button>
          <button type="button" className="btn" onClick={() => { setOpen(false); setTyped(''); setError(null); }}>{translate('Cancel')}</button>
          {!use.ok && <span className="error">{translateWith(' At most {0} can be used on this bill.', formatMoney(use.maxPaise))}</span>}
        </div>
      )}
      {error && <div className="error" role="alert" style={{ marginTop: 6 }}>{error}</div>}
    </div>
  );
}
