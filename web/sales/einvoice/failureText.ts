import { translate } from '../../i18n/translate';

/** The cloud's own message for a failed step, else the step's fallback sentence. */
export const failureText = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : translate(fallback));
