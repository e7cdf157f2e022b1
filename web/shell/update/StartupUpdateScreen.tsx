// The whole page while an update is put in at start.
import { translate, translateWith } from '../../i18n/translate';
import type { AtStart, UpdateProgress } from './updateState';

export function StartupUpdateScreen({ record, progress, onOpen }: { record: AtStart; progress: UpdateProgress | null; onOpen: () => void }) {
  const line = progress?.stage === 'installing' ? translate('Installing…')
    : progress?.stage === 'downloading' && progress.percent !== null ? translateWith('Downloading {0}%', progress.percent)
      : translate('Preparing…');
  return (
    <div className="update-start">
      <div className="update-start-card" role="status">
        <h1>{record.to ? translateWith('Updating Quorvel to {0}…', record.to) : translate('Updating Quorvel…')}</h1>
        <p>{record.behind >= 2
          ? translateWith('You were {0} versions behind, so Quorvel is taking the newest one now. It opens by itself when it is done.', record.behind)
          : translate('The update you downloaded is being put in. Quorvel opens by itself when it is done.')}</p>
        <p><strong>{line}</strong></p>
        <p className="update-foot">{translate('Your bills and unsynced work stay on this computer — updating never touches them.')}</p>
        <button type="button" className="btn" onClick={onOpen}>{translate('Open without updating')}</button>
      </div>
    </div>
  );
}
