// The prescription photo of a new chemist's bill: the customer's consent first, then a photo taken
// or chosen, scaled and encoded small enough to keep with the bill.
import { useState } from 'react';
import { markText, translate } from '../../i18n/translate';
import { PICK_PHOTO_TEXT, TOO_BIG_TEXT } from './rxPhotos';

export const RX_CONSENT_TEXT = markText('The customer agreed that a photo of their prescription is kept with this bill, for the shop\'s Schedule H record only. It is never shared or shown on the bill.');
const LONGEST_SIDE = 1600;
const QUALITIES = [0.8, 0.65, 0.5];
const MAX_BYTES = 1_450_000;

/** The size a picture is drawn at: its longer side at most 1,600 pixels, never larger than it is. */
export function fitWithin(width: number, height: number, longest = LONGEST_SIDE): { width: number; height: number } {
  const scale = Math.min(1, longest / Math.max(width, height, 1));
  return { width: Math.round(width * scale), height: Math.round(height * scale) };
}

/** The first encoding whose bytes fit, or null. */
export function smallEnough(encode: (quality: number) => string): string | null {
  for (const q of QUALITIES) {
    const url = encode(q);
    if (url.length * 0.75 < MAX_BYTES) return url;
  }
  return null;
}

/** A JPEG data URL of the picked file, or the text of why not. */
export async function prepareRxPhoto(file: File): Promise<{ dataUrl: string } | { problem: string }> {
  if (!file.type.startsWith('image/')) return { problem: PICK_PHOTO_TEXT };
  const bitmap = await createImageBitmap(file).catch(() => null);
  if (!bitmap) return { problem: PICK_PHOTO_TEXT };
  const size = fitWithin(bitmap.width, bitmap.height);
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  canvas.getContext('2d')?.drawImage(bitmap, 0, 0, size.width, size.height);
  const url = smallEnough((q) => canvas.toDataURL('image/jpeg', q));
  return url ? { dataUrl: url } : { problem: TOO_BIG_TEXT };
}

/** A photo picked with the consent the customer gave at that moment. */
export interface RxPicked { dataUrl: string; consent: boolean }

export function RxPhotoPicker({ photo, onPhoto }: { photo: string | null; onPhoto: (picked: RxPicked | null) => void }) {
  const [agreed, setAgreed] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const pick = async (file: File | undefined) => {
    if (!file) return;
    const r = await prepareRxPhoto(file);
    if ('problem' in r) { setProblem(r.problem); return; }
    setProblem(null);
    onPhoto({ dataUrl: r.dataUrl, consent: agreed });
  };
  return (
    <div className="rx-photo" style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
      <b>{translate('Prescription photo')}</b>
      {photo ? (
        <>
          <img src={photo} alt={translate('Prescription photo')} style={{ maxWidth: 220, maxHeight: 160, objectFit: 'contain' }} />
          <button type="button" className="btn link" onClick={() => onPhoto(null)}>{translate('Remove photo')}</button>
          <span className="muted">{translate('Kept private with this bill. Never printed or shared. It is sent when the bill is sent, even if there is no internet now.')}</span>
        </>
      ) : (
        <>
          <span className="muted">{translate(RX_CONSENT_TEXT)}</span>
          <label className="row" style={{ gap: 6 }}>
            <input type="checkbox" checked={agreed} onChange={(e) => setAgreed(e.target.checked)} />{translate('The customer agrees')}
          </label>
          <label className={`btn${agreed ? '' : ' disabled'}`} aria-disabled={!agreed}>
            {translate('Take or choose photo')}
            <input type="file" accept="image/*" capture="environment" disabled={!agreed} hidden onChange={(e) => void pick(e.target.files?.[0])} />
          </label>
        </>
      )}
      {problem && <span className="g-danger" role="alert">{translate(problem)}</span>}
    </div>
  );
}
