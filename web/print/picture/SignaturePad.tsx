// A pad where a customer or driver signs with a finger, a pen or the mouse. The signature is taken
// only once the pen has travelled far enough that a stray tap is not mistaken for one.
import { useEffect, useRef, useState } from 'react';
import { translate } from '../../i18n/translate';
import { canvasToDataUrl, SIGNATURE_MIN_TRAVEL, strokeStep, type Point } from './pictures';

const SHOWN_HEIGHT = 170;
const MAX_WIDTH = 520;
const DENSITY = 2;

function inkColour(): string {
  try {
    return getComputedStyle(document.documentElement).getPropertyValue('--vq-sign-ink').trim() || '#1A2A6C';
  } catch {
    return '#1A2A6C';
  }
}

export function SignaturePad({ busy = false, onSave, onCancel }: { busy?: boolean; onSave: (dataUrl: string) => void; onCancel: () => void }) {
  const ref = useRef<HTMLCanvasElement>(null);
  const last = useRef<Point | null>(null);
  const [travel, setTravel] = useState(0);
  const [problem, setProblem] = useState<string | null>(null);

  const context = () => ref.current?.getContext('2d') ?? null;

  useEffect(() => {
    const canvas = ref.current;
    if (!canvas) return;
    const box = canvas.getBoundingClientRect();
    canvas.width = Math.round((box.width || MAX_WIDTH) * DENSITY);
    canvas.height = Math.round((box.height || SHOWN_HEIGHT) * DENSITY);
    const ctx = canvas.getContext('2d');
    if (!ctx) return;
    ctx.scale(DENSITY, DENSITY);
    ctx.lineWidth = 2.4;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    ctx.strokeStyle = inkColour();
  }, []);

  const pointOf = (e: React.PointerEvent<HTMLCanvasElement>): Point => {
    const box = e.currentTarget.getBoundingClientRect();
    return { x: e.clientX - box.left, y: e.clientY - box.top };
  };

  const down = (e: React.PointerEvent<HTMLCanvasElement>) => {
    if (busy) return;
    e.preventDefault();
    try { e.currentTarget.setPointerCapture(e.pointerId); } catch { /* a pointer already gone */ }
    last.current = pointOf(e);
  };
  const move = (e: React.PointerEvent<HTMLCanvasElement>) => {
    const from = last.current;
    if (!from) return;
    const to = pointOf(e);
    const step = strokeStep(from, to);
    const ctx = context();
    if (ctx) {
      ctx.beginPath();
      ctx.moveTo(from.x, from.y);
      ctx.quadraticCurveTo(step.control.x, step.control.y, step.mid.x, step.mid.y);
      ctx.lineTo(to.x, to.y);
      ctx.stroke();
    }
    last.current = to;
    if (step.length > 0) setTravel((t) => t + step.length);
  };
  const up = () => { last.current = null; };

  const clear = () => {
    const canvas = ref.current;
    const ctx = context();
    if (canvas && ctx) {
      ctx.save();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, canvas.width, canvas.height);
      ctx.restore();
    }
    setTravel(0);
    setProblem(null);
  };

  const save = () => {
    if (!ref.current) return;
    try {
      onSave(canvasToDataUrl(ref.current));
    } catch (err) {
      setProblem(err instanceof Error && err.message ? err.message : translate('This computer could not prepare the picture.'));
    }
  };

  return (
    <div className="signature-pad" style={{ display: 'grid', gap: 8, maxWidth: MAX_WIDTH }}>
      <canvas
        ref={ref}
        role="img"
        aria-label={translate('Signature pad — sign here')}
        style={{
          width: '100%', maxWidth: MAX_WIDTH, height: SHOWN_HEIGHT, touchAction: 'none', cursor: 'crosshair',
          background: 'var(--vq-sign-paper, var(--vq-card-paper))', border: '2px dashed var(--divider)', borderRadius: 10,
        }}
        onPointerDown={down}
        onPointerMove={move}
        onPointerUp={up}
        onPointerCancel={up}
        onPointerLeave={up}
      />
      {problem && <div role="alert" className="error">{problem}</div>}
      <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
        <button type="button" className="btn" disabled={busy || travel <= 0} onClick={clear}>{translate('Clear')}</button>
        <button type="button" className="btn" onClick={onCancel}>{translate('Cancel')}</button>
        <button type="button" className="btn primary" disabled={busy || travel < SIGNATURE_MIN_TRAVEL} onClick={save}>
          {busy ? translate('Saving…') : translate('Use this signature')}
        </button>
      </div>
    </div>
  );
}
