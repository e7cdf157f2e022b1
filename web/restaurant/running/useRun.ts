// One action at a time on the running order: the buttons wait, the last error and message clear,
// and a failure shows its own words (a refusal, the cloud's answer) or a plain retry line.
import { useCallback, useRef, useState } from 'react';
import { markText, translate } from '../../i18n/translate';
import { translateRefusal } from '../orders';

export const DID_NOT_WORK = markText('That did not work. Try again.');

/** A thrown error as the screen shows it; refusals come joined by " · ", each translated. */
export function failureText(e: unknown): string {
  const text = e instanceof Error ? e.message.trim() : '';
  if (!text) return translate(DID_NOT_WORK);
  return text.split(' · ').map((r) => translateRefusal(r)).join(' · ');
}

export interface Runner {
  busy: boolean;
  error: string | null;
  message: string | null;
  setError: (e: string | null) => void;
  /** Runs fn unless another action runs; its answer, when a text, becomes the message. */
  run: (fn: () => Promise<string | void> | string | void) => Promise<boolean>;
}

export function useRun(): Runner {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const going = useRef(false);
  const run = useCallback(async (fn: () => Promise<string | void> | string | void) => {
    if (going.current) return false;
    going.current = true;
    setBusy(true);
    setError(null);
    setMessage(null);
    try {
      const said = await fn();
      if (typeof said === 'string' && said) setMessage(said);
      return true;
    } catch (e) {
      setError(failureText(e));
      return false;
    } finally {
      going.current = false;
      setBusy(false);
    }
  }, []);
  return { busy, error, message, setError, run };
}
