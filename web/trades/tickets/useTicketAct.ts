// What a ticket's page does with each of its actions: one at a time, its failure shown, and the
// ticket read again after it whether it went through or not.
import { useState } from 'react';
import { failureText } from './ticketRules';

export function useTicketAct(onDone: () => void) {
  const [tick, setTick] = useState(0);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const act = async (fn: () => Promise<unknown>): Promise<boolean> => {
    setBusy(true);
    setError(null);
    try {
      await fn();
      onDone();
      return true;
    } catch (e) {
      setError(failureText(e));
      return false;
    } finally {
      setBusy(false);
      setTick((t) => t + 1);
    }
  };
  const reload = () => setTick((t) => t + 1);
  return { tick, busy, error, setError, act, reload };
}
