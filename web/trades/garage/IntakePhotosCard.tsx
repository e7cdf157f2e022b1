// The job page's "Photos at intake" for a vehicle: the damage marks noted and the photos taken,
// one added at a time (at most 8) while the job is not cancelled.
import { useId } from 'react';
import { translate } from '../../i18n/translate';
import { useLoad } from '../../shell/state/useLoad';
import { actionErrorText, useAction } from '../../shell/kit/useAction';
import { preparePicture } from '../../print/picture/pictures';
import { addIntakePhoto, listIntakePhotos } from './api';
import { damageMarkText, MAX_INTAKE_PHOTOS, type DamageMark } from './intake';
import './garage.css';

const pictureError = (e: unknown) => (e instanceof Error && e.message ? e.message : translate('That picture could not be read. Try another one.'));

export function IntakePhotosCard({ jobId, status, damageMarks }: { jobId: string; status: string; damageMarks?: readonly DamageMark[] | null }) {
  const id = useId();
  const load = useLoad(() => listIntakePhotos(jobId), [jobId]);
  const act = useAction({ after: load.reload });
  const photos = load.data ?? [];
  const canAdd = status !== 'CANCELLED' && load.data !== null && photos.length < MAX_INTAKE_PHOTOS;
  const pick = async (file: File | undefined) => {
    if (!file) return;
    let url: string;
    try {
      url = await preparePicture(file, 'none', 1000);
    } catch (e) {
      act.setError(pictureError(e));
      return;
    }
    await act.run(() => addIntakePhoto(jobId, url));
  };
  return (
    <section className="card gr-card gr-intake" aria-label={translate('Photos at intake')} data-intake-photos="">
      <div className="gr-card-title">{translate('Photos at intake')}</div>
      {(damageMarks?.length ?? 0) > 0 && <ul className="gr-marks">{damageMarks!.map((m, i) => <li key={i}>{damageMarkText(m)}</li>)}</ul>}
      {load.data === null ? (load.error ? <div className="error" role="alert">{actionErrorText(load.cause)}</div> : <div className="muted">{translate('Loading…')}</div>)
        : photos.length === 0 ? <div className="muted">{translate('No photos yet.')}</div> : (
          <div className="row gr-wrap">{photos.map((p) => (
            <img key={p.id} src={p.dataUrl} alt={p.note && p.note.trim() ? p.note : translate('Photo at intake')} className="gr-thumb" />
          ))}</div>
        )}
      {act.error && <div className="error" role="alert">{act.error}</div>}
      {canAdd && (
        <div className="gr-gap-top">
          <label className="field" htmlFor={id}><span className="field-label">{translate('Photo at intake')}</span>
            <input id={id} type="file" accept="image/png,image/jpeg,image/*" capture="environment" disabled={act.busy}
              onChange={(e) => { const f = e.target.files?.[0]; e.target.value = ''; void pick(f); }} /></label>
        </div>
      )}
    </section>
  );
}
