// Asks the cloud to price a document while the clerk types: 350 ms after the last change, only the
// newest answer counts, a busy cloud (429) is asked again after 5 s, and a draft the cloud refuses
// as such is not asked again until it changes. The preview is never sent under an idempotency key.
import { useEffect, useRef, useState } from 'react';
import { ApiError } from '../../cloud/errors';
import { previewInvoice } from '../../cloud/endpoints/invoices';
import { translate } from '../../i18n/translate';
import { readPreviewReply, type PreviewReply } from '../invoiceDraft';

export const PREVIEW_PAUSE_MS = 350;
export const PREVIEW_RETRY_MS = 5_000;

export interface PricePreviewState {
  preview: PreviewReply | null;
  pricing: boolean;
  failed: string | null;
  refused: boolean;
}

export type PreviewSender = (body: Record<string, unknown>) => Promise<unknown>;

const IDLE: PricePreviewState = { preview: null, pricing: false, failed: null, refused: false };

/**
 * `body` is the whole request (null: nothing to price). A change of its JSON text starts the pause;
 * an unchanged text asks nothing more.
 */
export function usePricePreview(body: Record<string, unknown> | null, online: boolean, send: PreviewSender = previewInvoice): PricePreviewState {
  const [state, setState] = useState<PricePreviewState>(IDLE);
  const [retry, setRetry] = useState(0);
  const text = body && online ? JSON.stringify(body) : '';
  const sendRef = useRef(send);
  sendRef.current = send;
  useEffect(() => {
    if (!text) { setState(IDLE); return; }
    let live = true;
    let retryTimer: ReturnType<typeof setTimeout> | null = null;
    setState((s) => ({ ...s, pricing: true, failed: null, refused: false }));
    const timer = setTimeout(() => {
      sendRef.current(JSON.parse(text) as Record<string, unknown>).then((reply) => {
        if (live) setState({ preview: readPreviewReply(reply), pricing: false, failed: null, refused: false });
      }, (e: unknown) => {
        if (!live) return;
        const status = e instanceof ApiError ? e.status : 0;
        const refused = status >= 400 && status < 500 && status !== 401 && status !== 429;
        setState({ preview: null, pricing: false, failed: e instanceof Error && e.message ? e.message : translate('That did not work'), refused });
        if (status === 429) retryTimer = setTimeout(() => { if (live) setRetry((n) => n + 1); }, PREVIEW_RETRY_MS);
      });
    }, PREVIEW_PAUSE_MS);
    return () => { live = false; clearTimeout(timer); if (retryTimer) clearTimeout(retryTimer); };
  }, [text, retry]);
  return state;
}
