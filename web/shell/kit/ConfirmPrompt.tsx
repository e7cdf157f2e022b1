// The dialog the cloud asks for before a guarded change: a reason, the app-lock PIN, or both.
// Rendered once by the application root; it holds the prompt slot while mounted.
import { useEffect, useRef, useState } from 'react';
import { translate } from '../../i18n/translate';
import { Modal } from './Modal';
import { registerConfirmPrompt, type ConfirmAnswer, type ConfirmRequest } from '../../cloud/confirm';
import { stepUpWithPin } from '../../cloud/endpoints/businesses';

interface Open {
  request: ConfirmRequest;
  answer: (a: ConfirmAnswer | null) => void;
}

export function confirmTitle(r: ConfirmRequest): string {
  return r.needPin ? translate('Confirm with your PIN') : translate('Why are you changing this?');
}

export function confirmLead(r: ConfirmRequest): string {
  if (r.lead) return r.lead;
  if (r.needPin && r.needReason) {
    return translate('This bill is finished. Your shop asks for your PIN and a reason before it is changed. Both are saved in its history.');
  }
  if (r.needPin) return translate('This bill is finished. Your shop asks for your PIN before it is changed.');
  return translate("The reason is saved in the bill's history, and printed on a cancelled copy.");
}

/** What is wrong with the fields, or null when they may be sent. */
export function confirmProblem(r: ConfirmRequest, reason: string, pin: string): string | null {
  if (r.needReason && reason.trim() === '') return translate('Write a reason first.');
  if (r.needPin && !/^\d{4,6}$/.test(pin)) return translate('Enter your 4 to 6 digit PIN.');
  return null;
}

export function ConfirmPrompt({ screenKey, exchangePin = stepUpWithPin }:
  { screenKey?: unknown; exchangePin?: (pin: string) => Promise<string> }) {
  const [open, setOpen] = useState<Open | null>(null);
  const [reason, setReason] = useState('');
  const [pin, setPin] = useState('');
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const current = useRef<Open | null>(null);

  const close = (a: ConfirmAnswer | null) => {
    const o = current.current;
    current.current = null;
    setOpen(null);
    o?.answer(a);
  };

  useEffect(() => registerConfirmPrompt((request) => new Promise<ConfirmAnswer | null>((resolve) => {
    // A newer request replaces the one on screen, which is answered as cancelled.
    current.current?.answer(null);
    const o = { request, answer: resolve };
    current.current = o;
    setReason('');
    setPin('');
    setProblem(null);
    setBusy(false);
    setOpen(o);
  })), []);

  useEffect(() => () => { current.current?.answer(null); current.current = null; }, []);

  const firstScreen = useRef(screenKey);
  useEffect(() => {
    if (firstScreen.current === screenKey) return;
    firstScreen.current = screenKey;
    if (current.current) close(null);
  }, [screenKey]);

  if (!open) return null;
  const r = open.request;

  const confirm = async () => {
    const wrong = confirmProblem(r, reason, pin);
    if (wrong) { setProblem(wrong); return; }
    setBusy(true);
    setProblem(null);
    let stepUpToken: string | undefined;
    if (r.needPin) {
      try {
        stepUpToken = await exchangePin(pin);
      } catch (error) {
        if (current.current !== open) return;
        setBusy(false);
        setPin('');
        setProblem((error as Error)?.message || translate('That did not work'));
        return;
      }
    }
    if (current.current !== open) return;
    const answer: ConfirmAnswer = {};
    if (reason.trim()) answer.reason = reason.trim();
    if (stepUpToken) answer.stepUpToken = stepUpToken;
    close(answer);
  };

  return (
    <Modal title={confirmTitle(r)} onClose={() => close(null)}>
      <p className="muted">{r.message}</p>
      <p>{confirmLead(r)}</p>
      {r.needReason && (
        <label className="field">
          <span>{translate('Reason')}</span>
          <input type="text" maxLength={240} value={reason} autoFocus
            placeholder={translate('For example: wrong rate typed')}
            onChange={(e) => setReason(e.target.value.slice(0, 240))} />
        </label>
      )}
      {r.needPin && (
        <label className="field">
          <span>{translate('Your app-lock PIN')}</span>
          <input type="password" inputMode="numeric" autoComplete="off" value={pin} autoFocus={!r.needReason}
            placeholder={translate('Your app-lock PIN')} aria-label={translate('Your app-lock PIN')}
            onChange={(e) => setPin(e.target.value.replace(/\D/g, '').slice(0, 6))} />
        </label>
      )}
      {problem && <p className="error" role="alert">{problem}</p>}
      <div className="row" style={{ justifyContent: 'flex-end', gap: 8, marginTop: 12 }}>
        <button type="button" className="btn" onClick={() => close(null)}>{translate('Cancel')}</button>
        <button type="button" className="btn primary" disabled={busy} onClick={() => { void confirm(); }}>
          {busy ? translate('Please wait…') : translate('Confirm')}
        </button>
      </div>
    </Modal>
  );
}
