// The plain steps the print and share pieces run: file names, opening links outside, the cloud's
// WhatsApp sending, the picture of page 1, and the action state every panel shows.
import { useCallback, useRef, useState } from 'react';
import { invokeCommand, isPackagedBuild } from '../../cloud/bridge';
import { saveBlobAs } from '../../cloud/desktop';
import { ApiError } from '../../cloud/errors';
import { allowed, p, postJson } from '../../cloud/endpoints/request';
import { markText, translate } from '../../i18n/translate';
import { DOCUMENT_TYPES, PRINT_FORMAT_IDS, downloadDocumentPng, type PrintFormat } from '../delivery';
import { chosenPrintFormat } from '../printing';

/** "credit-note-cn-26-27-0007.pdf": the type, the number (else the id) and the extension. */
export function downloadFileName(documentType: string | null | undefined, numberOrId: string | null | undefined, ext: 'pdf' | 'png'): string {
  const type = documentType ? documentType.toLowerCase().replace(/_/g, '-') : 'document';
  const num = String(numberOrId ?? '').replace(/[^A-Za-z0-9-]+/g, '-');
  return `${type}-${num}.${ext}`.toLowerCase();
}

export const CHANNEL_WORDS: Readonly<Record<string, string>> = {
  EMAIL: markText('Email'), WHATSAPP: markText('WhatsApp'), LINK: markText('Share link'), PRINT: markText('Print'),
};

export function isEmailAddress(text: string): boolean {
  return /^\S+@\S+\.\S+$/.test(text.trim());
}

/**
 * Opens a web address outside this app: the system browser in the desktop shell, a new window
 * without an opener in a browser. Only https addresses are opened; false when it was not opened.
 */
export function openHttpsLink(url: string): boolean {
  if (!/^https:\/\//i.test(url.trim())) return false;
  if (isPackagedBuild()) {
    void invokeCommand('plugin:opener|open_url', { url }).catch(() => undefined);
    return true;
  }
  // With no opener the browser hands back no window, so a refused pop-up cannot be told apart.
  try {
    window.open(url, '_blank', 'noopener,noreferrer');
    return true;
  } catch {
    return false;
  }
}

/** Asks the cloud to send the document from the shop's own WhatsApp number; 409 when that is not connected. */
export function whatsappDocument(documentType: string, id: string, printFormat: PrintFormat,
  template?: string | null): Promise<{ status?: string } | null> {
  const body: Record<string, unknown> = { channel: 'WHATSAPP', printFormat: allowed(printFormat, PRINT_FORMAT_IDS) };
  if (template) body.template = template;
  const type = allowed(documentType, DOCUMENT_TYPES);
  return postJson(`${p`/billing-deliveries/documents/${type}/${id}`}/send`, body);
}

export const isNotConnected = (e: unknown): boolean => e instanceof ApiError && e.status === 409;

const isRoll = (f: string): boolean => f === 'THERMAL_80' || f === 'THERMAL_58';

/** Page 1 as a picture: handed to the system share sheet when it takes a PNG, else saved. */
export async function shareAsImage(documentType: string, id: string, fileName: string, template?: string | null): Promise<void> {
  const chosen = chosenPrintFormat();
  const blob = await downloadDocumentPng(documentType, id, isRoll(chosen) ? 'A4' : chosen, template);
  if (typeof navigator !== 'undefined' && typeof navigator.share === 'function' && typeof File === 'function') {
    const file = new File([blob], fileName, { type: 'image/png' });
    try {
      if (navigator.canShare?.({ files: [file] })) { await navigator.share({ files: [file] }); return; }
    } catch { /* cancelled or refused: saved below */ }
  }
  await saveBlobAs(blob, fileName);
}

export interface ShareActions {
  busy: string | null;
  error: string | null;
  notice: string | null;
  setNotice: (text: string | null) => void;
  run: (name: string, fn: () => Promise<string | null | void>) => Promise<void>;
}

/** One action at a time; starting one clears the last error and notice; a returned text becomes the notice. */
export function useShareActions(after?: () => void): ShareActions {
  const [busy, setBusy] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const running = useRef(false);
  const afterRef = useRef(after);
  afterRef.current = after;
  const run = useCallback(async (name: string, fn: () => Promise<string | null | void>) => {
    if (running.current) return;
    running.current = true;
    setBusy(name); setError(null); setNotice(null);
    try {
      const text = await fn();
      if (typeof text === 'string' && text) setNotice(text);
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : translate('That did not work'));
    } finally {
      running.current = false;
      setBusy(null);
      afterRef.current?.();
    }
  }, []);
  return { busy, error, notice, setNotice, run };
}
