// A yes/no question that the action waits for: yes runs it, no stops it.
import { useCallback, useRef, useState, type ReactNode } from 'react';
import { Modal } from '../shell/kit/Modal';
import { translate } from '../i18n/translate';

export function useAsk(): [ReactNode, (text: string) => Promise<boolean>] {
  const [text, setText] = useState<string | null>(null);
  const answer = useRef<((yes: boolean) => void) | null>(null);
  const ask = useCallback((t: string) => new Promise<boolean>((resolve) => { answer.current = resolve; setText(t); }), []);
  const done = (yes: boolean) => { setText(null); answer.current?.(yes); answer.current = null; };
  const node = text === null ? null : (
    <Modal title={translate('Please confirm')} onClose={() => done(false)}>
      <p style={{ margin: '0 0 16px' }}>{text}</p>
      <div className="row" style={{ gap: 8, justifyContent: 'flex-end' }}>
        <button type="button" className="btn" onClick={() => done(false)}>{translate('No')}</button>
        <button type="button" className="btn primary" onClick={() => done(true)}>{translate('Yes')}</button>
      </div>
    </Modal>
  );
  return [node, ask];
}

/** A notice that stays until it is dismissed. */
export function useNotice(): [ReactNode, (text: string) => Promise<void>] {
  const [text, setText] = useState<string | null>(null);
  const done = useRef<(() => void) | null>(null);
  const tell = useCallback((t: string) => new Promise<void>((resolve) => { done.current = resolve; setText(t); }), []);
  const close = () => { setText(null); done.current?.(); done.current = null; };
  const shown = text === null ? null : (
    <Modal title={translate('Notice')} onClose={close}>
      <p style={{ margin: '0 0 16px' }}>{text}</p>
      <div className="row" style={{ justifyContent: 'flex-end' }}>
        <button type="button" className="btn primary" onClick={close}>{translate('OK')}</button>
      </div>
    </Modal>
  );
  return [shown, tell];
}
