// The lot's papers as the cloud makes them (aamad slip, gate pass, token, tag) handed to the share
// panel, the tag straight to the slip printer, and up to six photos of the heap.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { getLang, translate, translateWith } from '../../i18n/translate';
import { useLoad } from '../../shell/state/useLoad';
import { preparePicture } from '../../print/picture/pictures';
import { printOutcomeText, sendToCounterPrinter } from '../../print/printing';
import { ShareFile } from '../desk/ShareFile';
import { errorText } from './parts';
import { MAX_LOT_PHOTOS, SLIP_KINDS, SLIP_PAPERS, lotTagBytes, slipFileName, slipMessage } from './slipRules';
import type { MandiLot } from './types';

const LANGS = [['en', 'English'], ['hi', 'हिन्दी'], ['gu', 'ગુજરાતી']] as const;
const CARD = { padding: '14px 16px', borderRadius: 14, marginBottom: 14 } as const;

interface LotPhoto { id: string; dataUrl: string; note?: string | null }

export function LotPhotos({ lot, onSaved }: { lot: MandiLot; onSaved: () => void }) {
  const photos = useLoad(async () => ((await tradeCalls.listMandiLotPhotos(lot.id)) as { items: LotPhoto[] }).items ?? [], [lot.id, lot.photoCount ?? 0]);
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const items = photos.data ?? [];
  const take = async (file: File | undefined) => {
    if (!file) return;
    setBusy(true); setErr(null);
    try {
      const imageDataUrl = await preparePicture(file, 'none', 1000);
      await tradeCalls.addMandiLotPhoto(lot.id, { imageDataUrl });
      photos.reload(); onSaved();
    } catch (e) { setErr(errorText(e, 'Could not save the photo')); } finally { setBusy(false); }
  };
  return (
    <div className="lot-photos" style={{ marginTop: 12 }}>
      <div style={{ fontWeight: 600, marginBottom: 6 }}>{translate('Photos of this lot')}</div>
      <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
        {items.length ? items.map((p) => (
          <img key={p.id} src={p.dataUrl} alt={p.note || translate('Photo of this lot')} width={96} height={96} style={{ objectFit: 'cover', borderRadius: 8 }} />
        )) : <span className="muted">{translate('No photos yet.')}</span>}
      </div>
      {lot.status !== 'CANCELLED' && (items.length < MAX_LOT_PHOTOS
        ? <label className="field" style={{ marginTop: 8, maxWidth: 320 }}>{translate('Photo of this lot')}
          <input type="file" accept="image/*" capture="environment" disabled={busy} onChange={(e) => { void take(e.target.files?.[0]); e.target.value = ''; }} /></label>
        : <div className="muted" style={{ marginTop: 8 }}>{translate('At most 6 pictures are kept for one lot.')}</div>)}
      {err && <div className="error" role="alert" style={{ marginTop: 6 }}>{err}</div>}
    </div>
  );
}

export function LotSlipsPanel({ lot, onChanged }: { lot: MandiLot; onChanged: () => void }) {
  const [kind, setKind] = useState('AAMAD');
  const [paper, setPaper] = useState('A5');
  const [lang, setLang] = useState<string>(() => (['hi', 'gu'].includes(getLang()) ? getLang() : 'en'));
  const [said, setSaid] = useState<{ text: string; error: boolean } | null>(null);
  const printTag = async () => {
    setSaid(null);
    try { setSaid({ text: printOutcomeText(await sendToCounterPrinter(lotTagBytes(lot, paper === 'ROLL58' ? 58 : 80))), error: false }); } catch (e) { setSaid({ text: errorText(e, 'Could not print the tag'), error: true }); }
  };
  return (
    <div className="card lot-slips" style={CARD}>
      <div style={{ fontWeight: 600, marginBottom: 8 }}>{translate('Slips and tag for this lot')}</div>
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', marginBottom: 10, alignItems: 'flex-end' }}>
        <label className="field">{translate('Which slip')}
          <select name="slip-kind" value={kind} onChange={(e) => setKind(e.target.value)}>{SLIP_KINDS.map((k) => <option key={k.key} value={k.key}>{translate(k.word)}</option>)}</select></label>
        <label className="field">{translate('Paper')}
          <select name="slip-paper" value={paper} onChange={(e) => setPaper(e.target.value)}>{SLIP_PAPERS.map((k) => <option key={k.key} value={k.key}>{translate(k.word)}</option>)}</select></label>
        <label className="field">{translate('Language of this slip')}
          <select name="slip-lang" value={lang} onChange={(e) => setLang(e.target.value)}>{LANGS.map(([k, w]) => <option key={k} value={k}>{k === 'en' ? translate(w) : w}</option>)}</select></label>
        {kind === 'TAG' && <button type="button" className="btn" onClick={() => void printTag()}>{translate('Print the tag on the slip printer')}</button>}
      </div>
      {said && <div className={said.error ? 'error' : 'muted'} role={said.error ? 'alert' : 'status'} style={{ marginBottom: 8 }}>{said.text}</div>}
      <ShareFile label={translate('Slip PDF')} subject={translateWith('Lot {0}', lot.lotNo)} phone={lot.farmerPhone} sms
        message={slipMessage(lot)}
        getFile={async () => ({ blob: await tradeCalls.downloadMandiLotSlip(lot.id, { kind, paper, lang }), name: slipFileName(lot.lotNo, kind) })} />
      <LotPhotos lot={lot} onSaved={onChanged} />
    </div>
  );
}
