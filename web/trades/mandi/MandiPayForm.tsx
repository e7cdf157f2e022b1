// Paying or advancing a farmer: amount, how it was paid, the day and a note. Title, button and the
// fields' names are the caller's, so two forms can sit on one page.
import { useState } from 'react';
import { markText, translate } from '../../i18n/translate';
import { istDay, toPaise } from '../../shell/format';
import { signedRupees } from '../desk/amounts';
import { MANDI_PAY_MODES } from './pattiRules';

const BAD_AMOUNT = markText('Type the amount in rupees');

/** The amount as typed, in paise; grouping commas are not read here. */
export function payAmountOf(text: string): number | null {
  const p = toPaise(text.trim());
  return p !== null && p >= 1 ? p : null;
}

export function MandiPayForm({ title, button, idPrefix = 'pay', defaultPaise, busy, onPay, note }: {
  title: string; button?: string; note?: string; idPrefix?: string; defaultPaise: number; busy: boolean; onPay: (body: Record<string, unknown>) => Promise<boolean>;
}) {
  const [amount, setAmount] = useState(() => (defaultPaise > 0 ? signedRupees(defaultPaise) : ''));
  const [source, setSource] = useState('CASH');
  const [day, setDay] = useState(() => istDay());
  const [notes, setNotes] = useState('');
  const paise = payAmountOf(amount);
  const ok = paise !== null && !!day;
  return (
    <form className="card mandi-pay" data-pay-form={idPrefix} style={{ padding: '14px 16px', borderRadius: 14, marginTop: 14 }}
      onSubmit={(e) => {
        e.preventDefault();
        if (!ok || busy) return;
        const body: Record<string, unknown> = { amountPaise: paise, source, paidOn: day };
        if (notes.trim()) body.notes = notes.trim();
        void onPay(body).then((done) => { if (done) setNotes(''); });
      }}>
      <div style={{ fontWeight: 600, marginBottom: 8 }}>{title}</div>
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end' }}>
        <label className="field">{translate('Amount (₹)')}<input name={`${idPrefix}-amount`} inputMode="decimal" value={amount} onChange={(e) => setAmount(e.target.value)} />
          {amount.trim() !== '' && paise === null && <span className="error" style={{ fontSize: 12 }}>{translate(BAD_AMOUNT)}</span>}</label>
        <label className="field">{translate('Paid by')}
          <select name={`${idPrefix}-source`} value={source} onChange={(e) => setSource(e.target.value)}>{MANDI_PAY_MODES.map((m) => <option key={m.key} value={m.key}>{translate(m.word)}</option>)}</select></label>
        <label className="field">{translate('Paid on')}<input name={`${idPrefix}-day`} type="date" value={day} onChange={(e) => setDay(e.target.value)} /></label>
        <label className="field" style={{ flex: '1 1 160px' }}>{translate('Notes')}<input name={`${idPrefix}-notes`} maxLength={200} value={notes} onChange={(e) => setNotes(e.target.value)} /></label>
        <button type="submit" className="btn primary" disabled={!ok || busy}>{busy ? translate('Saving…') : (button ?? translate('Record the payment'))}</button>
      </div>
      {note && <div className="muted" style={{ fontSize: 12, marginTop: 8 }}>{note}</div>}
    </form>
  );
}
