// Runs a screen's action and turns any failure into one readable line.
import { useCallback, useState } from 'react';
import { translate } from '../../i18n/translate';
import { explainError } from '../state/explain';

export type ActionRunner = {
  busy: boolean;
  error: string | null;
  setError: (e: string | null) => void;
  run: (fn: () => Promise<unknown> | unknown, fallback?: string) => Promise<boolean>;
};

export type ActionOptions = {
  /** Called after every run, done or refused (a view that reloads its document). */
  after?: () => void;
  /** Turns a failure into its line; the fallback is the run's own text for an unexplained failure. */
  describe?: (e: unknown, fallback?: string) => string;
};

export function actionErrorText(e: unknown): string {
  const x = explainError(e);
  return `${translate(x.title)}. ${translate(x.body)}`;
}

export function useAction(options: ActionOptions = {}): ActionRunner {
  const { after, describe } = options;
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = useCallback(async (fn: () => Promise<unknown> | unknown, fallback?: string) => {
    setBusy(true);
    setError(null);
    try {
      await fn();
      return true;
    } catch (e) {
      setError(describe ? describe(e, fallback) : actionErrorText(e));
      return false;
    } finally {
      setBusy(false);
      after?.();
    }
  }, [after, describe]);
  return { busy, error, setError, run };
}
