// One picture after another: the page's outline is guessed and moved onto its corners, the page is
// cut out upright, read at once on this computer, and the flow goes on to the next picture.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type PointerEvent as ReactPointerEvent } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import {
  DETECT_MAX_PX, HANDLE_LABELS, WHOLE_PAGE, WORK_MAX_PX, findPageOutline, insetGuess, moveHandle, outlineValid, settleOutline, type Outline,
} from '../scan/outline';
import { straighten } from '../scan/straighten';
import { pagePdf } from '../scan/pagePdf';
import { readingText, type OcrReading } from '../scan/ocrLayout';

export interface PageResult { file: File; width: number; height: number; read: OcrReading | null }
type Reader = (file: File) => Promise<OcrReading>;

function canvasOf(w: number, h: number): HTMLCanvasElement {
  const c = document.createElement('canvas');
  c.width = w; c.height = h;
  return c;
}

async function decode(file: File): Promise<CanvasImageSource & { width: number; height: number }> {
  try {
    return await createImageBitmap(file, { imageOrientation: 'from-image' });
  } catch {
    const url = URL.createObjectURL(file);
    try {
      const img = new Image();
      img.src = url;
      await img.decode();
      return img;
    } finally { URL.revokeObjectURL(url); }
  }
}

const fit = (w: number, h: number, max: number) => { const s = Math.min(1, max / Math.max(w, h)); return [Math.max(1, Math.round(w * s)), Math.max(1, Math.round(h * s))]; };
const baseName = (name: string) => name.replace(/\.[^.]*$/, '') || 'page';
const pct = (v: number) => `${Math.round(v * 100)}%`;

function PageOutline({ file, pageLabel, last, againLabel, onAgain, onAsItIs, onNext, read }: {
  file: File; pageLabel: string; last: boolean; againLabel: string; onAgain: () => void; onAsItIs: (() => void) | null;
  onNext: (r: PageResult) => void; read: Reader;
}) {
  const view = useRef<HTMLCanvasElement>(null);
  const work = useRef<HTMLCanvasElement | null>(null);
  const [guess, setGuess] = useState<Outline>(insetGuess());
  const [outline, setOutline] = useState<Outline>(insetGuess());
  const [state, setState] = useState<'opening' | 'ready' | 'broken' | 'busy'>('opening');
  const [hint, setHint] = useState(translate('Opening the picture…'));
  const [error, setError] = useState<string | null>(null);
  const [result, setResult] = useState<{ page: PageResult; reading: 'busy' | 'failed' | 'done' } | null>(null);
  const [copied, setCopied] = useState(false);
  const drag = useRef<{ handle: number; x: number; y: number } | null>(null);
  const readSeq = useRef(0);

  useEffect(() => {
    let gone = false;
    void (async () => {
      try {
        const img = await decode(file);
        const [w, h] = fit(img.width, img.height, WORK_MAX_PX);
        const c = canvasOf(w, h);
        c.getContext('2d')!.drawImage(img, 0, 0, w, h);
        const [dw, dh] = fit(w, h, DETECT_MAX_PX);
        const d = canvasOf(dw, dh);
        const dc = d.getContext('2d')!;
        dc.drawImage(c, 0, 0, dw, dh);
        const found = findPageOutline(dc.getImageData(0, 0, dw, dh).data, dw, dh) ?? insetGuess();
        if (gone) return;
        work.current = c;
        setGuess(found); setOutline(found); setState('ready');
        setHint(translate('The outline is a guess. Move the points to the corners of the page, then save.'));
      } catch {
        if (!gone) { setState('broken'); setError(translate('This picture could not be opened on this device.')); }
      }
    })();
    return () => { gone = true; };
  }, [file]);

  useEffect(() => {
    const c = view.current, w = work.current;
    if (!c || !w || result) return;
    c.width = Math.min(w.width, 900); c.height = Math.round((c.width / w.width) * w.height);
    const g = c.getContext('2d');
    if (!g) return;
    g.drawImage(w, 0, 0, c.width, c.height);
    // Dim what lies outside the outline.
    g.save();
    g.fillStyle = 'rgba(0,0,0,0.45)';
    g.beginPath(); g.rect(0, 0, c.width, c.height);
    outline.forEach((p, i) => (i ? g.lineTo(p.x * c.width, p.y * c.height) : g.moveTo(p.x * c.width, p.y * c.height)));
    g.closePath(); g.fill('evenodd');
    g.strokeStyle = outlineValid(outline) ? '#2f7cf6' : '#d93025'; g.lineWidth = 3; g.stroke();
    g.restore();
  }, [outline, state, result]);

  const valid = outlineValid(outline);
  const handlePoint = (k: number) => (k < 4 ? outline[k] : { x: (outline[k - 4].x + outline[(k - 3) % 4].x) / 2, y: (outline[k - 4].y + outline[(k - 3) % 4].y) / 2 });
  const onDown = (k: number) => (e: ReactPointerEvent) => { drag.current = { handle: k, x: e.clientX, y: e.clientY }; (e.target as Element).setPointerCapture?.(e.pointerId); };
  const onMove = (e: ReactPointerEvent) => {
    const d = drag.current, c = view.current;
    if (!d || !c) return;
    const r = c.getBoundingClientRect();
    setOutline((o) => moveHandle(o, d.handle, (e.clientX - d.x) / (r.width || 1), (e.clientY - d.y) / (r.height || 1)));
    drag.current = { ...d, x: e.clientX, y: e.clientY };
  };
  const onUp = () => { if (drag.current) { drag.current = null; setOutline((o) => settleOutline(o)); } };
  const onKey = (k: number) => (e: KeyboardEvent) => {
    const step = e.shiftKey ? 0.05 : 0.01;
    const d = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] }[e.key];
    if (!d) return;
    e.preventDefault();
    setOutline((o) => moveHandle(o, k, d[0], d[1]));
  };

  const save = async () => {
    const w = work.current;
    if (!w || !valid) return;
    setState('busy'); setError(null);
    try {
      const src = w.getContext('2d')!.getImageData(0, 0, w.width, w.height);
      const page = await straighten({ data: src.data, width: w.width, height: w.height }, outline, async (done) => {
        setHint(translateWith('Straightening the page… {0}%', Math.round(done * 100)));
        await new Promise((r) => setTimeout(r, 0));
      });
      const out = canvasOf(page.width, page.height);
      out.getContext('2d')!.putImageData(new ImageData(page.data as Uint8ClampedArray<ArrayBuffer>, page.width, page.height), 0, 0);
      const blob = await new Promise<Blob | null>((r) => out.toBlob(r, 'image/jpeg', 0.9));
      if (!blob) throw new Error('no jpeg');
      const jpeg = new File([blob], `${baseName(file.name)}.jpg`, { type: 'image/jpeg' });
      const pageResult: PageResult = { file: jpeg, width: page.width, height: page.height, read: null };
      setResult({ page: pageResult, reading: 'busy' });
      setState('ready');
      const seq = ++readSeq.current;
      read(jpeg).then((r) => { if (seq === readSeq.current) setResult({ page: { ...pageResult, read: r }, reading: 'done' }); },
        () => { if (seq === readSeq.current) setResult({ page: pageResult, reading: 'failed' }); });
    } catch {
      setState('ready');
      setError(translate('This page could not be straightened on this device. Try again, or send the photo as it is.'));
    }
  };

  const pageFile = result?.page.file ?? null;
  const pageUrl = useMemo(() => (pageFile ? URL.createObjectURL(pageFile) : null), [pageFile]);
  useEffect(() => () => { if (pageUrl) URL.revokeObjectURL(pageUrl); }, [pageUrl]);

  if (result) {
    const r = result.page.read;
    const text = r ? readingText(r) : '';
    return (
      <section className="card doc-scan-page" aria-label={translate('Text found on this page')}>
        <h2>{translate('Text found on this page')}{pageLabel ? ` · ${pageLabel}` : ''}</h2>
        <img src={pageUrl ?? undefined} alt={translate('The straightened page')} style={{ maxWidth: '100%', maxHeight: 320 }} />
        {result.reading === 'busy' && <p className="muted" role="status">{translate('Reading the text…')}</p>}
        {result.reading === 'failed' && <p className="muted">{translate('The text could not be read on this device. You can continue: the page is read online in the next step.')}</p>}
        {result.reading === 'done' && !text && <p className="muted">{translate('No text was found on this page.')} {translate('Move the points again or choose another picture. You can also continue: the page is read again online.')}</p>}
        {result.reading === 'done' && text && (
          <>
            <pre className="doc-scan-text" data-testid="scan-text" style={{ whiteSpace: 'pre-wrap', maxHeight: 240, overflow: 'auto' }}>{text}</pre>
            <button type="button" className="btn" onClick={() => { void navigator.clipboard?.writeText(text).then(() => setCopied(true)); }}>
              {copied ? translate('Copied') : translate('Copy')}</button>
          </>
        )}
        <div className="row" style={{ gap: 8, marginTop: 12 }}>
          <button type="button" className="btn" onClick={() => { readSeq.current++; setResult(null); }}>{translate('Adjust again')}</button>
          <button type="button" className="btn" onClick={onAgain}>{againLabel}</button>
          <button type="button" className="btn primary" onClick={() => onNext(result.page)}>{last ? translate('Continue') : translate('Next page')}</button>
        </div>
      </section>
    );
  }

  return (
    <section className="card doc-scan-page">
      <h2>{translate('Mark the corners of the page')}{pageLabel ? ` · ${pageLabel}` : ''}</h2>
      {error && <div className="error" role="alert">{error}</div>}
      <p className="muted" role="status">{hint}</p>
      {state !== 'broken' && (
        <div style={{ position: 'relative', display: 'inline-block', touchAction: 'none' }} onPointerMove={onMove} onPointerUp={onUp}>
          <canvas ref={view} role="img" aria-label={translate('The picture you chose')} style={{ maxWidth: '100%', display: 'block' }} />
          <div role="group" aria-label={translate('The outline of the page. Arrow keys move the chosen point; Shift moves it further.')}>
            {HANDLE_LABELS.map((label, k) => {
              const p = handlePoint(k);
              return (
                <span key={label} role="slider" tabIndex={0} aria-label={translate(label)} aria-valuemin={0} aria-valuemax={100}
                  aria-valuenow={Math.round(p.x * 100)} aria-valuetext={`${pct(p.x)}, ${pct(p.y)}`}
                  onPointerDown={onDown(k)} onKeyDown={onKey(k)}
                  style={{ position: 'absolute', left: `calc(${p.x * 100}% - 9px)`, top: `calc(${p.y * 100}% - 9px)`, width: 18, height: 18,
                    borderRadius: k < 4 ? 9 : 3, background: '#fff', border: '2px solid #2f7cf6', cursor: 'grab' }} />
              );
            })}
          </div>
        </div>
      )}
      {!valid && state === 'ready' && <div className="error" role="alert">{translate('The points cross each other. Move them to the four corners of the page.')}</div>}
      <div className="row" style={{ gap: 8, marginTop: 12, flexWrap: 'wrap' }}>
        <button type="button" className="btn" onClick={onAgain}>{againLabel}</button>
        <button type="button" className="btn" disabled={state !== 'ready'} onClick={() => setOutline(WHOLE_PAGE.map((p) => ({ ...p })) as Outline)}>{translate('Whole page')}</button>
        <button type="button" className="btn" disabled={state !== 'ready'} onClick={() => setOutline(guess)}>{translate('Reset')}</button>
        {onAsItIs && <button type="button" className="btn" onClick={onAsItIs}>{translate('Skip: send the photo as it is')}</button>}
        {valid && <button type="button" className="btn primary" disabled={state !== 'ready'} onClick={() => void save()}>{translate('Save')}</button>}
      </div>
    </section>
  );
}

export function PageFlow({ files, retake, onAgain, onDone, read }: {
  files: File[]; retake: boolean; onAgain: () => void; onDone: (file: File, read: OcrReading | null) => void; read: Reader;
}) {
  const [done, setDone] = useState<PageResult[]>([]);
  const ended = useRef(false);
  const at = done.length;
  const finish = (all: PageResult[]) => {
    if (ended.current) return;
    ended.current = true;
    if (all.length === 1) { onDone(all[0].file, all[0].read); return; }
    void Promise.all(all.map(async (p) => ({ width: p.width, height: p.height, jpeg: new Uint8Array(await p.file.arrayBuffer()) }))).then((pages) => {
      const name = all[0].file.name.replace(/\.jpg$/, '.pdf');
      onDone(new File([pagePdf(pages) as BlobPart], name, { type: 'application/pdf' }), null);
    });
  };
  if (at >= files.length) return null;
  const label = files.length > 1 ? translateWith('Page {0} of {1}', at + 1, files.length) : '';
  return (
    <PageOutline key={at} file={files[at]} pageLabel={label} last={at === files.length - 1}
      againLabel={retake ? translate('Retake') : translate('Choose another')} onAgain={onAgain} read={read}
      onAsItIs={files.length === 1 ? () => { ended.current = true; onDone(files[0], null); } : null}
      onNext={(r) => { const all = [...done, r]; if (all.length === files.length) finish(all); else setDone(all); }} />
  );
}
