// Questions and messages of the interface as modal dialogs: a question waits for yes or no,
// a message stays until it is dismissed.
import { useSyncExternalStore } from 'react';
import { translate } from '../../i18n/translate';
import { Modal } from './Modal';

export type Dialogs = { ask: (text: string) => Promise<boolean>; tell: (text: string) => Promise<void> };

type Open = { kind: 'ask' | 'tell'; text: string; answer: (yes: boolean) => void };
let queue: Open[] = [];
const listeners = new Set<() => void>();
const emit = () => { for (const l of [...listeners]) l(); };

function push(kind: Open['kind'], text: string): Promise<boolean> {
  return new Promise((resolve) => {
    const item: Open = {
      kind, text,
      answer: (yes) => { queue = queue.filter((q) => q !== item); emit(); resolve(yes); },
    };
    queue = [...queue, item];
    emit();
  });
}

export const modalDialogs: Dialogs = {
  ask: (text) => push('ask', text),
  tell: async (text) => { await push('tell', text); },
};

export function DialogHost() {
  const items = useSyncExternalStore((l) => { listeners.add(l); return () => listeners.delete(l); }, () => queue, () => queue);
  const top = items[0];
  if (!top) return null;
  return (
    <Modal title={top.kind === 'ask' ? translate('Please confirm') : translate('Please note')} onClose={() => top.answer(false)}>
      <p style={{ whiteSpace: 'pre-line' }}>{top.text}</p>
      <div className="row" style={{ gap: 8, justifyContent: 'flex-end' }}>
        {top.kind === 'ask' && <button type="button" className="btn" onClick={() => top.answer(false)}>{translate('No')}</button>}
        <button type="button" className="btn primary" onClick={() => top.answer(true)}>{top.kind === 'ask' ? translate('Yes') : translate('OK')}</button>
      </div>
    </Modal>
  );
}
