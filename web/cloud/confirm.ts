// The slot for the dialog that asks for a reason or the app-lock PIN before a guarded change.
import { translate } from '../i18n/translate';

export interface ConfirmRequest {
  needReason: boolean;
  needPin: boolean;
  message: string;
  lead?: string;
}

export interface ConfirmAnswer {
  reason?: string;
  stepUpToken?: string;
}

export type ConfirmPromptFn = (request: ConfirmRequest) => Promise<ConfirmAnswer | null>;

let prompt: ConfirmPromptFn | null = null;

export function registerConfirmPrompt(fn: ConfirmPromptFn): () => void {
  prompt = fn;
  return () => { if (prompt === fn) prompt = null; };
}

export function confirmPrompt(): ConfirmPromptFn | null {
  return prompt;
}

/** A step-up token for the given message, or null when the clerk cancelled. */
export async function askForPin(message: string): Promise<string | null> {
  if (!prompt) throw new Error(translate('Could not ask for your PIN. Try again.'));
  const answer = await prompt({ needReason: false, needPin: true, message, lead: message });
  return answer?.stepUpToken ?? null;
}
