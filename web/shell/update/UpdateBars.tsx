// What the user sees of the update state: the bar while a release waits, its details dialog, the
// bar after an update, and the list of every release.
import { useEffect, useState } from 'react';
import { releaseHistory } from '../../cloud/endpoints/releases';
import { getLang, translate, translateWith } from '../../i18n/translate';
import { formatDate, istParts } from '../format';
import { Modal } from '../kit/Modal';
import { SkeletonRows } from '../state/Skeleton';
import { useEscape } from '../kit/escape';
import { useUpdate, type UpdateContextValue } from './UpdateProvider';
import {
  APP_VERSION, HISTORY_KEY, PLATFORM, downloadPage, isReleases, makerWebOrigin, readKey, readReleases, updateAction, updateAdvice,
  writeKey, type Release,
} from './updateState';

/** "05 Dec 2026, 14:30" in India time, in the current language. */
export function releaseTime(iso: string): string {
  const p = istParts(iso);
  if (!p) return '';
  return `${formatDate(iso, getLang(), { pad: true })}, ${String(p.hour).padStart(2, '0')}:${String(p.minute).padStart(2, '0')}`;
}

export function ActionButton({ u, className, label, dataAction }: { u: UpdateContextValue; className?: string; label?: (l: string) => string; dataAction?: boolean }) {
  const a = updateAction(u.progress, u.downloaded);
  const run = () => { if (a.run === 'install') void u.install(); else if (a.run === 'download') void u.download(); };
  return (
    <button type="button" className={className ?? 'btn primary'} disabled={!a.enabled} onClick={run} data-action={dataAction ? '' : undefined}>
      {label ? label(a.label) : a.label}
    </button>
  );
}

function failedMessage(u: UpdateContextValue): string | null {
  return u.progress?.stage === 'failed' ? u.progress.message : null;
}

function DesktopUpdateBar({ u }: { u: UpdateContextValue }) {
  const stage = u.progress?.stage;
  const latest = u.check?.latest ?? null;
  if (!latest && stage !== 'ready' && stage !== 'installing' && stage !== 'failed') return null;
  const failed = stage === 'failed';
  const message = failedMessage(u);
  const page = failed ? downloadPage(latest?.downloadUrl ?? '', makerWebOrigin()) : null;
  let text: string;
  if (failed) text = translate('The update could not finish') + (message ? ' · ' + message : '');
  else if (latest) text = `${latest.name} ${translateWith('is ready — version {0}', latest.version)}${u.held ? ' · ' + u.held : ''}`;
  else text = translate('A newer Quorvel is ready');
  return (
    <div className="update-bar" role="status" data-important={u.important || u.behind >= 2 ? 'true' : 'false'}>
      <span className="update-dot" aria-hidden="true" />
      <span className="update-bar-text">{text}</span>
      {latest && <button type="button" className="update-bar-link" onClick={() => u.setDialogOpen(true)}>{translate("What's new")}</button>}
      {failed && page && <a className="update-bar-link" href={page} target="_blank" rel="noopener noreferrer">{translate('Download it by hand')}</a>}
      <ActionButton u={u} className="update-bar-cta" />
    </div>
  );
}

function DetailsDialog({ u }: { u: UpdateContextValue }) {
  const latest = u.check?.latest;
  const close = () => u.setDialogOpen(false);
  useEscape(close);
  if (!latest) return null;
  const urgent = u.important || u.behind >= 2;
  const changes = u.check?.changesSinceYours ?? [];
  const message = failedMessage(u);
  const page = message !== null ? downloadPage(latest.downloadUrl, makerWebOrigin()) : null;
  return (
    <div className="update-scrim" onClick={close}>
      <div className="update-dialog" role="dialog" aria-modal="true" aria-labelledby="update-details-title" onClick={(e) => e.stopPropagation()}>
        <div className="update-kicker" data-urgent={urgent ? 'true' : 'false'}>{u.important ? translate('Important update') : translate('A new Quorvel is ready')}</div>
        <h2 id="update-details-title">{latest.name}</h2>
        <div>{translateWith('Version {0} · {1} · you are on {2}', latest.version, releaseTime(latest.releasedAt), APP_VERSION)}</div>
        <p className={urgent ? 'update-urgent' : undefined}>{updateAdvice(u.important, u.behind)}</p>
        <strong>{translate('What is new')}</strong>
        {changes.map((c, i) => (
          <div key={c.version}>
            {changes.length > 1 && <h3>{c.name}{i === 0 ? translate(' · newest') : ''}</h3>}
            <ul>{c.notes.map((n, j) => <li key={j}>{n}</li>)}</ul>
          </div>
        ))}
        {u.held && <p className="update-error" role="alert">{u.held}</p>}
        {message !== null && (
          <p className="update-error">{message}{page && <> {translate('You can still get it by hand from ')}<a href={page} target="_blank" rel="noopener noreferrer">{translate('the download page')}</a>{'.'}</>}</p>
        )}
        <div className="update-actions">
          <button type="button" className="linkish" onClick={() => u.setHistoryOpen(true)}>{translate('See every version')}</button>
          <button type="button" className="btn" onClick={close}>{translate('Later')}</button>
          <ActionButton u={u} />
        </div>
        <p className="update-foot">{translate('Nothing restarts by itself. Your bills and unsynced work stay on this computer — updating never touches them.')}</p>
      </div>
    </div>
  );
}

function JustUpdatedBar({ u }: { u: UpdateContextValue }) {
  const j = u.justUpdated;
  if (!j) return null;
  return (
    <div className="update-bar" role="status">
      <span className="update-dot" aria-hidden="true" />
      <span className="update-bar-text">{j.behind >= 2
        ? translateWith('You were {0} versions behind — Quorvel updated to {1}.', j.behind, j.to)
        : translateWith('Quorvel updated to {0}.', j.to)}</span>
      <button type="button" className="update-bar-link" onClick={() => { u.dismissJustUpdated(); u.setHistoryOpen(true); }}>{translate("What's new")}</button>
      <button type="button" className="update-bar-cta" onClick={u.dismissJustUpdated}>{translate('OK')}</button>
    </div>
  );
}

const loadHistory = () => releaseHistory(PLATFORM);

export function ReleaseHistory({ onClose, load = loadHistory }: { onClose: () => void; load?: () => Promise<unknown> }) {
  const [list, setList] = useState<Release[] | null>(() => readKey(HISTORY_KEY, isReleases));
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    let alive = true;
    load().then((raw) => {
      const fresh = readReleases(raw);
      if (!alive) return;
      if (fresh) { setList(fresh); writeKey(HISTORY_KEY, fresh); } else setFailed(true);
    }, () => { if (alive) setFailed(true); });
    return () => { alive = false; };
  }, [load]);
  return (
    <Modal title={translate("What's new")} onClose={onClose} wide>
      <p>{translateWith('You are on Quorvel {0}.', APP_VERSION)}</p>
      <p className="update-foot">{translate('Every version, newest first. Times are India time.')}</p>
      <div className="update-history">
        {list === null && !failed && <SkeletonRows count={4} />}
        {list === null && failed && <p>{translate('Connect once to read the list of versions.')}</p>}
        {list?.map((r, i) => (
          <div key={r.version} className="update-release" data-current={r.version === APP_VERSION ? 'true' : 'false'}>
            <div>
              <strong>{r.name}</strong>
              {i === 0 && <span className="update-pill">{translate('Newest')}</span>}
              {r.version === APP_VERSION && <span className="update-pill">{translate('You are on this version')}</span>}
              {r.important && <span className="update-pill" data-kind="important">{translate('Important update')}</span>}
            </div>
            <div>{translateWith('Version {0}', r.version)} · {releaseTime(r.releasedAt)}</div>
            <ul>{r.notes.map((n, j) => <li key={j}>{n}</li>)}</ul>
          </div>
        ))}
      </div>
    </Modal>
  );
}

function StalePageBar() {
  return (
    <div className="update-bar" role="status" data-testid="stale-page">
      <span className="update-dot" aria-hidden="true" />
      <span className="update-bar-text">{translate('A newer version of this page is out. Reload to use it.')}</span>
      <button type="button" className="update-bar-cta" onClick={() => window.location.reload()}>{translate('Reload')}</button>
    </div>
  );
}

export function UpdateBars() {
  const u = useUpdate();
  if (!u.packaged) return u.stale ? <StalePageBar /> : null;
  return (
    <>
      {u.justUpdated ? <JustUpdatedBar u={u} /> : <DesktopUpdateBar u={u} />}
      {u.dialogOpen && <DetailsDialog u={u} />}
      {u.historyOpen && <ReleaseHistory onClose={() => u.setHistoryOpen(false)} />}
    </>
  );
}
