// An item's photo: shown, chosen, shrunk on this computer to the catalogue's limits, or removed.
import { markText, translate } from '../../i18n/translate';
import { decodedSize, PHOTO_MAX_BYTES, PHOTO_QUALITIES, safeImageSrc, scaledSize } from '../sizes';

export const PHOTO_TYPES = 'image/png,image/jpeg,image/webp';

async function decode(file: Blob): Promise<{ width: number; height: number; draw: (ctx: CanvasRenderingContext2D, w: number, h: number) => void }> {
  if (typeof createImageBitmap === 'function') {
    const bmp = await createImageBitmap(file);
    return { width: bmp.width, height: bmp.height, draw: (ctx, w, h) => ctx.drawImage(bmp, 0, 0, w, h) };
  }
  const url = URL.createObjectURL(file);
  try {
    const img = new Image();
    await new Promise<void>((ok, fail) => { img.onload = () => ok(); img.onerror = () => fail(new Error('decode')); img.src = url; });
    return { width: img.naturalWidth, height: img.naturalHeight, draw: (ctx, w, h) => ctx.drawImage(img, 0, 0, w, h) };
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** A chosen picture as a JPEG data URL under 120 KB with its longer side at most 640 px. */
export async function shrinkPhoto(file: File): Promise<string> {
  if (!file.type.startsWith('image/')) throw new Error(translate(markText('Choose a photo — a JPEG or PNG of the item.')));
  let pic: Awaited<ReturnType<typeof decode>>;
  try { pic = await decode(file); } catch { throw new Error(translate(markText('That photo could not be read. Try another one.'))); }
  const { width, height } = scaledSize(pic.width, pic.height);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error(translate(markText('This computer could not resize the photo.')));
  pic.draw(ctx, width, height);
  for (const q of PHOTO_QUALITIES) {
    const url = canvas.toDataURL('image/jpeg', q);
    if (url.startsWith('data:image/jpeg') && decodedSize(url) <= PHOTO_MAX_BYTES) return url;
  }
  throw new Error(translate(markText('That photo is too detailed to keep in the catalogue. Try a simpler picture of the item.')));
}

export function PhotoCard({ current, photo, note, online, queueable, onPick, onRemove }: {
  current: string | null | undefined; photo: string | null | undefined; note: string | null; online: boolean; queueable: boolean;
  onPick: (file: File) => void; onRemove: () => void;
}) {
  const shown = photo === null ? null : photo ?? (current === undefined ? undefined : safeImageSrc(current));
  const canChoose = online || queueable;
  const hint = online
    ? (photo ? markText('Goes up when you save.') : markText('Shrunk to under 120 KB on this computer before it is sent. Camera opens the camera on a phone or tablet; on a computer it opens the file picker.'))
    : queueable ? markText('Kept on this computer and sent once the item syncs.') : markText('A photo needs a connection.');
  return (
    <section className="card" aria-label={translate('Photo')} style={{ padding: 12 }}>
      <b>{translate('Photo')}</b>
      <div className="row" style={{ gap: 12, alignItems: 'center', marginTop: 6 }}>
        <div style={{ width: 88, height: 88, border: '1px solid var(--border, #ccc)', borderRadius: 8, display: 'grid', placeItems: 'center', overflow: 'hidden' }}>
          {shown === undefined ? '…' : shown ? <img src={shown} alt={translate('Photo')} style={{ width: '100%', height: '100%', objectFit: 'cover' }} /> : <span className="muted small">{translate('No photo')}</span>}
        </div>
        <div style={{ display: 'grid', gap: 6 }}>
          <label className={`btn${canChoose ? '' : ' disabled'}`}>
            {translate('Choose a photo')}
            <input type="file" accept={PHOTO_TYPES} capture="environment" disabled={!canChoose} style={{ display: 'none' }}
              onChange={(e) => { const f = e.target.files?.[0]; e.target.value = ''; if (f) onPick(f); }} />
          </label>
          {shown && <button type="button" className="btn link" onClick={onRemove}>{translate('Remove photo')}</button>}
        </div>
      </div>
      <div className="muted small" style={{ marginTop: 6 }}>{translate(hint)}</div>
      {note && <div className="error small" role="alert">{note}</div>}
    </section>
  );
}
