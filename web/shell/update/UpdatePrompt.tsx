// The one-time "Update ready" question: once per start of the interface, never over a bill.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { isBillOnScreen } from '../frame/guards';
import { ActionButton } from './UpdateBars';
import { useUpdate } from './UpdateProvider';

const BILL_LOOK_MS = 1000;

export function UpdatePrompt({ billOnScreen = isBillOnScreen }: { billOnScreen?: () => boolean }) {
  const u = useUpdate();
  const [later, setLater] = useState(false);
  const [bill, setBill] = useState(() => billOnScreen());
  const card = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const t = setInterval(() => setBill(billOnScreen()), BILL_LOOK_MS);
    return () => clearInterval(t);
  }, [billOnScreen]);
  const latest = u.check?.latest ?? null;
  const open = u.packaged && (latest !== null || u.ready) && !later && !bill && !u.dialogOpen && !u.historyOpen;
  useEffect(() => {
    if (!open) return;
    card.current?.querySelector<HTMLButtonElement>('[data-action]')?.focus();
    // Focus that leaves the card comes back to its first button.
    const pull = (e: FocusEvent) => {
      const c = card.current;
      if (c && !c.contains(e.target as Node)) c.querySelector<HTMLButtonElement>('button:not(:disabled)')?.focus();
    };
    document.addEventListener('focusin', pull);
    return () => document.removeEventListener('focusin', pull);
  }, [open]);
  if (!open) return null;

  const buttons = () => [...(card.current?.querySelectorAll<HTMLButtonElement>('button:not(:disabled)') ?? [])];
  const onKey = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === 'Escape') { e.preventDefault(); setLater(true); return; }
    if (e.key === 'Tab') {
      const list = buttons();
      if (list.length === 0) return;
      e.preventDefault();
      const at = list.indexOf(document.activeElement as HTMLButtonElement);
      const next = at < 0 ? 0 : (at + (e.shiftKey ? -1 : 1) + list.length) % list.length;
      list[next].focus();
      return;
    }
    if (e.key === 'Enter') {
      const from = document.activeElement as HTMLElement | null;
      e.preventDefault();
      if (from?.dataset.later !== undefined) { setLater(true); return; }
      card.current?.querySelector<HTMLButtonElement>('[data-action]:not(:disabled)')?.click();
    }
  };
  const note = latest?.notes[0];
  return (
    <div className="update-scrim" onClick={() => setLater(true)}>
      <div className="update-dialog" role="dialog" aria-modal="true" aria-labelledby="update-ready-title" ref={card}
        onClick={(e) => e.stopPropagation()} onKeyDown={onKey}>
        <h2 id="update-ready-title">{translate('Update ready')}</h2>
        <p>
          <strong>{latest ? translateWith('Version {0}', latest.version) : translate('A newer Quorvel is ready.')}</strong>
          {note ? ' — ' + note : ''}
        </p>
        {u.held && <p className="update-error" role="alert">{u.held}</p>}
        <div className="update-actions">
          <button type="button" className="btn" data-later="" onClick={() => setLater(true)}>{translate('Later')}</button>
          <ActionButton u={u} dataAction label={(l) => (u.progress === null ? translate('Update now') : l)} />
        </div>
      </div>
    </div>
  );
}
