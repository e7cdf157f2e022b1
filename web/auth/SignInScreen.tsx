// The sign-in page: password, or a 6-digit code by e-mail, or Google inside the desktop shell;
// the second step and the password reset run as dialogs over it.
import { lazy, Suspense, useEffect, useState } from 'react';
import { isPackagedBuild } from '../cloud/bridge';
import { setRememberMe } from '../cloud/session';
import { translate, translateWith } from '../i18n/translate';
import { LogoTile, BrandName, ParentBrand, ThemePill } from '../shell/look/brand';
import type { Theme } from '../shell/look/theme';
import { Switch } from '../shell/frame/Switch';
import { authErrorText, takeSigninNotice } from './errorText';
import { GoogleSignInButton } from './GoogleSignInButton';
import { loginWithOtp, loginWithPassword, sendOtp, type SignInOutcome } from './service';
import { FeatureBar, LanguagePicker, PolicySentence, SignInArt } from './SignInParts';
import './signin.css';

// The dialogs over the page load after its first paint, not with it; by the time one is asked
// for it is normally there already, and until then nothing is drawn in its place.
const dialogSources = [() => import('./TwoStepDialog'), () => import('./PasswordReset'), () => import('./PrivacyNotice')] as const;
const TwoStepDialog = lazy(() => dialogSources[0]().then((m) => ({ default: m.TwoStepDialog })));
const PasswordReset = lazy(() => dialogSources[1]().then((m) => ({ default: m.PasswordReset })));
const PrivacyNotice = lazy(() => dialogSources[2]().then((m) => ({ default: m.PrivacyNotice })));

function loadDialogsSoon(): () => void {
  const t = setTimeout(() => { for (const load of dialogSources) void load().catch(() => undefined); }, 300);
  return () => clearTimeout(t);
}

function EyeIcon({ open }: { open: boolean }) {
  return (
    <svg width="18" height="18" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="1.9" strokeLinecap="round" aria-hidden="true">
      <path d="M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12z" />
      <circle cx="12" cy="12" r="3" />
      {!open && <path d="M4 20L20 4" />}
    </svg>
  );
}

export type SignInProps = {
  onSignedIn: (needsBusiness: boolean) => void;
  theme: Theme;
  onSetTheme: (t: Theme) => void;
  onCreateAccount?: () => void;
};

export function SignInScreen({ onSignedIn, theme, onSetTheme }: SignInProps) {
  const [mode, setMode] = useState<'password' | 'otp'>('password');
  const [identifier, setIdentifier] = useState('');
  const [password, setPassword] = useState('');
  const [shown, setShown] = useState(false);
  const [sentTo, setSentTo] = useState<string | null>(null);
  const [code, setCode] = useState('');
  const [remember, setRemember] = useState(isPackagedBuild);
  const [notice, setNotice] = useState<string | null>(takeSigninNotice);
  const [resetOpen, setResetOpen] = useState(false);
  const [policyOpen, setPolicyOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [twoStep, setTwoStep] = useState<{ setup: boolean } | null>(null);
  useEffect(loadDialogsSoon, []);

  const finish = (o: SignInOutcome) => {
    if (o.twoStep) setTwoStep(o.twoStep);
    else onSignedIn(o.needsBusiness);
  };

  // Every attempt, Google's included, goes through here.
  const run = async (call: () => Promise<SignInOutcome | void>) => {
    setRememberMe(remember);
    setBusy(true);
    setError(null);
    try {
      const o = await call();
      if (o) finish(o);
    } catch (e) {
      setError(authErrorText(e, translate('Sign in failed')));
    } finally {
      setBusy(false);
    }
  };

  const submit = () => {
    if (busy) return;
    const id = identifier.trim();
    if (mode === 'password') { void run(() => loginWithPassword(id, password)); return; }
    if (sentTo === null) {
      if (!id.includes('@')) {
        setError(translate('Codes by SMS are not switched on yet. Enter your email address and we will send it there.'));
        return;
      }
      void run(async () => { await sendOtp(id, 'login'); setSentTo(id); });
      return;
    }
    void run(() => loginWithOtp(sentTo, code));
  };

  const switchMode = (m: 'password' | 'otp') => { setMode(m); setError(null); };
  const submitText = busy ? translate('Please wait…')
    : mode === 'password' ? translate('Sign In')
      : sentTo === null ? translate('Send code') : translate('Verify & Sign In');
  const submitOff = busy || (mode === 'otp' && sentTo !== null && !/^\d{6}$/.test(code));

  return (
    <div className="auth">
      <div className="auth-hero">
        <div className="auth-left">
          <div className="auth-brand-row">
            <LogoTile size={46} />
            <BrandName style={{ fontSize: 19 }} />
          </div>
          <div className="auth-headline">{translate('The counter for the till, on its own computer or phone.')}</div>
          <SignInArt />
          <ParentBrand />
        </div>
        <div className="auth-right">
          <form className="auth-card" noValidate onSubmit={(e) => { e.preventDefault(); submit(); }}>
            <LanguagePicker />
            {notice && <div className="muted" role="status" style={{ textAlign: 'right' }}>{notice}</div>}
            <h1 style={{ fontSize: 26 }} translate="no">Palvento — by Quorvel</h1>
            <div>{translate('Welcome back')}</div>
            <div className="auth-tabs" role="tablist">
              <button type="button" role="tab" aria-selected={mode === 'password'} className={mode === 'password' ? 'active' : ''} onClick={() => switchMode('password')}>{translate('Email / Mobile')}</button>
              <button type="button" role="tab" aria-selected={mode === 'otp'} className={mode === 'otp' ? 'active' : ''} onClick={() => switchMode('otp')}>{translate('Use OTP')}</button>
            </div>
            {error && <div className="error" role="alert">{error}</div>}
            <div className="input-wrap">
              <input autoFocus required autoComplete="username" value={identifier} readOnly={sentTo !== null}
                aria-label={mode === 'password' ? translate('Email or mobile number') : translate('Email address')}
                placeholder={mode === 'password' ? translate('Email or mobile — e.g. 98250 12345') : `${translate('Email — e.g. ')}asha@example.com`}
                onChange={(e) => setIdentifier(e.target.value)} />
            </div>
            {mode === 'password' && (
              <>
                <div className="input-wrap">
                  <input type={shown ? 'text' : 'password'} required autoComplete="current-password" aria-label={translate('Password')}
                    placeholder={translate('Password')} value={password} onChange={(e) => setPassword(e.target.value)} />
                  <button type="button" className="btn link" aria-pressed={shown} aria-label={shown ? translate('Hide password') : translate('Show password')}
                    onClick={() => setShown((s) => !s)}><EyeIcon open={!shown} /></button>
                </div>
                <div className="between auth-remember">
                  <span className="row" style={{ gap: 8, alignItems: 'center' }}>
                    <Switch checked={remember} onChange={setRemember} label={translate('Remember me')} />
                    <span>{translate('Remember me')}</span>
                  </span>
                  <button type="button" className="btn link" onClick={() => { setResetOpen(true); setError(null); }}>{translate('Forgot password?')}</button>
                </div>
              </>
            )}
            {mode === 'otp' && sentTo === null && (
              <p className="muted">{translate("We'll send a 6-digit code to your")} <b>{translate('email address')}</b>{translate('. Codes by SMS are coming — a mobile number still signs you in with your password.')}</p>
            )}
            {mode === 'otp' && sentTo !== null && (
              <>
                <div className="input-wrap">
                  <input autoFocus required inputMode="numeric" autoComplete="one-time-code" aria-label={translate('6-digit code')}
                    placeholder={translate('6-digit code — e.g. 482913')} style={{ letterSpacing: '0.3em' }} value={code}
                    onChange={(e) => setCode(e.target.value.replace(/\D/g, '').slice(0, 6))} />
                </div>
                <div className="between">
                  <span className="muted">{translateWith('Sent to {0}', sentTo)}</span>
                  <button type="button" className="btn link" onClick={() => { setSentTo(null); setCode(''); setError(null); }}>{translate('Change / resend')}</button>
                </div>
              </>
            )}
            <button type="submit" className="btn primary" style={{ width: '100%' }} disabled={submitOff}>{submitText}</button>
            <PolicySentence onOpen={() => setPolicyOpen(true)} />
            <div className="auth-or"><span>{translate('or continue with')}</span></div>
            <GoogleSignInButton busy={busy} run={(call) => { void run(call); }} />
          </form>
          <ThemePill theme={theme} onSetTheme={onSetTheme} />
        </div>
      </div>
      <FeatureBar />
      <Suspense fallback={null}>
      {twoStep && <TwoStepDialog setup={twoStep.setup} onCancel={() => setTwoStep(null)} onDone={(o) => { setTwoStep(null); onSignedIn(o.needsBusiness); }} />}
      {resetOpen && (
        <PasswordReset identifier={identifier.trim()} onClose={() => setResetOpen(false)}
          onDone={(email) => {
            setResetOpen(false); setMode('password'); setIdentifier(email); setPassword('');
            setNotice(translate('Password changed. Sign in with the new one.'));
          }} />
      )}
      {policyOpen && <PrivacyNotice onClose={() => setPolicyOpen(false)} />}
      </Suspense>
    </div>
  );
}
