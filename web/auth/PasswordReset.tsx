// Password reset: a code by e-mail, then a new password that keeps the rule.
import { useState } from 'react';
import { translate } from '../i18n/translate';
import { Modal } from '../shell/kit/Modal';
import { authErrorText, passwordKeepsRule } from './errorText';
import { resetPassword, sendPasswordResetCode } from './service';

export function PasswordReset({ identifier, onClose, onDone }: { identifier: string; onClose: () => void; onDone: (email: string) => void }) {
  const [step, setStep] = useState<1 | 2>(1);
  const [email, setEmail] = useState(identifier.includes('@') ? identifier : '');
  const [code, setCode] = useState('');
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const run = async (fn: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    try { await fn(); } catch (e) { setError(authErrorText(e, translate('Sign in failed'))); } finally { setBusy(false); }
  };
  const weak = password !== '' && !passwordKeepsRule(password);
  const canSet = !busy && /^\d{6}$/.test(code) && password !== '' && passwordKeepsRule(password);

  return (
    <Modal title={translate('Reset your password')} onClose={onClose}>
      {error && <div className="error" role="alert">{error}</div>}
      {step === 1 ? (
        <form onSubmit={(e) => { e.preventDefault(); if (!busy && email.includes('@')) void run(async () => { await sendPasswordResetCode(email.trim()); setStep(2); }); }}>
          <label className="field">
            <span>{translate('Your email')}</span>
            <input type="email" autoFocus value={email} onChange={(e) => setEmail(e.target.value)} autoComplete="email" />
          </label>
          <div className="row" style={{ gap: 8, marginTop: 14, justifyContent: 'flex-end' }}>
            <button type="button" className="btn" onClick={onClose}>{translate('Cancel')}</button>
            <button type="submit" className="btn primary" disabled={busy || !email.includes('@')}>{busy ? translate('Sending…') : translate('Send reset code')}</button>
          </div>
        </form>
      ) : (
        <form onSubmit={(e) => { e.preventDefault(); if (canSet) void run(async () => { await resetPassword(email.trim(), code, password); onDone(email.trim()); }); }}>
          <p>{translate('If')} <b>{email.trim()}</b> {translate('has a Quorvel account, a 6-digit code is on its way. It can take a minute.')}</p>
          <label className="field">
            <span>{translate('6-digit code')}</span>
            <input inputMode="numeric" autoComplete="one-time-code" autoFocus value={code}
              onChange={(e) => setCode(e.target.value.replace(/\D/g, '').slice(0, 6))} />
          </label>
          <label className="field">
            <span>{translate('New password')}</span>
            <input type="password" autoComplete="new-password" value={password} onChange={(e) => setPassword(e.target.value)} />
          </label>
          {weak && <div className="muted" role="status">{translate('At least 8 characters, with a letter and a number.')}</div>}
          <div className="muted" style={{ fontSize: 12 }}>{translate('This signs you out on every other device.')}</div>
          <div className="row" style={{ gap: 8, marginTop: 14, justifyContent: 'flex-end' }}>
            <button type="button" className="btn" onClick={() => { setStep(1); setCode(''); }}>{translate('Send again')}</button>
            <button type="submit" className="btn primary" disabled={!canSet}>{busy ? translate('Saving…') : translate('Set new password')}</button>
          </div>
        </form>
      )}
    </Modal>
  );
}
