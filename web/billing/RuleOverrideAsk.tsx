// The reason dialog of a refused save: the refusal, the rule it breaks and, for the owner or an
// admin, a reason box whose confirm stays off until the reason has at least 10 letters.
import { useState } from 'react';
import { translate, translateWith } from '../i18n/translate';
import { Modal } from '../shell/kit/Modal';
import { isOwnerOrAdmin, isReasonLongEnough, MAX_OVERRIDE_REASON, MIN_OVERRIDE_REASON, ruleBreachText, type RuleRefusal } from './warnings';

export function RuleOverrideAsk({ message, refusal, role, busy, onSave, onClose }: {
  message: string; refusal: RuleRefusal; role: string | null; busy: boolean;
  onSave: (override: { code: string; reason: string }) => void; onClose: () => void;
}) {
  const [reason, setReason] = useState('');
  const cancel = refusal.code === 'CANCEL_AFTER_SENT';
  const may = refusal.canOverride && isOwnerOrAdmin(role);
  return (
    <Modal title={translate('This needs a reason')} onClose={onClose}>
      <p>{message}</p>
      <p className="g-danger" data-rule={refusal.ruleCode}>{ruleBreachText(refusal.ruleCode)}</p>
      {may ? (
        <>
          <textarea aria-label={translate('Reason')} maxLength={MAX_OVERRIDE_REASON} value={reason} style={{ width: '100%' }}
            placeholder={translateWith(cancel ? 'Why a credit note will not do (at least {0} letters)' : 'Why you are doing this anyway (at least {0} letters)', MIN_OVERRIDE_REASON)}
            onChange={(e) => setReason(e.target.value)} />
          <div className="row" style={{ marginTop: 8 }}>
            <button type="button" className="btn primary" disabled={busy || !isReasonLongEnough(reason)}
              onClick={() => onSave({ code: refusal.ruleCode, reason: reason.trim() })}>
              {translate(cancel ? 'Cancel it - I am responsible' : 'Save anyway - I am responsible')}
            </button>
            <button type="button" className="btn" onClick={onClose}>{translate('Do not save')}</button>
          </div>
        </>
      ) : (
        <>
          {refusal.canOverride && <p className="muted">{translate('Only the owner or an admin can change this.')}</p>}
          <button type="button" className="btn" onClick={onClose}>{translate('Do not save')}</button>
        </>
      )}
    </Modal>
  );
}
