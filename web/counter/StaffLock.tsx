// "Who is at the counter?": the lock over the counter, and the manager's approval dialog.
import { startTransition, useRef, useState } from 'react';
import { translate, translateWith, plural } from '../i18n/translate';
import { Modal } from '../shell/kit/Modal';
import { isReachable } from '../cloud/api';
import { ApiError } from '../cloud/errors';
import { checkStaffPin } from '../cloud/endpoints/counter';
import { PinPad, useLockSeconds } from './PinPad';
import { actionWord, approversFor, hasPin, ROLE_WORDS } from './roles';
import { currentStaff, lockedForMs, logApproval, queueApproval, saveTry, setCurrentStaff, signApproval, verifyStaffPin, type CounterStaff } from './staff';
import { randomUuid } from '../cloud/ids';
import { afterPaint, holdSlices } from '../shell/slices';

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
  const people = staff.filter((s) => s.isActive && hasPin(s));
  const [who, setWho] = useState<CounterStaff | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const locked = useLockSeconds(() => (who ? lockedForMs(shop, who.id) : 0));
  // One check at a time, known at once: the busy pad is drawn only after the request has left.
  const checking = useRef(false);
  const check = async (pin: string) => {
    if (!who || checking.current) return;
    checking.current = true;
    // Online the cloud checks the PIN with its own lockout; the kept hash serves only offline.
    // Asked before any render, so the request is not held behind one.
    const asked = cloudCheck(who.id, pin, 'unlock', null);
    // Background work waits until the answer's screen is painted.
    const release = holdSlices();
    startTransition(() => setBusy(true));
    try {
      const cloud = await asked;
      if (cloud.done) {
        if (cloud.ok) setCurrentStaff(who);
        else setError(cloud.text);
        return;
      }
      const ok = await verifyStaffPin(pin, who.pin);
      saveTry(shop, who.id, ok);
      if (ok) setCurrentStaff(who);
      else setError(translate('That PIN is not right.'));
    } finally {
      checking.current = false;
      setBusy(false);
      afterPaint(release);
    }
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

type CloudAnswer = { done: false } | { done: true; ok: true; approvalId: string | null } | { done: true; ok: false; text: string };
type Target = { targetId: string; amountPaise: number | null };

/** The cloud's check when it can be reached; not done means check the kept hash instead. */
async function cloudCheck(id: string, pin: string, action: string, asked: string | null, target?: Target | null): Promise<CloudAnswer> {
  if (!isReachable()) return { done: false };
  try {
    const reply = await checkStaffPin(id, pin, action, asked, target) as { approvalId?: unknown } | null;
    return { done: true, ok: true, approvalId: typeof reply?.approvalId === 'string' ? reply.approvalId : null };
  } catch (e) {
    const text = cloudPinRefusal(e);
    return text === null ? { done: false } : { done: true, ok: false, text };
  }
}

/**
 * A manager's approval of `action`; with a `target`, of that one record and amount only. `onOk`
 * gets the cloud's approval id when the cloud checked the PIN (null when checked here, offline).
 */
export function ManagerPinPrompt({ shop, staff, action, target, onOk, onClose }: {
  shop: string | null; staff: CounterStaff[]; action: string; target?: Target | null; onOk: (approvalId: string | null) => void; onClose: () => void;
}) {
  const approvers = approversFor(staff, action);
  const [who, setWho] = useState<CounterStaff | null>(approvers.length === 1 ? approvers[0] : null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const locked = useLockSeconds(() => (who ? lockedForMs(shop, who.id) : 0));
  const approve = (by: CounterStaff, at: string, approvalId: string | null) => {
    logApproval(shop, { at, action, by: by.name, asked: currentStaff()?.name ?? '' });
    onOk(approvalId);
  };
  const check = async (pin: string) => {
    if (!who) return;
    setBusy(true);
    try {
      const asked = currentStaff()?.id ?? null;
      const cloud = await cloudCheck(who.id, pin, action, asked, target);
      if (cloud.done) {
        // The cloud recorded this approval itself.
        if (cloud.ok) approve(who, new Date().toISOString(), cloud.approvalId);
        else setError(cloud.text);
        return;
      }
      // Checked here only: the approval, signed with the PIN just typed, goes to the cloud with the next sync.
      const record = { id: randomUuid(), at: new Date().toISOString(), action, staffId: who.id, askedStaffId: asked,
        targetId: target?.targetId ?? null, amountPaise: target?.amountPaise ?? null };
      const proof = await signApproval(pin, who.pin, record);
      saveTry(shop, who.id, proof !== null);
      if (proof !== null) {
        await queueApproval(shop, { ...record, proof }).catch(() => undefined);
        approve(who, record.at, null);
      } else setError(translate('That is not a manager’s PIN.'));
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
