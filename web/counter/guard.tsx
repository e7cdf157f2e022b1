// The counter's single guard: every guarded button runs, asks a manager's PIN, or is refused.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { translate, translateWith } from '../i18n/translate';
import { Modal } from '../shell/kit/Modal';
import type { CounterRules } from './config';
import { actionWord, approversFor, decideAction, type Cell, type CounterWho } from './roles';
import { currentStaff, hasPinStaff, onCurrentStaff, type CounterStaff } from './staff';
import { ManagerPinPrompt } from './StaffLock';
import { setCounterApprovals, type ApprovalNeed } from '../cloud/counterApproval';

export interface CounterGuard {
  guard: (action: string, run: () => void, check?: boolean) => void;
  can: (action: string) => Cell;
  /** Asks a manager's PIN for the action whatever the role's cell; refused when nobody could approve. */
  askManager: (action: string, run: () => void) => void;
  who: CounterWho;
  element: ReactNode;
}

export function useCurrentStaff(): CounterStaff | null {
  return useSyncExternalStore(onCurrentStaff, currentStaff, currentStaff);
}

type Open = {
  kind: 'pin' | 'no'; action: string; run: (approvalId: string | null) => void;
  /** A write the cloud asked a manager for: the approval is of that record and amount, and closing drops the write. */
  target?: ApprovalNeed; dropped?: () => void;
} | null;

export function RefusalDialog({ action, onClose }: { action: string; onClose: () => void }) {
  return (
    <Modal title={translate('Not allowed here')} onClose={onClose}>
      <p>{translateWith('Your counter role does not allow this: {0}. Ask a manager or the owner.', translate(actionWord(action)))}</p>
      <div className="row"><button type="button" className="btn primary" autoFocus onClick={onClose}>{translate('OK')}</button></div>
    </Modal>
  );
}

export function useCounterGuard(shop: string | null, staff: CounterStaff[] | undefined,
  rules: Pick<CounterRules, 'managerPinFor'> | null): CounterGuard {
  const person = useCurrentStaff();
  const list = staff ?? [];
  const who: CounterWho = { role: person?.posRole ?? null, noPinStaff: !hasPinStaff(list) };
  const effectiveRules = rules ?? { managerPinFor: [] };
  const can = (action: string) => decideAction(who, action, effectiveRules, approversFor(list, action).length > 0);
  const [open, setOpen] = useState<Open>(null);
  const canRef = useRef(can);
  canRef.current = can;
  const listRef = useRef(list);
  listRef.current = list;
  const guard = useCallback((action: string, run: () => void, check = true) => {
    if (!check) { run(); return; }
    const cell = canRef.current(action);
    if (cell === 'yes') run();
    else setOpen({ kind: cell, action, run });
  }, []);
  const askManager = useCallback((action: string, run: () => void) => {
    setOpen({ kind: approversFor(listRef.current, action).length ? 'pin' : 'no', action, run });
  }, []);
  // While the counter is open, a money write the cloud holds for a manager asks here.
  useEffect(() => {
    setCounterApprovals({
      staffId: () => currentStaff()?.id ?? null,
      ask: (need) => new Promise<string | null>((resolve) => {
        setOpen({ kind: approversFor(listRef.current, need.action).length ? 'pin' : 'no', action: need.action, target: need,
          run: (id) => resolve(id), dropped: () => resolve(null) });
      }),
    });
    return () => setCounterApprovals(null);
  }, []);
  const close = () => { open?.dropped?.(); setOpen(null); };
  let element: ReactNode = null;
  if (open?.kind === 'no') element = <RefusalDialog action={open.action} onClose={close} />;
  if (open?.kind === 'pin') {
    const run = open.run;
    const target = open.target ? { targetId: open.target.targetId, amountPaise: open.target.amountPaise } : null;
    element = <ManagerPinPrompt shop={shop} staff={list} action={open.action} target={target} onClose={close}
      onOk={(id) => { setOpen(null); run(id); }} />;
  }
  return { guard, can, askManager, who, element };
}
