// The enrolment page's member cards: the photo and member card of a gym member, personal-training
// sessions ticked off one by one, and days present.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { isQueuedPlaceholder } from '../../cloud/keep/keep';
import { ApiError } from '../../cloud/api';
import { translate, translateWith } from '../../i18n/translate';
import { istDay } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { preparePicture } from '../../print/picture/pictures';
import { printHtml } from '../../print/printWindow';
import { fiscalYearRange } from '../rules/days';
import { feeCertificateHtml, memberCardHtml, type FeeCertificate } from './prints';
import type { Enrolment } from './rules';
import { Card, errorText } from './parts';

interface Props { e: Enrolment; shopName: string; onChanged: (note: string | null) => void; onError: (m: string) => void }

export function PhotoBox({ e, shopName, onChanged, onError }: Props) {
  const [busy, setBusy] = useState(false);
  const send = async (imageDataUrl: string | null) => {
    setBusy(true);
    try { await tradeCalls.saveEnrolmentPhoto(e.id, { imageDataUrl }); onChanged(null); } catch (x) { onError(errorText(x)); } finally { setBusy(false); }
  };
  const pick = async (file: File | undefined) => {
    if (!file) return;
    try { await send(await preparePicture(file, 'square', 600)); } catch (x) { onError(errorText(x)); }
  };
  const cancelled = e.status === 'CANCELLED';
  return (
    <div className="row" style={{ gap: 12, alignItems: 'flex-start', flexWrap: 'wrap', marginBottom: 10 }}>
      <div style={{ width: 72, height: 88, border: '1px solid var(--divider)', borderRadius: 8, overflow: 'hidden', display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
        {e.photo ? <img src={e.photo} alt="" style={{ width: '100%', height: '100%', objectFit: 'cover' }} /> : <span className="muted" style={{ fontSize: 11.5 }}>{translate('No photo')}</span>}
      </div>
      <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
        {!cancelled && <label className="field">{translate('Member photo')}
          <input type="file" accept="image/png,image/jpeg,image/*" capture="user" disabled={busy} onChange={(x) => void pick(x.target.files?.[0])} /></label>}
        {!cancelled && e.photo && <button type="button" className="btn" disabled={busy} onClick={() => void send(null)}>{translate('Remove photo')}</button>}
        <button type="button" className="btn" onClick={() => void printHtml(memberCardHtml(e, shopName))}>{translate('Print member card')}</button>
      </div>
    </div>
  );
}

export function SessionsCard({ e, onChanged, onError }: Props) {
  const [note, setNote] = useState('');
  const [busy, setBusy] = useState(false);
  if (e.sessionsTotal === null || e.sessionsTotal === undefined) return null;
  const left = e.sessionsLeft ?? 0;
  const tick = async (confirmDuplicate = false) => {
    setBusy(true);
    try {
      const r = await tradeCalls.addEnrolmentSession(e.id, { ...(note.trim() ? { note: note.trim() } : {}), ...(confirmDuplicate ? { confirmDuplicate: true } : {}) });
      setNote('');
      onChanged(isQueuedPlaceholder(r) ? translate('Saved on this computer — the session is ticked once you are back online.') : null);
    } catch (x) {
      const code = x instanceof ApiError ? (x.details as { code?: string } | undefined)?.code : undefined;
      if (code === 'SESSION_ALREADY_TODAY' && !confirmDuplicate) {
        setBusy(false);
        if (window.confirm(`${errorText(x)}\n\n${translate('Tick another anyway?')}`)) void tick(true);
        return;
      }
      onError(errorText(x));
    } finally { setBusy(false); }
  };
  const undo = async (id: string) => {
    try { await tradeCalls.undoEnrolmentSession(e.id, id, {}); onChanged(null); } catch (x) { onError(errorText(x)); }
  };
  const cancelled = e.status === 'CANCELLED';
  return (
    <Card title={translate('Sessions')} aside={<span>{translateWith('{0} of {1} left', left, e.sessionsTotal)}</span>}>
      {!cancelled && <div className="row" style={{ gap: 8, flexWrap: 'wrap', alignItems: 'flex-end', marginBottom: 8 }}>
        <label className="field" style={{ flex: '1 1 220px' }}>{translate('Note (optional)')}
          <input value={note} maxLength={120} placeholder={translate('Note (optional), e.g. Legs')} onChange={(x) => setNote(x.target.value)} /></label>
        <button type="button" className="btn primary" disabled={busy || left <= 0} onClick={() => void tick()}>{translate('Tick off a session')}</button>
        {left <= 0 && <span className="muted">{translate('No sessions left: renew the pack for more.')}</span>}
      </div>}
      {(e.sessions ?? []).length === 0 ? <div className="muted">{translate('No session ticked yet.')}</div> : (
        <table className="table"><tbody>{e.sessions!.map((s) => (
          <tr key={s.id}><td>{s.usedOn}{s.voidedAt && <div className="muted" style={{ fontSize: 11.5 }}>{translate('Undone')}</div>}</td><td>{s.note ?? ''}</td>
            <td>{!s.voidedAt && !cancelled && <button type="button" className="btn" onClick={() => void undo(s.id)}>{translate('Undo')}</button>}</td></tr>
        ))}</tbody></table>
      )}
    </Card>
  );
}

export function AttendanceCard({ e, onChanged, onError }: Props) {
  const [stamp, setStamp] = useState(0);
  const load = useLoad(() => tradeCalls.getEnrolmentAttendance<{ count: number; items: { day: string }[] }>(e.id), [e.id, stamp]);
  const mark = async () => {
    try {
      const r = await tradeCalls.addEnrolmentAttendance(e.id, {});
      setStamp((n) => n + 1);
      onChanged(isQueuedPlaceholder(r) ? translate('Saved on this computer — the mark is sent once you are back online.') : null);
    } catch (x) { onError(errorText(x)); }
  };
  return (
    <Card title={translate('Attendance')} aside={load.data ? <span>{translateWith('{0} days in the last 60', load.data.count)}</span> : null}>
      {e.status === 'ACTIVE' && <button type="button" className="btn" onClick={() => void mark()}>{translate('Mark present today')}</button>}
      {load.data && load.data.items.length > 0 && <div className="muted" style={{ marginTop: 6 }}>{load.data.items.slice(0, 14).map((d) => d.day).join(' · ')}</div>}
    </Card>
  );
}

export function printFeeCertificate(e: Enrolment, shopName: string, onError: (m: string) => void): void {
  const today = istDay();
  const year = fiscalYearRange(today)!;
  tradeCalls.getEnrolmentFeeCertificate<FeeCertificate>(e.id, { from: year.from, to: year.to })
    .then((c) => printHtml(feeCertificateHtml(c, shopName, today)))
    .catch((x: unknown) => onError(errorText(x)));
}
