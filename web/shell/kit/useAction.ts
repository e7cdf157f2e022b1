// Runs a screen's action and turns any failure into one readable line.
import { useCallback, useState } from 'react';
import { translate } from '../../i18n/translate';
import { explainError } from '../state/explain';

export type ActionRunner = {
  busy: boolean;
  error: string | null;
  setError: (e: string | null) => void;
  run: (fn: () => Promise<unknown> | unknown) => Promise<boolean>;
};

export function actionErrorText(e: unknown): string {
  const x = explainError(e);
  return `${translate(x.title)}. ${translate(x.body)}`;
}

export function useAction(): ActionRunner {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = useCallback(async (fn: () => Promise<unknown> | unknown) => {
    setBusy(true);
    setError(null);
    try {
      await fn();
      return true;
    } catch (e) {
      setError(actionErrorText(e));
      return false;
    } finally {
      setBusy(false);
    }
  }, []);
  return { busy, error, setError, run };
}
