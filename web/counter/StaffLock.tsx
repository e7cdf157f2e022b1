// "Who is at the counter?": the lock over the counter, and the manager's approval dialog.
import { useState } from 'react';
import { translate, translateWith, plural } from '../i18n/translate';
import { Modal } from '../shell/kit/Modal';
import { isReachable } from '../cloud/api';
import { ApiError } from '../cloud/errors';
import { checkStaffPin } from '../cloud/endpoints/counter';
import { PinPad, useLockSeconds } from './PinPad';
import { actionWord, approversFor, ROLE_WORDS } from './roles';
import { currentStaff, lockedForMs, logApproval, saveTry, setCurrentStaff, verifyStaffPin, type CounterStaff } from './staff';

function StaffTiles({ staff, shop, onPick }: { staff: CounterStaff[]; shop: string | null; onPick: (s: CounterStaff) => void }) {
  useLockSeconds(() => 0);
  return (
    <div className="pos-lock-tiles">
      {staff.map((s) => {
        const left = Math.ceil(lockedForMs(shop, s.id) / 1000);
        return (
          <button key={s.id} type="button" className="pos-opt" onClick={() => onPick(s)}>
            <strong>{s.name}</strong>
            <span>{s.posRole ? translate(ROLE_WORDS[s.posRole]) : ''}</span>
            {left > 0 && <span>{translateWith('Locked for {0} s', left)}</span>}
          </button>
        );
      })}
    </div>
  );
}

export function StaffPinLock({ shop, staff, shopName }: { shop: string | null; staff: CounterStaff[]; shopName: string }) {
  const people = staff.filter((s) => s.isActive && s.pin);
  const [who, setWho] = useState<CounterStaff | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const locked = useLockSeconds(() => (who ? lockedForMs(shop, who.id) : 0));
  const check = async (pin: string) => {
    if (!who) return;
    setBusy(true);
    const ok = await verifyStaffPin(pin, who.pin);
    setBusy(false);
    saveTry(shop, who.id, ok);
    if (ok) setCurrentStaff(who);
    else setError(translate('That PIN is not right.'));
  };
  return (
    <div className="pos-lock" role="dialog" aria-modal="true" aria-label={translate('Counter locked')}>
      <h1>{shopName}</h1>
      {!who ? (
        <>
          <p>{translate('Who is at the counter?')}</p>
          <StaffTiles staff={people} shop={shop} onPick={(s) => { setWho(s); setError(null); }} />
        </>
      ) : (
        <>
          <p><strong>{who.name}</strong></p>
          <PinPad onPin={(p) => { void check(p); }} busy={busy} lockedSeconds={locked} error={error} onTyped={() => setError(null)} />
          <button type="button" className="btn link" onClick={() => { setWho(null); setError(null); }}>{translate('Someone else')}</button>
        </>
      )}
    </div>
  );
}

/** What a failed cloud check says; null means fall back to the check on this computer. */
export function cloudPinRefusal(e: unknown): string | null {
  if (!(e instanceof ApiError) || e.status === 404 || e.status === 401 || e.status >= 500) return null;
  const d = (e.details ?? {}) as Record<string, unknown>;
  const code = d.code;
  if (code === 'PIN_LOCKED' || e.status === 429) {
    const s = d.retryAfterSeconds;
    if (typeof s !== 'number') return translate('Too many wrong PINs. Wait a few minutes, then try again.');
    if (s > 90) return translateWith('Too many wrong PINs. Try again in {0} minutes.', Math.ceil(s / 60));
    return translateWith('Too many wrong PINs. Try again in {0} seconds.', s);
  }
  if (code === 'PIN_WRONG') {
    const left = d.triesLeft;
    return typeof left === 'number'
      ? plural('That PIN is not right. {0} try left.', 'That PIN is not right. {0} tries left.', left)
      : translate('That PIN is not right.');
  }
  return e.message;
}

export function ManagerPinPrompt({ shop, staff, action, onOk, onClose }: {
  shop: string | null; staff: CounterStaff[]; action: string; onOk: () => void; onClose: () => void;
}) {
  const approvers = approversFor(staff, action);
  const [who, setWho] = useState<CounterStaff | null>(approvers.length === 1 ? approvers[0] : null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const locked = useLockSeconds(() => (who ? lockedForMs(shop, who.id) : 0));
  const approve = (by: CounterStaff) => {
    logApproval(shop, { at: new Date().toISOString(), action, by: by.name, asked: currentStaff()?.name ?? '' });
    onOk();
  };
  const check = async (pin: string) => {
    if (!who) return;
    setBusy(true);
    try {
      if (isReachable()) {
        try {
          await checkStaffPin(who.id, pin, action);
          approve(who);
          return;
        } catch (e) {
          const text = cloudPinRefusal(e);
          if (text) { setError(text); return; }
        }
      }
      const ok = await verifyStaffPin(pin, who.pin);
      saveTry(shop, who.id, ok);
      if (ok) approve(who);
      else setError(translate('That is not a manager’s PIN.'));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal title={translate('Manager’s PIN needed')} onClose={onClose}>
      <div className="pos-dlg">
        <p>{translateWith('A manager must approve: {0}', translate(actionWord(action)))}</p>
        {!who ? (
          <StaffTiles staff={approvers} shop={shop} onPick={setWho} />
        ) : (
          <>
            <p><strong>{who.name}</strong></p>
            <PinPad onPin={(p) => { void check(p); }} busy={busy} lockedSeconds={locked} error={error} onTyped={() => setError(null)} />
            {approvers.length > 1 && <button type="button" className="btn link" onClick={() => setWho(null)}>{translate('Someone else')}</button>}
          </>
        )}
      </div>
    </Modal>
  );
}
