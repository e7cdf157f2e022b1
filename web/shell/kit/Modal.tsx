// The one dialog of the interface: over the whole page, Escape closes the upper one, Enter
// presses the single primary button.
import { useId, type KeyboardEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { translate } from '../../i18n/translate';
import { useEscape } from './escape';

const NOT_FOR_ENTER = 'textarea, button, a, select, [contenteditable=""], [contenteditable="true"]';

/** Enter inside a dialog presses its primary button, but only when exactly one is enabled. */
export function enterPressesPrimary(e: Pick<KeyboardEvent, 'key' | 'defaultPrevented' | 'nativeEvent' | 'target' | 'preventDefault'>, dialog: HTMLElement): boolean {
  if (e.key !== 'Enter' || e.defaultPrevented || (e.nativeEvent as globalThis.KeyboardEvent).isComposing) return false;
  const from = e.target as HTMLElement | null;
  if (from && from instanceof HTMLElement && (from.closest(NOT_FOR_ENTER) || from.isContentEditable)) return false;
  const primaries = dialog.querySelectorAll<HTMLButtonElement>('button.btn.primary:not(:disabled)');
  if (primaries.length !== 1) return false;
  e.preventDefault();
  primaries[0].click();
  return true;
}

export function Modal({ title, onClose, children, wide }: { title: ReactNode; onClose: () => void; children?: ReactNode; wide?: boolean }) {
  const titleId = useId();
  useEscape(onClose);
  const dialog = (
    <div className="modal-backdrop" onClick={onClose}
      style={{ position: 'fixed', inset: 0, background: 'rgba(0,0,0,0.45)', zIndex: 60, display: 'flex', alignItems: 'center', justifyContent: 'center', padding: 24 }}>
      <div className="card" role="dialog" aria-modal="true" aria-labelledby={titleId}
        onClick={(e) => e.stopPropagation()}
        onKeyDown={(e) => { enterPressesPrimary(e, e.currentTarget); }}
        style={{ width: '100%', maxWidth: wide ? 620 : 460, maxHeight: '88vh', overflowY: 'auto', padding: '22px 24px', borderRadius: 16 }}>
        <div className="between" style={{ marginBottom: 10 }}>
          <div id={titleId} style={{ fontSize: 16, fontWeight: 600 }}>{title}</div>
          <button type="button" className="btn link" aria-label={translate('Close')} onClick={onClose}
            style={{ minWidth: 40, minHeight: 40 }}>✕</button>
        </div>
        {children}
      </div>
    </div>
  );
  return typeof document === 'undefined' ? dialog : createPortal(dialog, document.body);
}
