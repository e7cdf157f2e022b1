// The notice after a file is saved, with Open and Show in folder when the shell knows the path.
import { useEffect, useState } from 'react';
import { onFileSaved, openPath, revealInFolder, type SavedFile } from '../../cloud/desktop';
import { translate, translateWith } from '../../i18n/translate';

export function SavedFileNotice() {
  const [file, setFile] = useState<SavedFile | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => onFileSaved((f) => { setFile(f); setError(null); }), []);
  useEffect(() => {
    if (!file) return;
    const t = setTimeout(() => setFile(null), file.path ? 20_000 : 8_000);
    return () => clearTimeout(t);
  }, [file]);

  if (!file) return null;
  const path = file.path;
  const act = (fn: (p: string) => Promise<void>) => () => {
    if (path) fn(path).catch((e: unknown) => setError(e instanceof Error ? e.message : String(e)));
  };
  return (
    <div className="card no-print" role="status"
      style={{ position: 'fixed', right: 16, bottom: 16, zIndex: 60, maxWidth: 420, overflowWrap: 'anywhere', wordBreak: 'break-all' }}>
      <div>{path ? translateWith('Saved to {0}', path) : translateWith('{0} — saved to your Downloads folder', file.name)}</div>
      <div className="row" style={{ gap: 8, marginTop: 10 }}>
        {path && <button type="button" className="btn" onClick={act(openPath)}>{translate('Open')}</button>}
        {path && <button type="button" className="btn" onClick={act(revealInFolder)}>{translate('Show in folder')}</button>}
        <button type="button" className="btn" onClick={() => setFile(null)}>{translate('Close')}</button>
      </div>
      {error && <div className="error" style={{ marginTop: 8 }}>{error}</div>}
    </div>
  );
}
