import { markText, translate } from '../../i18n/translate';

/** The cloud's own message for a failed step, else the step's fallback sentence. */
export const failureText = (e: unknown, fallback: string = markText('That did not work')) =>
  (e instanceof Error && e.message ? e.message : translate(fallback));
