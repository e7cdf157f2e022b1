// Typed amounts with digit-group commas, and moments in words. Apart from format.ts so that the
// desks that use them carry them, not the code every start loads.
import { getLang, translate } from '../i18n/translate';
import { formatDate, formatTime, istParts, type Moment } from './format';

const INDIAN_GROUPS = /^\d{1,3}(?:,\d{2})*,\d{3}$/;
const WESTERN_GROUPS = /^\d{1,3}(?:,\d{3})+$/;

/** "1,23,456.50" or "123,456.50" → "123456.50"; commas anywhere else leave the text as it is. */
export function stripCommas(text: string): string {
  const at = text.indexOf('.');
  const whole = at < 0 ? text : text.slice(0, at);
  if (!whole.includes(',') || !(INDIAN_GROUPS.test(whole) || WESTERN_GROUPS.test(whole))) return text;
  return whole.replace(/,/g, '') + (at < 0 ? '' : text.slice(at));
}

/** "Today, 3:05 pm", "Yesterday, 9:10 am", else "5 Jan, 3:05 pm" (India time); "" for no moment. */
export function whenText(moment: Moment, now: number = Date.now()): string {
  const p = istParts(moment);
  const today = istParts(now);
  if (!p || !today) return '';
  const time = formatTime(moment);
  if (p.dayNumber === today.dayNumber) return `${translate('Today')}, ${time}`;
  if (p.dayNumber === today.dayNumber - 1) return `${translate('Yesterday')}, ${time}`;
  return `${formatDate(moment, getLang(), { year: false })}, ${time}`;
}
