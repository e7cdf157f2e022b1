// Camera scanning: a button that opens the back camera and hands every new code to the caller.
import { useEffect, useRef, useState } from 'react';
import { translate, translateWith } from '../i18n/translate';
import { Modal } from '../shell/kit/Modal';
import { scanBeep } from './beep';
import { repeatGuard } from './codes';
import { canScan, createDetector } from './detector';
import { type CodeDetector } from './detectorTypes';

export type OnCode = (text: string) => string | null | Promise<string | null>;

export interface ScanButtonProps {
  onCode: OnCode;
  continuous?: boolean;
  label?: string;
  /** The text shown for a code that finds nothing. */
  miss?: (text: string) => string;
}

const PASS_PAUSE_MS = 200;

export function ScanButton({ onCode, continuous = false, label, miss }: ScanButtonProps) {
  const [open, setOpen] = useState(false);
  if (!canScan()) return null;
  return (
    <>
      <button type="button" className="btn" title={translate('Scan with the camera')} onClick={() => setOpen(true)}>
        {label ?? translate('📷 Scan')}
      </button>
      {open && <ScanDialog onCode={onCode} continuous={continuous} miss={miss} onClose={() => setOpen(false)} />}
    </>
  );
}

type Shown = { text: string; hit: boolean } | null;

export function ScanDialog({ onCode, continuous, miss, onClose }: Omit<ScanButtonProps, 'label'> & { onClose: () => void }) {
  const video = useRef<HTMLVideoElement>(null);
  const [failed, setFailed] = useState(false);
  const [shown, setShown] = useState<Shown>(null);
  const [hits, setHits] = useState(0);
  const latest = useRef({ onCode, miss, continuous, onClose });
  latest.current = { onCode, miss, continuous, onClose };

  useEffect(() => {
    let stopped = false;
    let stream: MediaStream | null = null;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const guard = repeatGuard();
    const stop = () => {
      stopped = true;
      if (timer) clearTimeout(timer);
      for (const t of stream?.getTracks() ?? []) t.stop();
    };

    const pass = async (detector: CodeDetector) => {
      if (stopped || !video.current) return;
      try {
        for (const code of await detector.detect(video.current)) {
          const text = code.rawValue.trim();
          if (stopped || text === '' || !guard.accept(text, Date.now())) continue;
          const { onCode: take, miss: missText, continuous: keepOpen, onClose: close } = latest.current;
          const result = await take(text);
          scanBeep(result !== null);
          if (stopped) return;
          if (result !== null) {
            setShown({ text: result, hit: true });
            setHits((n) => n + 1);
            if (!keepOpen) {
              stop();
              close();
              return;
            }
          } else {
            setShown({ text: missText ? missText(text) : translateWith('No item with code {0}', text), hit: false });
          }
        }
      } catch {
        /* a failed pass is skipped; the next frame tries again */
      }
      if (!stopped) timer = setTimeout(() => void pass(detector), PASS_PAUSE_MS);
    };

    void (async () => {
      try {
        stream = await navigator.mediaDevices.getUserMedia({ video: { facingMode: 'environment' }, audio: false });
        if (stopped) {
          for (const t of stream.getTracks()) t.stop();
          return;
        }
        const v = video.current;
        if (v) {
          v.srcObject = stream;
          try {
            await v.play();
          } catch {
            /* autoplay refused: frames still arrive for detection */
          }
        }
        const detector = await createDetector();
        if (!detector) throw new Error('no detector');
        void pass(detector);
      } catch {
        if (!stopped) setFailed(true);
      }
    })();
    return stop;
  }, []);

  const hint = continuous
    ? translate('Hold each packet up to the camera. Every new packet adds one.')
    : translate('Point the camera at the barcode.');

  return (
    <Modal title={translate('Scan barcode')} onClose={onClose} wide>
      {failed ? (
        <p role="alert" style={{ color: 'var(--vq-danger)' }}>
          {translate('The camera could not be opened. Allow it in the browser, or type / scan the code into the field.')}
        </p>
      ) : (
        <video ref={video} muted playsInline
          style={{ width: '100%', maxHeight: 360, borderRadius: 12, background: '#000', objectFit: 'cover' }} />
      )}
      <p aria-live="polite" style={{ color: shown ? (shown.hit ? 'var(--vq-success)' : 'var(--vq-danger)') : undefined }}>
        {shown ? shown.text : hint}
      </p>
      {continuous && hits > 0 && <p>{translateWith('{0} scanned', hits)}</p>}
      <div className="row" style={{ justifyContent: 'flex-end' }}>
        <button type="button" className="btn primary" onClick={onClose}>{translate('Done')}</button>
      </div>
    </Modal>
  );
}
