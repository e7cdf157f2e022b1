// The second step of a two-step sign-in: enrol an authenticator when asked, type its code (or a
// recovery code), and keep the recovery codes the service issues once.
import { useEffect, useState } from 'react';
import { translate } from '../i18n/translate';
import { Modal } from '../shell/kit/Modal';
import { setupTwoStep, verifyTwoStep, type SignInOutcome } from './service';

export function groupsOfFour(secret: string): string {
  return secret.replace(/\s+/g, '').match(/.{1,4}/g)?.join(' ') ?? '';
}

export function TwoStepDialog({ setup, onCancel, onDone }: { setup: boolean; onCancel: () => void; onDone: (o: SignInOutcome) => void }) {
  const [enrol, setEnrol] = useState<{ qrDataUrl: string; secret: string } | null>(null);
  const [enrolError, setEnrolError] = useState<string | null>(null);
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [saved, setSaved] = useState<SignInOutcome | null>(null);

  useEffect(() => {
    if (!setup) return;
    let alive = true;
    setupTwoStep().then((r) => { if (alive) setEnrol(r); },
      (e: unknown) => { if (alive) setEnrolError(e instanceof Error && e.message ? e.message : translate('That did not work')); });
    return () => { alive = false; };
  }, [setup]);

  if (saved?.recoveryCodes) {
    const codes = saved.recoveryCodes;
    const finish = () => onDone(saved);
    return (
      <Modal title={translate('Save these recovery codes now')} onClose={finish}>
        <p>{translate('Each one lets you in once if you lose your phone. They will not be shown again.')}</p>
        <div style={{ columns: 2, fontFamily: 'var(--font-mono, monospace)', userSelect: 'all' }}>
          {codes.map((c) => <div key={c}>{c}</div>)}
        </div>
        <div className="row" style={{ gap: 8, marginTop: 14, justifyContent: 'flex-end' }}>
          <button type="button" className="btn" onClick={() => { void navigator.clipboard?.writeText(codes.join('\n')).catch(() => {}); }}>{translate('Share or save them')}</button>
          <button type="button" className="btn primary" onClick={finish}>{translate('I have saved them')}</button>
        </div>
      </Modal>
    );
  }

  const enough = code.replace(/[\s-]/g, '').length >= 6;
  const submit = async () => {
    if (busy || !enough) return;
    setBusy(true);
    setError(null);
    try {
      const outcome = await verifyTwoStep(code);
      if (outcome.recoveryCodes) setSaved(outcome);
      else onDone(outcome);
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : translate('That did not work'));
      setCode('');
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal title={translate('Two-step login')} onClose={onCancel}>
      <p>{setup
        ? translate('Your shop asks owners and admins to use two-step login. Add Quorvel to an authenticator app, then type the code it shows.')
        : translate('Open your authenticator app and type the 6-digit code for Quorvel. Lost your phone? Type a recovery code instead.')}</p>
      {setup && enrol && (
        <div style={{ textAlign: 'center' }}>
          <img src={enrol.qrDataUrl} width={170} height={170} alt={translate('Scan this with your authenticator app')} />
          <div className="muted">{translate('Or type this key:')}</div>
          <code style={{ userSelect: 'all' }}>{groupsOfFour(enrol.secret)}</code>
        </div>
      )}
      {setup && enrolError && <div className="error" role="alert">{enrolError}</div>}
      {error && <div className="error" role="alert">{error}</div>}
      <form onSubmit={(e) => { e.preventDefault(); void submit(); }}>
        <input aria-label={translate('Code')} placeholder={translate('Code')} maxLength={11} autoFocus autoComplete="one-time-code"
          value={code} onChange={(e) => setCode(e.target.value)} />
        <div className="row" style={{ gap: 8, marginTop: 14, justifyContent: 'flex-end' }}>
          <button type="button" className="btn" onClick={onCancel}>{translate('Cancel')}</button>
          <button type="submit" className="btn primary" disabled={busy || !enough}>{busy ? translate('Please wait…') : translate('Continue')}</button>
        </div>
      </form>
    </Modal>
  );
}
