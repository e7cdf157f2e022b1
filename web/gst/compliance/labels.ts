// How the desk writes a return's name and a day.
import { translate } from '../../i18n/translate';
import { dateText } from '../../shell/format';
import { GST_RETURN_LABELS } from '../../shell/kit/period';

export const formLabel = (form: string): string =>
  translate(Object.hasOwn(GST_RETURN_LABELS, form) ? GST_RETURN_LABELS[form as keyof typeof GST_RETURN_LABELS] : form);

/** A day "YYYY-MM-DD" written out; a dash when there is none. */
export const dayText = (day: string): string => (day ? dateText(day) : '—');
