// The credit limit of one person, and paying out (or setting off) the commission due to them.
import { useState } from 'react';
import { newIdempotencyKey } from '../../cloud/ids';
import { translate } from '../../i18n/translate';
import { formatMoney, toPaise } from '../../shell/format';
import { Modal } from '../../shell/kit/Modal';
import { rupeesShort } from '../../shell/kit/numbers';
import { useAction } from '../../shell/kit/useAction';
import { saveMechanicRate, settleCommission, type CommissionMode, type CommissionRow, type PaymentSource } from './api';
import { dueAmountText } from './rules';

const OFFLINE = 'You are offline — this needs the internet.';

export function CreditLimitDialog({ row, online, onClose, onSaved }: {
  row: CommissionRow; online: boolean; onClose: () => void; onSaved: () => void;
}) {
  const [text, setText] = useState(row.creditLimitPaise !== null ? rupeesShort(row.creditLimitPaise) : '');
  const action = useAction();
  const paise = toPaise(text);
  const put = async (limit: number | null) => {
    const ok = await action.run(() => saveMechanicRate({ contactId: row.contactId, rateBps: row.rateBps, creditLimitPaise: limit }));
    if (ok) { onClose(); onSaved(); }
  };
  return (
    <Modal title={`${translate('Credit limit')} · ${row.name}`} onClose={onClose}>
      <p className="muted" style={{ fontSize: 13 }}>{translate('Bills to this mechanic are checked against this limit by the credit rule in Billing rules.')}</p>
      <label className="commission-field">{translate('Credit limit')}{' '}
        <input inputMode="decimal" value={text} onChange={(e) => setText(e.target.value)} style={{ width: 140 }} />{' ₹'}
      </label>
      {!online && <div className="muted">{translate(OFFLINE)}</div>}
      {action.error && <div className="error" role="alert">{action.error}</div>}
      <div className="row commission-actions">
        <button type="button" className="btn primary" disabled={!online || action.busy || paise === null || paise <= 0}
          onClick={() => paise !== null && void put(paise)}>{translate('Save')}</button>
        <button type="button" className="btn" disabled={!online || action.busy || row.creditLimitPaise === null}
          onClick={() => void put(null)}>{translate('Remove the limit')}</button>
      </div>
    </Modal>
  );
}

export function PayCommissionDialog({ row, online, onClose, onPaid }: {
  row: CommissionRow; online: boolean; onClose: () => void; onPaid: () => void;
}) {
  const [amount, setAmount] = useState(dueAmountText(row.duePaise));
  const [mode, setMode] = useState<CommissionMode>('PAID');
  const [source, setSource] = useState<PaymentSource>('CASH');
  // One key for every try of this dialog: a payout whose reply was lost is not made twice.
  const [key] = useState(newIdempotencyKey);
  const action = useAction();
  const confirm = async () => {
    const paise = toPaise(amount);
    if (paise === null || paise <= 0) { action.setError(translate('Enter an amount')); return; }
    const ok = await action.run(() => settleCommission(mode === 'PAID'
      ? { contactId: row.contactId, amountPaise: paise, mode, paymentSource: source }
      : { contactId: row.contactId, amountPaise: paise, mode }, key));
    if (ok) { onClose(); onPaid(); }
  };
  const modeLabel = (m: CommissionMode) => translate(m === 'PAID' ? 'Pay commission' : 'Adjust in khata');
  return (
    <Modal title={`${translate('Commission due')} · ${row.name}`} onClose={onClose}>
      <div className="commission-due"><b>{formatMoney(row.duePaise)}</b></div>
      <label className="commission-field">{translate('Amount')}{' '}
        <input inputMode="decimal" value={amount} onChange={(e) => setAmount(e.target.value)} style={{ width: 140 }} />
      </label>
      <div className="row commission-modes">
        {(['PAID', 'ADJUSTED'] as const).map((m) => (
          <button key={m} type="button" className="btn commission-mode" aria-pressed={mode === m} onClick={() => setMode(m)}>{modeLabel(m)}</button>
        ))}
      </div>
      {mode === 'PAID' && (
        <label className="commission-field">{translate('Paid from')}{' '}
          <select value={source} onChange={(e) => setSource(e.target.value as PaymentSource)}>
            <option value="CASH">{translate('Cash')}</option>
            <option value="UPI">{translate('UPI')}</option>
            <option value="BANK">{translate('Bank')}</option>
          </select>
        </label>
      )}
      {!online && <div className="muted">{translate(OFFLINE)}</div>}
      {action.error && <div className="error" role="alert">{action.error}</div>}
      <div className="row commission-actions">
        <button type="button" className="btn primary" disabled={!online || action.busy} onClick={() => void confirm()}>{modeLabel(mode)}</button>
      </div>
    </Modal>
  );
}
