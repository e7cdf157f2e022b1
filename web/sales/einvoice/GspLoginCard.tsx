// The shop's e-invoice portal login, as the cloud keeps it. The password is typed, sent once and
// dropped: it is never filled in from anywhere and never kept on this computer.
import { useEffect, useState } from 'react';
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import { markText, translate, translateWith } from '../../i18n/translate';
import { useLoad } from '../../shell/state/useLoad';
import { failureText } from './failureText';

export type GspConnection = {
  connected?: boolean; status?: string; gstin?: string | null; usernameMasked?: string | null; lastError?: string | null;
  platformReady?: boolean; mode?: string;
};

/** The login form may be sent with a 15-character GSTIN, a user name of 3 and a password of 4. */
export const gspFormReady = (gstin: string, username: string, password: string) =>
  gstin.trim().length === 15 && username.trim().length >= 3 && password.length >= 4;

export function statusLine(c: GspConnection): { text: string; danger: boolean } {
  if (c.status === 'error') return { text: translateWith('Login refused · {0}', c.gstin ?? ''), danger: true };
  if (c.connected && c.status === 'connected') return { text: translateWith('Connected · {0} · {1}', c.gstin ?? '', c.usernameMasked ?? ''), danger: false };
  if (c.connected) return { text: translateWith('Saved, not checked yet · {0}', c.gstin ?? ''), danger: false };
  return { text: translate('Not connected — add your login'), danger: false };
}

export function GspLoginCard({ onSignedOut, onLiveChange }: { onSignedOut?: () => void; onLiveChange: () => void }) {
  const load = useLoad(() => documentCalls.getGspConnection<GspConnection>(), [], onSignedOut);
  const [conn, setConn] = useState<GspConnection | null>(null);
  const [open, setOpen] = useState(false);
  const [gstin, setGstin] = useState('');
  const [username, setUsername] = useState('');
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [note, setNote] = useState<{ text: string; error: boolean } | null>(null);
  useEffect(() => { if (load.data) setConn(load.data); }, [load.data]);
  if (!conn) return null;
  const line = statusLine(conn);
  const changed = (next: GspConnection) => {
    if (Boolean(next.connected) !== Boolean(conn.connected)) onLiveChange();
    setConn(next);
  };
  const act = async (fn: () => Promise<void>, fallback: string) => {
    setBusy(true);
    setNote(null);
    try { await fn(); } catch (e) { setNote({ text: failureText(e, fallback), error: true }); } finally { setBusy(false); }
  };
  const save = () => act(async () => {
    const reply = await documentCalls.saveGspConnection<GspConnection>({ gstin: gstin.trim(), username: username.trim(), password });
    setPassword('');
    changed(reply);
    setOpen(false);
    setNote(reply.status === 'error' ? { text: reply.lastError || translate('The portal refused the login.'), error: true } : { text: translate('Saved.'), error: false });
  }, markText('That was not accepted'));
  const check = () => act(async () => {
    const r = await documentCalls.testGspConnection<{ ok: boolean; message?: string }>({});
    setNote({ text: r.message ?? '', error: !r.ok });
    changed(await documentCalls.getGspConnection<GspConnection>());
  }, markText('Could not check'));
  const disconnect = () => act(async () => {
    await documentCalls.deleteGspConnection();
    changed({ ...conn, connected: false, status: 'none' });
    setNote({ text: translate('Disconnected.'), error: false });
  }, markText('That was not accepted'));
  return (
    <section className="card" aria-label={translate('E-invoice portal login')} style={{ padding: '12px 16px', borderRadius: 14, marginBottom: 12 }}>
      <div className="row" style={{ gap: 10, alignItems: 'center', flexWrap: 'wrap', justifyContent: 'space-between' }}>
        <div>
          <b>{translate('E-invoice portal login')}</b>
          <div style={{ fontSize: 12.5, color: line.danger ? 'var(--danger)' : undefined }}>{line.text}</div>
          {conn.status === 'error' && conn.lastError && <div className="muted" style={{ fontSize: 11.5 }}>{conn.lastError}</div>}
          {!conn.platformReady && <div className="muted" style={{ fontSize: 11.5 }}>{translate('The GSP is not switched on for Quorvel yet — your login is kept ready for it.')}</div>}
        </div>
        <div className="row" style={{ gap: 6 }}>
          <button type="button" className="btn" disabled={busy} onClick={() => { setGstin(conn.gstin ?? ''); setOpen(true); }}>
            {translate(conn.connected ? 'Change login' : 'Add login')}</button>
          {conn.connected && conn.platformReady && <button type="button" className="btn" disabled={busy} onClick={() => void check()}>{translate('Check it')}</button>}
          {conn.connected && <button type="button" className="btn" disabled={busy} onClick={() => void disconnect()}>{translate('Disconnect')}</button>}
        </div>
      </div>
      {note && <div role={note.error ? 'alert' : 'status'} style={{ fontSize: 12.5, color: note.error ? 'var(--danger)' : undefined, marginTop: 6 }}>{note.text}</div>}
      {open && (
        <form style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(220px, 1fr))', gap: 10, marginTop: 10 }}
          onSubmit={(ev) => { ev.preventDefault(); if (gspFormReady(gstin, username, password)) void save(); }}>
          <label style={{ display: 'grid', gap: 3, fontSize: 12.5 }}>{translate('GSTIN')}
            <input value={gstin} maxLength={15} onChange={(ev) => setGstin(ev.target.value.toUpperCase())} /></label>
          <label style={{ display: 'grid', gap: 3, fontSize: 12.5 }}>{translate('API username (from the e-invoice portal)')}
            <input value={username} maxLength={64} autoComplete="off" onChange={(ev) => setUsername(ev.target.value)} /></label>
          <label style={{ display: 'grid', gap: 3, fontSize: 12.5 }}>{translate('API password')}
            <input type="password" value={password} maxLength={64} autoComplete="new-password" onChange={(ev) => setPassword(ev.target.value)} /></label>
          <div className="muted" style={{ fontSize: 11.5, gridColumn: '1 / -1' }}>
            {translate('Make the API user on the government e-invoice portal under API Registration, Through GSP, choosing Quorvel\'s GSP. It is not your GST portal password. It is stored encrypted and never shown again.')}</div>
          <div className="row" style={{ gap: 8, gridColumn: '1 / -1' }}>
            <button type="button" className="btn" disabled={busy} onClick={() => { setOpen(false); setPassword(''); }}>{translate('Not now')}</button>
            <button type="submit" className="btn primary" disabled={busy || !gspFormReady(gstin, username, password)}>{translate(busy ? 'Checking…' : 'Save and check')}</button>
          </div>
        </form>
      )}
    </section>
  );
}
