// What the ticket desks (care plans, lab samples, courier parcels) share beyond their screens.
import { markText, translate } from '../../i18n/translate';

/** A slip's file name: the ticket's number with anything but letters, digits and "-" made "-". */
export const slipFileName = (number: string): string => `${number.replace(/[^A-Za-z0-9-]/g, '-')}.pdf`;

/** A failed action's line: the error's own message, else a plain one. */
export function failureText(e: unknown): string {
  const message = e instanceof Error ? e.message.trim() : '';
  return message || translate(markText('That did not work'));
}
