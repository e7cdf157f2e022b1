// An input the caller renders, with a camera scan button beside it. For IMEI fields the scan
// picks a valid, not yet added IMEI out of what the camera reads.
import type { KeyboardEvent, ReactNode } from 'react';
import { translate } from '../i18n/translate';
import { cleanScannedText, findImei, imeiMissText } from './codes';
import { ScanButton } from './ScanButton';

const FOCUSABLE = 'input, select, textarea';

function visible(el: HTMLElement): boolean {
  if (el.hidden || (el as HTMLInputElement).type === 'hidden') return false;
  const style = typeof getComputedStyle === 'function' ? getComputedStyle(el) : null;
  return !style || (style.display !== 'none' && style.visibility !== 'hidden');
}

/** Enter (without Shift, not while composing) moves to the next visible, enabled field. */
export function focusNextField(e: KeyboardEvent<HTMLElement>): void {
  if (e.key !== 'Enter' || e.shiftKey || e.nativeEvent.isComposing) return;
  const from = e.currentTarget;
  const fields = [...document.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (el) => !(el as HTMLInputElement).disabled && visible(el),
  );
  const at = fields.indexOf(from);
  const next = at >= 0 ? fields[at + 1] : undefined;
  if (next) {
    e.preventDefault();
    next.focus();
  }
}

export interface ScannableFieldProps {
  render: (onKeyDown: (e: KeyboardEvent<HTMLElement>) => void) => ReactNode;
  onValue: (text: string) => void;
  max?: number;
  upper?: boolean;
  /** IMEIs already on the line; given, the field scans IMEIs. */
  imeiTaken?: readonly string[];
}

export function ScannableField({ render, onValue, max, upper, imeiTaken }: ScannableFieldProps) {
  const onCode = (text: string): string | null => {
    if (imeiTaken) {
      const r = findImei(text, imeiTaken);
      if ('imei' in r) {
        onValue(r.imei);
        return r.imei;
      }
      return null;
    }
    const clean = cleanScannedText(text, { upper, max });
    if (clean === '') return null;
    onValue(clean);
    return clean;
  };
  return (
    <div className="row" style={{ gap: 8, alignItems: 'center' }}>
      {render(focusNextField)}
      <ScanButton
        onCode={onCode}
        label={imeiTaken ? translate('📷 Scan IMEI') : undefined}
        miss={imeiTaken ? (text) => imeiMissOf(text, imeiTaken) : undefined}
      />
    </div>
  );
}

function imeiMissOf(text: string, taken: readonly string[]): string {
  const r = findImei(text, taken);
  return imeiMissText('miss' in r ? r.miss : 'notImei');
}
