// Paying a farmer: amount (the due by default), how it was paid, the day and a note.
import { useState } from 'react';
import { translate } from '../../i18n/translate';
import { istDay } from '../../shell/format';
import { signedRupees } from '../desk/amounts';
import { stripGrouping } from '../rules/mandi';
import { toPaise } from '../../shell/format';
import { MANDI_PAY_MODES } from './pattiRules';

export function MandiPayForm({ title, defaultPaise, busy, onPay }: {
  title: string; defaultPaise: number; busy: boolean; onPay: (body: Record<string, unknown>) => Promise<boolean>;
}) {
  const [amount, setAmount] = useState(() => (defaultPaise > 0 ? signedRupees(defaultPaise) : ''));
  const [source, setSource] = useState('BANK');
  const [day, setDay] = useState(() => istDay());
  const [notes, setNotes] = useState('');
  const paise = toPaise(stripGrouping(amount));
  const ok = paise !== null && paise > 0 && !!day;
  return (
    <form className="card mandi-pay" style={{ padding: '14px 16px', borderRadius: 14, marginTop: 14 }}
      onSubmit={(e) => {
        e.preventDefault();
        if (!ok || busy) return;
        const body: Record<string, unknown> = { amountPaise: paise, source, paidOn: day };
        if (notes.trim()) body.notes = notes.trim();
        void onPay(body);
      }}>
      <div style={{ fontWeight: 600, marginBottom: 8 }}>{title}</div>
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end' }}>
        <label className="field">{translate('Amount (₹)')}<input name="pay-amount" inputMode="decimal" value={amount} onChange={(e) => setAmount(e.target.value)} /></label>
        <label className="field">{translate('Paid by')}
          <select value={source} onChange={(e) => setSource(e.target.value)}>{MANDI_PAY_MODES.map((m) => <option key={m.key} value={m.key}>{translate(m.word)}</option>)}</select></label>
        <label className="field">{translate('Paid on')}<input type="date" value={day} onChange={(e) => setDay(e.target.value)} /></label>
        <label className="field" style={{ flex: '1 1 160px' }}>{translate('Notes')}<input maxLength={200} value={notes} onChange={(e) => setNotes(e.target.value)} /></label>
        <button type="submit" className="btn primary" disabled={!ok || busy}>{busy ? translate('Working…') : translate('Record the payment')}</button>
      </div>
    </form>
  );
}
