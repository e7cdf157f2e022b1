// The "File GSTR-1" tab: files a GSTR-1 or GSTR-3B on the GST portal through the cloud, one
// request per portal step. The cloud holds the portal session; this tab only shows the session it
// answers with. The portal user name and the one-time codes live in the boxes until their step is
// sent, and are cleared then: nothing of them is kept, queued or stored on this computer.
import { useEffect, useState } from 'react';
import {
  fileWithEvc, getFilingSession, getGstr3bPreview, requestEvcOtp, requestFilingOtp, saveFiling, submitFiling, verifyFilingOtp,
  type FilingReturn, type FilingSession, type FilingState, type Gstr3bPreview,
} from '../../cloud/endpoints/gstPortal';
import { markText, translate } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { Card, Loaded } from '../../shell/kit/Card';
import { parseGstPeriod, previousMonthPeriod } from '../../shell/kit/period';
import { useAction } from '../../shell/kit/useAction';
import { useLoad } from '../../shell/state/useLoad';
import { PeriodField } from './PeriodField';

/** What the OTP box keeps of a typed text: its digits, at most six. */
export const otpDigits = (text: string): string => text.replace(/\D/g, '').slice(0, 6);

export const WARNING_TEXTS: Readonly<Record<string, string>> = {
  INTER_STATE_TABLE_EMPTY: markText('Table 3.2 (supplies to unregistered buyers, composition dealers and UIN holders, by state) is sent empty. Fill it on the portal if you have any.'),
  BROUGHT_FORWARD_FROM_BOOKS: markText('Credit brought forward comes from your books. The portal credit ledger is the record; if it differs, the portal refuses the set-off.'),
  CASH_LEDGER_NEEDED: markText('Pay this cash tax into your portal cash ledger (challan) before you submit.'),
};

/** The control a session calls for: a lapsed portal login goes back to the first step. */
export type FilingControl = 'login' | 'verify' | 'save' | 'submit' | 'evc' | 'file' | 'filed';

export function controlOf(s: FilingSession | null): FilingControl {
  const stage = s?.stage ?? 'none';
  if (stage === 'FILED') return 'filed';
  if (stage === 'OTP_SENT') return 'verify';
  if (stage === 'EVC_SENT') return 'file';
  if (!s?.tokenValid || stage === 'none' || stage === 'ERROR') return 'login';
  if (stage === 'AUTHENTICATED') return 'save';
  if (stage === 'SAVED') return 'submit';
  return 'evc';
}

function stepText(control: FilingControl, rt: FilingReturn): string {
  const threeB = rt === 'GSTR3B';
  switch (control) {
    case 'login': return translate('1. Ask the GST portal for an OTP on your registered mobile.');
    case 'verify': return translate('2. Type the OTP the portal sent.');
    case 'save': return threeB ? translate("3. Upload this month's GSTR-3B figures to the portal.") : translate("3. Upload this month's sales to the portal.");
    case 'submit': return threeB ? translate('4. Check the upload, submit the figures and set off the tax.') : translate('4. Check the portal accepted the upload.');
    case 'evc': return translate('5. Ask for the filing OTP (EVC).');
    case 'file': return translate("6. Type the filing OTP to file. Only the portal's ARN marks it filed.");
    default: return '';
  }
}

function notConnectedText(state: FilingState, rt: FilingReturn): string {
  if (!state.registrationLive) {
    return rt === 'GSTR3B'
      ? translate('Available after registration. Until then, take the figures from the GSTR-3B report in Reports and file them on the GST portal.')
      : translate('Available after registration. Until then, download the GSTR-1 file in Returns & filing and upload it on the GST portal.');
  }
  return rt === 'GSTR3B'
    ? translate('Not connected — add your key. Until then, take the figures from the GSTR-3B report in Reports and file them on the GST portal.')
    : translate('Not connected — add your key. Until then, download the GSTR-1 file in Returns & filing and upload it on the GST portal.');
}

const cashOf = (p: Gstr3bPreview) => (['igst', 'cgst', 'sgst', 'cess'] as const).reduce((sum, h) => sum + (p.offset?.[h]?.cashPaise ?? 0), 0);

function PreviewLines({ preview }: { preview: Gstr3bPreview }) {
  const cash = cashOf(preview);
  return (
    <div className="gst-file-preview">
      {cash > 0 && <div className="between" style={{ fontWeight: 700 }}><span>{translate('Tax to pay in cash')}</span><span>{formatMoney(cash)}</span></div>}
      {(preview.warnings ?? []).map((w) => <p key={w} className="muted" style={{ fontSize: 12.5, margin: '6px 0 0' }}>{WARNING_TEXTS[w] ? translate(WARNING_TEXTS[w]) : w}</p>)}
    </div>
  );
}

export function PortalFilingTab({ onSignedOut }: { onSignedOut: () => void }) {
  const [rt, setRt] = useState<FilingReturn>('GSTR1');
  const [period, setPeriod] = useState(() => previousMonthPeriod());
  const [shown, setShown] = useState<FilingSession | null>(null);
  const [username, setUsername] = useState('');
  const [otp, setOtp] = useState('');
  const valid = parseGstPeriod(period) !== null;
  const state = useLoad<FilingState | null>(() => (valid ? getFilingSession(period, rt) : Promise.resolve(null)), [period, rt, valid], onSignedOut);
  const preview = useLoad<Gstr3bPreview | null>(
    () => (valid && rt === 'GSTR3B' ? getGstr3bPreview(period).catch(() => null) : Promise.resolve(null)), [period, rt, valid], onSignedOut);
  const act = useAction();

  const drop = () => { setShown(null); setOtp(''); setUsername(''); act.setError(null); };
  const chooseReturn = (next: FilingReturn) => { if (next !== rt) { setRt(next); drop(); } };
  const changePeriod = (text: string) => { setPeriod(text); drop(); };
  // Each step's reply is the session from then on; the boxes are cleared whatever the answer.
  const step = (send: () => Promise<FilingSession>) => act.run(async () => {
    try { setShown(await send()); } finally { setOtp(''); setUsername(''); }
  });

  return (
    <div className="gst-file">
      <div className="row" style={{ gap: 16, alignItems: 'flex-end', flexWrap: 'wrap' }}>
        <div className="field">
          <span className="field-label">{translate('Return to file')}</span>
          <div role="group" aria-label={translate('Return to file')} className="row" style={{ gap: 6 }}>
            {(['GSTR1', 'GSTR3B'] as const).map((r) => (
              <button key={r} type="button" aria-pressed={rt === r} className={`btn${rt === r ? ' primary' : ''}`} onClick={() => chooseReturn(r)}>
                {r === 'GSTR1' ? 'GSTR-1' : 'GSTR-3B'}</button>
            ))}
          </div>
        </div>
        <PeriodField label={translate('Month (082026) or quarter (Q22026)')} value={period} onChange={changePeriod} />
      </div>
      {!valid && <p className="muted">{translate('Type a month like 082026 or a quarter like Q22026.')}</p>}
      {valid && (
        <Loaded load={state}>
          {(data) => data && (!data.connected ? (
            <Card><p className="muted" style={{ margin: 0 }}>{notConnectedText(data, rt)}</p></Card>
          ) : (
            <FilingSteps session={shown ?? data.session} rt={rt} sample={Boolean(data.sample || (shown ?? data.session)?.sample)}
              preview={rt === 'GSTR3B' ? preview.data : null} busy={act.busy} username={username} otp={otp}
              onUsername={setUsername} onOtp={(t) => setOtp(otpDigits(t))}
              onStep={(control) => {
                if (control === 'login') void step(() => requestFilingOtp(period, username.trim(), rt));
                else if (control === 'verify') void step(() => verifyFilingOtp(period, otp, rt));
                else if (control === 'save') void step(() => saveFiling(rt, period));
                else if (control === 'submit') void step(() => submitFiling(rt, period));
                else if (control === 'evc') void step(() => requestEvcOtp(rt, period));
                else if (control === 'file') void step(() => fileWithEvc(rt, period, otp));
              }} />
          ))}
        </Loaded>
      )}
      {act.error && <div className="error" role="alert">{act.error}</div>}
    </div>
  );
}

function FilingSteps({ session, rt, sample, preview, busy, username, otp, onUsername, onOtp, onStep }: {
  session: FilingSession | null; rt: FilingReturn; sample: boolean; preview: Gstr3bPreview | null | undefined; busy: boolean;
  username: string; otp: string; onUsername: (t: string) => void; onOtp: (t: string) => void; onStep: (c: FilingControl) => void;
}) {
  const control = controlOf(session);
  const portalName = session?.portalUsername ?? '';
  // The box starts with the name the session gives, without holding it anywhere else.
  useEffect(() => { if (control === 'login' && portalName && !username) onUsername(portalName); }, [control, portalName]); // eslint-disable-line react-hooks/exhaustive-deps
  return (
    <Card>
      {preview && <PreviewLines preview={preview} />}
      {control === 'filed' ? (
        <div className="between" data-testid="filing-arn" style={{ fontWeight: 700 }}>
          <span>{translate('Filed — ARN')}</span><span style={{ fontFamily: 'var(--font-mono, monospace)' }}>{session?.arn ?? '—'}</span>
        </div>
      ) : (
        <>
          <p style={{ margin: '8px 0 10px', fontWeight: 600 }} data-testid="filing-step">{stepText(control, rt)}</p>
          <form className="row" style={{ gap: 8, alignItems: 'flex-end', flexWrap: 'wrap' }} autoComplete="off"
            onSubmit={(e) => { e.preventDefault(); onStep(control); }}>
            {control === 'login' && (
              <div className="field" style={{ marginBottom: 0 }}>
                <label className="field-label" htmlFor="gst-portal-user">{translate('GST portal user name')}</label>
                <input id="gst-portal-user" className="input" name="gst-portal-user" autoComplete="off" spellCheck={false} maxLength={60}
                  value={username} onChange={(e) => onUsername(e.target.value)} />
              </div>
            )}
            {(control === 'verify' || control === 'file') && (
              <div className="field" style={{ marginBottom: 0 }}>
                <label className="field-label" htmlFor="gst-portal-otp">{translate('OTP')}</label>
                <input id="gst-portal-otp" className="input" name="gst-portal-otp" inputMode="numeric" autoComplete="off"
                  value={otp} onChange={(e) => onOtp(e.target.value)} style={{ width: 140, letterSpacing: '.2em' }} />
              </div>
            )}
            <button type="submit" className="btn primary"
              disabled={busy || (control === 'login' && !username.trim()) || ((control === 'verify' || control === 'file') && otp.length !== 6)}>
              {control === 'login' ? translate('Send OTP')
                : control === 'verify' ? translate('Verify')
                  : control === 'save' ? (rt === 'GSTR3B' ? translate('Upload GSTR-3B') : translate('Upload sales'))
                    : control === 'submit' ? (rt === 'GSTR3B' ? translate('Submit and set off tax') : translate('Check upload'))
                      : control === 'evc' ? translate('Send filing OTP')
                        : rt === 'GSTR3B' ? translate('File GSTR-3B') : translate('File GSTR-1')}
            </button>
          </form>
        </>
      )}
      {session?.lastError && <p className="muted" style={{ fontSize: 12.5, margin: '14px 0 0' }}>{session.lastError}</p>}
      {sample && <p className="muted" style={{ fontSize: 12, margin: '14px 0 0' }}>{translate('Sample filing: the GST portal is not reached. Every step is answered here, any 6 digits pass as the OTP, and the ARN is a sample that files nothing.')}</p>}
    </Card>
  );
}
