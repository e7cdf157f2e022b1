// Whether the shop scans barcodes on its items: asked once of an owner or admin, kept per shop on
// this computer, and read again from the cloud's preferences.
import { useEffect, useState } from 'react';
import { getBusinessPreferences, setItemBarcodeAnswer } from '../../cloud/endpoints/businesses';
import { currentBusinessId } from '../../cloud/session';
import { isOwnerOrAdmin } from '../../billing/warnings';
import { markText, translate } from '../../i18n/translate';

export const barcodeAnswerKey = (): string => `morvanta.barcodeAnswer.${currentBusinessId() ?? 'none'}`;

export function keptBarcodeAnswer(): boolean | null {
  try {
    const v = localStorage.getItem(barcodeAnswerKey());
    return v === 'yes' ? true : v === 'no' ? false : null;
  } catch {
    return null;
  }
}

function keep(answer: boolean | null): void {
  try {
    if (answer === null) localStorage.removeItem(barcodeAnswerKey());
    else localStorage.setItem(barcodeAnswerKey(), answer ? 'yes' : 'no');
  } catch { /* a preference: its loss only asks again */ }
}

const answerOf = (prefs: Record<string, unknown> | null | undefined): boolean | null =>
  typeof prefs?.itemBarcodeAnswer === 'boolean' ? prefs.itemBarcodeAnswer : null;

/** The kept answer at once; once per mount the cloud's answer replaces it (none removes it, a failed read keeps it). */
export function useBarcodeAnswer(): boolean | null {
  const [answer, setAnswer] = useState<boolean | null>(keptBarcodeAnswer);
  useEffect(() => {
    let live = true;
    getBusinessPreferences().then((p) => {
      const a = answerOf(p);
      keep(a);
      if (live) setAnswer(a);
    }, () => undefined);
    return () => { live = false; };
  }, []);
  return answer;
}

export interface BarcodeQuestion { due: boolean; answer: (yes: boolean) => Promise<void>; error: string | null; busy: boolean }

/** Due for an owner or admin when the cloud's preferences hold no answer yet. */
export function useBarcodeQuestion(role: string | null | undefined, online: boolean): BarcodeQuestion {
  const asks = isOwnerOrAdmin(role);
  const [due, setDue] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    if (!asks || !online) return;
    let live = true;
    getBusinessPreferences().then((p) => { if (live) setDue(answerOf(p) === null); }, () => undefined);
    return () => { live = false; };
  }, [asks, online]);
  const answer = async (yes: boolean) => {
    setBusy(true);
    setError(null);
    try {
      await setItemBarcodeAnswer(yes);
      keep(yes);
      setDue(false);
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : translate(markText('Could not save that')));
    } finally {
      setBusy(false);
    }
  };
  return { due: asks && due, answer, error, busy };
}
