// The lock screen over the whole window: the PIN from the keypad or the keyboard, checked on this
// computer or with the account, the waits after wrong PINs, and "Forgot PIN?", which signs in
// again and then sets a new PIN.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { switchBusiness } from '../../cloud/endpoints/businesses';
import { currentBusinessId, currentUserId } from '../../cloud/session';
import { translate, translateWith } from '../../i18n/translate';
import { LogoTile, ThemePill } from '../../shell/look/brand';
import type { Theme } from '../../shell/look/theme';
import { SignInScreen } from '../SignInScreen';
import { LockKeypad, NewPinForm, OldPinForm, PinDots } from './lockParts';
import { setAppLockPin, verifyPin } from './pin';
import {
  APP_LOCK_DEFAULTS, isValidPin, markSignedIn, MAX_PIN_FAILURES, mustVerifyPin, needsOldPin, pendingPin, pinLength,
  readAppLock, recordPinFailure, serverPinLength, setLocked, setMustVerifyPin, setNeedsOldPin, setPendingPin,
  writeAppLock, type AppLockRecord,
} from './record';
import {
  confirmWithOldPin, countdownText, lockedOutText, pushAppLock, reconcileAppLock, upgradeLegacyHash, verifyWithServer,
} from './serverCopy';
import '../signin.css';
import './lock.css';

export type LockMode = 'pin' | 'verify' | 'oldpin' | 'signin' | 'setnew';

export type LockScreenProps = {
  userId: string;
  theme: Theme;
  onSetTheme: (t: Theme) => void;
  onReauthed: (needsBusiness: boolean) => void;
};

export function initialMode(record: AppLockRecord): LockMode {
  if (record.needsSignIn) return 'signin';
  if (needsOldPin()) return 'oldpin';
  return mustVerifyPin() ? 'verify' : 'pin';
}

function wrongPinText(record: AppLockRecord): string {
  const left = MAX_PIN_FAILURES - record.failures;
  return translateWith('Wrong PIN. {0} {1} left before the PIN is cleared and you must sign in.', left,
    left === 1 ? translate('try') : translate('tries'));
}

const noop = () => {};

export function LockScreen({ userId, theme, onSetTheme, onReauthed }: LockScreenProps) {
  const [record, setRecord] = useState(() => readAppLock(userId));
  const [mode, setMode] = useState<LockMode>(() => initialMode(readAppLock(userId)));
  const [typed, setTypedState] = useState('');
  const [message, setMessage] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [shopAtMount] = useState(currentBusinessId);
  const [, tick] = useState(0);
  const typedRef = useRef('');
  const busyRef = useRef(false);
  // A silent try of this entry was wrong and is not counted yet: it is once the entry is edited
  // back or given up, so trying short PINs one after another is never free.
  const missed = useRef(false);

  useEffect(() => {
    const t = setInterval(() => tick((n) => n + 1), 1000);
    return () => clearInterval(t);
  }, []);

  const wait = Math.max(0, record.lockedUntil - Date.now());
  const known = mode === 'verify' ? serverPinLength() : mode === 'pin' ? pinLength(record.length) : null;
  const dots = known ?? 6;
  const complete = (pin: string) => (known ? pin.length === known : isValidPin(pin));

  const setTyped = (pin: string) => { typedRef.current = pin; setTypedState(pin); };

  /** Counts one wrong PIN on this computer and says what it means. */
  const countFailure = useCallback(() => {
    const next = recordPinFailure(readAppLock(userId), Date.now());
    writeAppLock(userId, next);
    setRecord(next);
    if (next.needsSignIn) {
      setTyped('');
      setMode('signin');
      setMessage(null);
    } else {
      setMessage(wrongPinText(next));
    }
  }, [userId]);

  const settleMissed = useCallback(() => {
    if (!missed.current) return;
    missed.current = false;
    countFailure();
  }, [countFailure]);

  // Given up: the screen goes away or the window is left with a wrong short PIN typed.
  useEffect(() => {
    const leave = () => {
      if (document.visibilityState === 'hidden' && missed.current) { settleMissed(); setTyped(''); }
    };
    const gone = () => { if (missed.current) { settleMissed(); setTyped(''); } };
    document.addEventListener('visibilitychange', leave);
    window.addEventListener('pagehide', gone);
    return () => {
      document.removeEventListener('visibilitychange', leave);
      window.removeEventListener('pagehide', gone);
      if (missed.current) {
        missed.current = false;
        writeAppLock(userId, recordPinFailure(readAppLock(userId), Date.now()));
      }
    };
  }, [userId, settleMissed]);

  const unlock = async (pin: string) => {
    const rec = readAppLock(userId);
    const hadLength = pinLength(rec.length) !== null;
    writeAppLock(userId, { ...rec, failures: 0, lockedUntil: 0, length: pin.length, ...(hadLength ? {} : { synced: false }) });
    if ((!hadLength || !rec.synced) && !pendingPin(userId)) setPendingPin(userId, { pin, currentPin: pin, guessed: !rec.synced });
    missed.current = false;
    await upgradeLegacyHash(userId, pin).catch(noop);
    reconcileAppLock(userId).catch(noop);
    setLocked(false);
  };

  const submit = async (pin: string) => {
    if (busyRef.current || readAppLock(userId).lockedUntil > Date.now() || !complete(pin)) return;
    setTyped('');
    missed.current = false;
    busyRef.current = true;
    setBusy(true);
    try {
      if (mode === 'verify') {
        let r: string;
        try { r = await verifyWithServer(userId, pin); } catch { r = 'error'; }
        if (r === 'ok') { setRecord(readAppLock(userId)); setLocked(false); return; }
        setMessage(r === 'wrong' ? translate('Wrong PIN. Try again.')
          : r === 'locked' ? lockedOutText()
            : r === 'offline' ? translate('Connect to the internet once to open Quorvel on this computer.')
              : translate('Could not check the PIN right now. Try again.'));
      } else if (await verifyPin(pin, readAppLock(userId))) {
        await unlock(pin);
      } else {
        countFailure();
      }
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  };

  // A short PIN on a record that does not know its length: a right one opens at once, a wrong
  // one shows nothing yet.
  const trySilently = async (pin: string) => {
    if (await verifyPin(pin, readAppLock(userId))) { await unlock(pin); return; }
    if (typedRef.current.startsWith(pin)) missed.current = true;
  };

  // Submits by itself once the PIN is whole.
  useEffect(() => {
    if (mode !== 'pin' && mode !== 'verify') return;
    if (known) {
      if (typed.length === known) void submit(typed);
    } else if (mode === 'pin' && (typed.length === 4 || typed.length === 5)) {
      void trySilently(typed);
    } else if (typed.length === 6) {
      void submit(typed);
    }
  }, [typed]); // eslint-disable-line react-hooks/exhaustive-deps

  const disabled = busy || wait > 0;
  const digit = (d: string) => {
    if (disabled || typedRef.current.length >= dots) return;
    setTyped(typedRef.current + d);
  };
  const del = () => {
    if (!typedRef.current) return;
    setTyped(typedRef.current.slice(0, -1));
    settleMissed();
  };

  const keys = useRef({ digit, del, enter: () => { void submit(typedRef.current); } });
  keys.current = { digit, del, enter: () => { void submit(typedRef.current); } };
  // Listening from the moment the screen is on the page, so no key typed at once is lost.
  useLayoutEffect(() => {
    if (mode !== 'pin' && mode !== 'verify') return;
    const onKey = (e: KeyboardEvent) => {
      if (e.ctrlKey || e.metaKey || e.altKey) return;
      if (/^[0-9]$/.test(e.key)) { e.preventDefault(); keys.current.digit(e.key); }
      else if (e.key === 'Backspace') { e.preventDefault(); keys.current.del(); }
      else if (e.key === 'Enter') { e.preventDefault(); keys.current.enter(); }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [mode]);

  const forgot = () => {
    settleMissed();
    setTyped('');
    setMessage(null);
    setMode('signin');
  };

  const reauthed = async (needsBusiness: boolean) => {
    markSignedIn();
    if (currentUserId() !== userId) {
      setLocked(false);
      onReauthed(needsBusiness);
      return;
    }
    if (shopAtMount && currentBusinessId() !== shopAtMount) await switchBusiness(shopAtMount).catch(noop);
    const rec = readAppLock(userId);
    writeAppLock(userId, { ...APP_LOCK_DEFAULTS, lockAfterMin: rec.lockAfterMin, pendingOff: rec.pendingOff });
    setPendingPin(userId, null);
    setNeedsOldPin(false);
    setMustVerifyPin(false);
    await reconcileAppLock(userId).catch(noop);
    setRecord(readAppLock(userId));
    setMessage(null);
    setMode('setnew');
  };

  const done = () => { setLocked(false); onReauthed(false); };

  if (mode === 'signin') {
    return (
      <>
        <div className="lock-signin-note" role="status">
          <span>{record.needsSignIn
            ? translate('Too many wrong PINs on this device — sign in to your account to open the app.')
            : translate('Forgot your PIN? Sign in to your account, then set a new one.')}</span>
          {!record.needsSignIn && (
            <button type="button" className="btn link" onClick={() => setMode(initialMode(readAppLock(userId)))}>{translate('Back to PIN')}</button>
          )}
        </div>
        <SignInScreen onSignedIn={(n) => { void reauthed(n); }} theme={theme} onSetTheme={onSetTheme} />
      </>
    );
  }

  let heading = translate('Quorvel is locked');
  let lead = translate('Enter your PIN to continue.');
  let body;
  if (mode === 'verify' && record.pendingOff) lead = translate('Enter your PIN once more to finish turning off the app lock.');
  else if (mode === 'verify') lead = translate('Enter the PIN you set for this account.');
  if (mode === 'oldpin') {
    heading = translate('Finish saving your new PIN');
    lead = translate('Your new PIN has not reached your account yet. Enter the PIN you used before it, once, so your account takes the new one.');
    body = (
      <>
        <OldPinForm onCheck={async (previous) => {
          let r: string;
          try { r = await confirmWithOldPin(userId, previous); } catch { r = 'error'; }
          if (r === 'ok') { setRecord(readAppLock(userId)); setLocked(false); return null; }
          return r === 'wrong' ? translate('That is not your previous PIN.')
            : r === 'locked' ? lockedOutText()
              : r === 'offline' ? translate('Connect to the internet to finish saving your new PIN.')
                : translate('Could not check the PIN right now. Try again.');
        }} />
        <button type="button" className="btn link" onClick={forgot}>{translate('Forgot PIN?')}</button>
      </>
    );
  } else if (mode === 'setnew') {
    heading = translate('Set a new PIN');
    lead = translate('You are signed in. Choose a new PIN — it changes on all your devices signed in to this account.');
    body = (
      <>
        <NewPinForm onSave={async (pin) => {
          await setAppLockPin(userId, pin);
          pushAppLock(userId).catch(noop);
          done();
        }} />
        <button type="button" className="btn link" onClick={done}>
          {record.hash ? translate('Keep my current PIN') : translate('Not now — keep the lock off')}
        </button>
      </>
    );
  } else {
    const note = wait > 0 ? translateWith('Too many wrong PINs. Try again in {0}.', countdownText(wait)) : message;
    body = (
      <>
        <PinDots count={dots} typed={typed.length} known={known !== null} />
        <div className="lock-message" role="status" aria-live="polite">{note}</div>
        <LockKeypad disabled={disabled} canUnlock={complete(typed)} showUnlock={known === null}
          onDigit={digit} onDelete={del} onUnlock={() => { void submit(typedRef.current); }} />
        <button type="button" className="btn link" onClick={forgot}>{translate('Forgot PIN?')}</button>
      </>
    );
  }
  return (
    <div className="auth">
      <div className="auth-card lock-card">
        <LogoTile size={46} />
        <h1>{heading}</h1>
        <p className="muted">{lead}</p>
        {body}
      </div>
      <ThemePill theme={theme} onSetTheme={onSetTheme} />
    </div>
  );
}
