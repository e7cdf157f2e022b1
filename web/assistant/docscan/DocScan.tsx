// "Smart Doc Scan": a supplier bill, receipt or PO read into a draft the user checks and saves in
// the purchase bill or expense form. Pictures are straightened and read on this computer first; a
// good reading goes up as text, anything else as the file. Only with the AI-processing consent and
// the connection.
import { useCallback, useEffect, useRef, useState, type DragEvent } from 'react';
import { getLang, markText, translate, translateWith } from '../../i18n/translate';
import { isReachable, onReachabilityChange } from '../../cloud/api';
import { discardScan, extractDocument, extractDocumentText, recentScans } from '../../cloud/endpoints/docScan';
import { AiConsentNotice, getConsents, aiProcessingOn, setAiConsent } from '../consent';
import { READABLE_PICTURES, SCAN_FILE_TYPES, SCAN_MAX_BYTES, SCAN_MAX_PAGES, fileSizeRefusal, megabytes, pickScanFiles, tooManyPagesText, whenText } from '../scan/limits';
import { ocrLanguages, readingIsGood, type OcrReading } from '../scan/ocrLayout';
import { scanDraftKind, type ScanRecord } from '../scan/draft';
import { PageFlow } from './PageFlow';
import { ScanDraftCard } from './ScanDraftCard';

type Go = (route: { name: string; [k: string]: unknown }) => void;
type Notice = { code?: string; title?: string; purpose?: string; dataCollected?: string[]; sharedWith?: string[]; ifDeclined?: string };
type Recent = { id: string; draft: { vendorName?: string | null } | null; sourceName?: string; createdAt?: string };

const readOnDevice = async (file: File): Promise<OcrReading> => (await import('../scan/ocr')).readPicture(file, ocrLanguages(getLang()));

function useOnline(): boolean {
  const [on, setOn] = useState(() => isReachable() && (typeof navigator === 'undefined' || navigator.onLine !== false));
  useEffect(() => onReachabilityChange((r) => setOn(r)), []);
  return on;
}

export function DocScan({ go, file }: { go: Go; onSignedOut?: () => void; file?: unknown }) {
  const online = useOnline();
  const [consent, setConsent] = useState<{ on: boolean; notice: Notice | null } | null>(null);
  const [askConsent, setAskConsent] = useState(false);
  const [flow, setFlow] = useState<{ files: File[]; camera: boolean } | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [result, setResult] = useState<{ scan: ScanRecord; where: 'device' | 'online' } | null>(null);
  const [recent, setRecent] = useState<Recent[] | null>(null);
  const docInput = useRef<HTMLInputElement>(null);
  const camInput = useRef<HTMLInputElement>(null);

  const readConsent = useCallback(() => getConsents().then((r) => {
    const on = aiProcessingOn(r);
    setAiConsent(on);
    setConsent({ on, notice: (r.notices as Notice[] | undefined)?.find((n) => n.code === 'AI_PROCESSING') ?? null });
  }, () => setConsent({ on: false, notice: null })), []);
  const readRecent = useCallback(() => recentScans<Recent>().then((r) => setRecent(r.data ?? []), () => setRecent([])), []);
  useEffect(() => { void readConsent(); void readRecent(); }, [readConsent, readRecent]);

  const enabled = !!consent?.on && online;

  const process = async (file: File, read: OcrReading | null) => {
    setError(null);
    const refusal = fileSizeRefusal(file.size);
    if (refusal) { setError(refusal); return; }
    setBusy(true); setResult(null);
    try {
      if (READABLE_PICTURES.has(file.type)) {
        try {
          const reading = read ?? await readOnDevice(file);
          if (readingIsGood(reading)) {
            const scan = await extractDocumentText<ScanRecord>(file.name, reading.pages);
            if (scanDraftKind(scan) === 'v2' && (scan.draftV2?.lines?.length ?? 0) > 0) { setResult({ scan, where: 'device' }); return; }
          }
        } catch { /* any failure here falls back to the upload */ }
      }
      const scan = await extractDocument<ScanRecord>(file);
      setResult({ scan, where: 'online' });
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : translate('Could not read that document'));
    } finally {
      setBusy(false);
      void readRecent();
    }
  };

  const pick = (list: FileList | File[] | null, camera: boolean) => {
    if (!enabled || !list) return;
    setError(null);
    const chosen = pickScanFiles([...list]);
    if (!chosen) return;
    if ('pdf' in chosen) { void process(chosen.pdf, null); return; }
    if (chosen.pictures.length > SCAN_MAX_PAGES) { setError(tooManyPagesText()); return; }
    if (chosen.pictures.length) setFlow({ files: chosen.pictures, camera });
  };

  // A file handed over by the purchase form (after its own consent check) is taken once, as if picked here.
  const handed = useRef(false);
  useEffect(() => {
    if (handed.current || !(file instanceof File) || consent === null) return;
    handed.current = true;
    pick([file], false);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [file, consent]);

  const erase = async (id: string) => {
    try { await discardScan(id); } catch (e) { setError(e instanceof Error ? e.message : translate('Could not read that document')); }
    setResult(null);
    void readRecent();
  };

  const inputs = (
    <>
      <input ref={docInput} type="file" hidden accept={SCAN_FILE_TYPES} multiple aria-label={translate('Choose a bill or receipt to scan')}
        data-testid="scan-input" onChange={(e) => { pick(e.target.files, false); e.target.value = ''; }} />
      <input ref={camInput} type="file" hidden accept="image/*" capture="environment" aria-label={translate('Camera')}
        onChange={(e) => { pick(e.target.files, true); e.target.value = ''; }} />
    </>
  );

  if (flow) {
    return (
      <div className="desk doc-scan">
        {inputs}
        <PageFlow files={flow.files} retake={flow.camera} read={readOnDevice}
          onAgain={() => { const cam = flow.camera; setFlow(null); (cam ? camInput : docInput).current?.click(); }}
          onDone={(file, read) => { setFlow(null); void process(file, read); }} />
      </div>
    );
  }

  const onDrop = (e: DragEvent) => { e.preventDefault(); pick(e.dataTransfer?.files ?? null, false); };
  const notice = consent?.notice;
  return (
    <div className="desk doc-scan">
      {inputs}
      <h1>{translate('Smart Doc Scan')}</h1>
      <p className="muted">{translate('Reads a supplier bill, receipt or PO into a draft you check and save yourself.')}</p>
      {error && <div className="error" role="alert" data-testid="scan-error">{error}</div>}
      {!online && (
        <div className="card">
          <b>{translate('Scanning needs the internet.')}</b> {translate('You can still type the bill in by hand.')}{' '}
          <button type="button" className="btn link" onClick={() => go({ name: 'newPurchaseBill' })}>{translate('Open the purchase bill form')}</button>
        </div>
      )}
      <p className="muted">{translate('Camera scanning lives in the Quorvel mobile app.')} {translate('On desktop, upload an image or PDF and the same reader handles it.')}</p>
      {consent && !consent.on && (
        <div className="card doc-scan-consent">
          {notice?.title && <h3>{notice.title}</h3>}
          {notice?.purpose && <p>{notice.purpose}</p>}
          {!!notice?.dataCollected?.length && (<><b>{translate('What is read')}</b><ul>{notice.dataCollected.map((d) => <li key={d}>{d}</li>)}</ul></>)}
          {!!notice?.sharedWith?.length && <p>{translate('Shared with:')} {notice.sharedWith.join(' · ')}</p>}
          {notice?.ifDeclined && <p className="muted">{notice.ifDeclined}</p>}
          <button type="button" className="btn primary" onClick={() => setAskConsent(true)}>{askConsent ? translate('Saving…') : translate('Turn on scanning')}</button>
        </div>
      )}
      {askConsent && <AiConsentNotice onClose={() => setAskConsent(false)} onAgreed={() => { setAskConsent(false); void readConsent(); }} />}
      <div className={`card doc-scan-drop${enabled ? '' : ' dimmed'}`} data-testid="scan-drop" role="button" tabIndex={enabled ? 0 : -1}
        aria-disabled={!enabled} style={{ opacity: enabled ? 1 : 0.5, cursor: enabled ? 'pointer' : 'default', textAlign: 'center', padding: 24 }}
        onClick={() => { if (enabled && !busy) docInput.current?.click(); }} onDragOver={(e) => e.preventDefault()} onDrop={onDrop}>
        <b>{busy ? translate('Reading the document…') : enabled ? translate('Drop a document, or click to upload') : translate('Turn on scanning to upload')}</b>
        <div className="muted">{translateWith('Bill · Receipt · Purchase Order · JPG, PNG, WEBP, PDF up to {0}', megabytes(SCAN_MAX_BYTES))}</div>
        <div className="muted">{translate('A PDF with several pages is read page by page.')}</div>
        <button type="button" className="btn" disabled={!enabled || busy} onClick={(e) => { e.stopPropagation(); camInput.current?.click(); }}>{translate('Take a photo')}</button>
      </div>
      {result && (
        <div className="doc-scan-result">
          <div className="pill" data-testid="scan-where">{result.where === 'device' ? translate('Read on this computer') : translate('Read online')}</div>
          {scanDraftKind(result.scan) === 'v2' ? (
            <ScanDraftCard scan={result.scan} draft={result.scan.draftV2!} go={go} onClose={() => setResult(null)} onErase={() => void erase(result.scan.id)} />
          ) : (
            <FirstDraftCard scan={result.scan} go={go} onErase={() => void erase(result.scan.id)} />
          )}
        </div>
      )}
      <section className="card">
        <h3>{translate('How it works')}</h3>
        <ol>
          <li><b>{translate('Scan or upload')}</b> {translate('Snap it on mobile, or drop an image or PDF here.')}</li>
          <li><b>{translate('It reads the bill')}</b> {translate('Vendor, bill number, amount and GST rate are pulled out.')}</li>
          <li><b>{translate('You check and save')}</b> {translate('It fills the form in. Nothing is saved until you save it.')}</li>
        </ol>
      </section>
      <section className="card">
        <h3>{translate('Recently Scanned')}</h3>
        {recent === null ? <p className="muted">{translate('Loading…')}</p> : recent.length === 0 ? <p className="muted">{translate('Nothing scanned yet.')}</p> : (
          <ul className="doc-scan-recent">
            {recent.map((r) => (
              <li key={r.id}><span className="pill">{translate('BILL')}</span> {r.draft?.vendorName || r.sourceName}{' '}
                <span className="muted">{r.draft ? translate('Draft ready to check') : translate('Contents erased')} · {whenText(r.createdAt)}</span></li>
            ))}
          </ul>
        )}
      </section>
    </div>
  );
}

function FirstDraftCard({ scan, go, onErase }: { scan: ScanRecord; go: Go; onErase: () => void }) {
  const d = scan.draft as Record<string, unknown> | null | undefined;
  if (!d) {
    return (
      <section className="card">
        <h3>{translate('Nothing could be read')}</h3>
        <p className="muted">{scan.failureReason || translate('The document could not be read.')}</p>
      </section>
    );
  }
  const notes = scan.fieldNotes ?? {};
  const show = (v: unknown) => (v == null || v === '' ? translate('not read') : String(v));
  const fields: Array<[string, unknown]> = [[markText('Vendor'), d.vendorName], [markText('Vendor GSTIN'), d.vendorGstin], [markText('Bill number'), d.billNumber], [markText('Bill date'), d.billDate],
    [markText('Item'), d.itemDescription], [markText('Quantity'), d.quantity], [markText('Unit cost'), typeof d.unitCostPaise === 'number' ? (d.unitCostPaise / 100).toFixed(2) : null],
    [markText('GST rate'), typeof d.gstRateBps === 'number' ? `${d.gstRateBps / 100}%` : null], [markText('HSN on the bill'), notes.scannedHsnCode], [markText('Due date'), d.dueDate]];
  const noteLines = typeof d.notes === 'string' ? d.notes.split('\n').filter((l) => l.trim()) : [];
  return (
    <section className="card">
      <h3>{translate('Draft purchase bill')} <span className="pill draft">{translate('NOT SAVED')}</span></h3>
      <p className="muted">{translate('Read from')} <b>{scan.sourceName}</b> {translateWith('by {0}. Nothing has been saved — check every figure against the paper before entering it.', scan.provider ?? '')}</p>
      {!!notes.corrections?.length && <div>{translate('The GST engine changed what the bill said:')}<ul>{notes.corrections.map((c) => <li key={c}>{c}</li>)}</ul></div>}
      {!!notes.missingFields?.length && <div>{translate('Could not be read — you will need to fill these in:')} {notes.missingFields.join(', ')}</div>}
      {fields.map(([label, v]) => <div key={label}><span className="muted">{translate(label)}</span> <b>{show(v)}</b></div>)}
      {!d.itemDescription && noteLines.length > 0 && (
        <div>{translate('The reader could not split this bill into one item. A bill holds as many lines as the paper does now, so add them on the form — these are what it read:')}
          <ul>{noteLines.map((l, i) => <li key={i}>{l}</li>)}</ul></div>
      )}
      <div className="row" style={{ gap: 8 }}>
        <button type="button" className="btn primary" onClick={() => go({ name: 'newPurchaseBill', draft: d })}>{translate('Check it and save')}</button>
        <button type="button" className="btn" onClick={onErase}>{translate('Erase this scan')}</button>
      </div>
      <p className="muted" style={{ fontSize: 12 }}>{translate('Opens the bill form with these figures filled in. You check them and press Save — the reader never writes a bill itself.')}</p>
    </section>
  );
}
