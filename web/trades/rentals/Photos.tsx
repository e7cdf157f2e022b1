// Photos of damage on a booking: its pictures as squares, and one more added from the chooser.
import { useRef, useState } from 'react';
import { translate } from '../../i18n/translate';
import { newIdempotencyKey } from '../../cloud/ids';
import { useLoad } from '../../shell/state/useLoad';
import { preparePicture } from '../../print/picture/pictures';
import { addPhoto, listPhotos } from './api';
import { failureText } from './parts';
import type { Rental } from './rentalRules';

export const MAX_RETURN_PICTURES = 8;

export function BookingPhotos({ r, onAdded }: { r: Rental; onAdded: () => void }) {
  const photos = useLoad(() => listPhotos(r.id), [r.id, r.photoCount ?? 0]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const key = useRef(newIdempotencyKey());
  const pick = async (file: File | undefined) => {
    if (!file) return;
    setBusy(true);
    setError(null);
    try {
      await addPhoto(r.id, await preparePicture(file, 'none', 1000));
      key.current = newIdempotencyKey();
      onAdded();
    } catch (e) {
      setError(failureText(e));
    } finally {
      setBusy(false);
    }
  };
  const list = photos.data ?? [];
  return (
    <div className="card tk-card" data-photos>
      <div style={{ fontWeight: 600, marginBottom: 8 }}>{translate('Photos of damage')}</div>
      {photos.data && list.length === 0 && <div className="muted">{translate('No photos yet.')}</div>}
      <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
        {list.map((p) => (
          <img key={p.id} src={p.dataUrl} alt={p.note || translate('Photo of damage')} title={p.note || translate('Photo of damage')}
            style={{ width: 96, height: 96, objectFit: 'cover', borderRadius: 8 }} />
        ))}
      </div>
      {r.status !== 'CANCELLED' && (
        <label className="tk-field" style={{ marginTop: 10, maxWidth: 320 }}>
          <span className="field-label">{translate('Photo of damage')}</span>
          <input type="file" accept="image/*" capture="environment" disabled={busy} onChange={(e) => { void pick(e.target.files?.[0]); e.target.value = ''; }} />
        </label>
      )}
      {error && <div className="error" role="alert">{error}</div>}
    </div>
  );
}
