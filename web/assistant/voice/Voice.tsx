// The voice screen: speak (or type) a bill or a question; the words go out as "vq:ask".
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import type { Route } from '../../shell/frame/route';
import { useLoad } from '../../shell/state/useLoad';
import { AiConsentNotice, aiProcessingOn, getConsents } from '../consent';
import { clockText, sendAskEvent, voiceLanguageOf, VOICE_LANGUAGES } from './languages';
import { startVoiceRecorder, type VoiceHandle } from './recorder';

type Props = { go: (r: Route) => void; onSignedOut?: () => void };
type Phase = 'idle' | 'listening' | 'thinking';
type Starter = typeof startVoiceRecorder;

export function AskPanel({ onSignedOut, start = startVoiceRecorder }: Props & { start?: Starter }) {
  const consents = useLoad(() => getConsents(), [], onSignedOut);
  const [phase, setPhase] = useState<Phase>('idle');
  const [heard, setHeard] = useState<string | null>(null);
  const [typed, setTyped] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [seconds, setSeconds] = useState(0);
  const [asking, setAsking] = useState(false);
  const handle = useRef<VoiceHandle | null>(null);
  const timer = useRef<ReturnType<typeof setInterval> | null>(null);
  const alive = useRef(true);

  const stopTimer = () => { if (timer.current) { clearInterval(timer.current); timer.current = null; } };
  useEffect(() => {
    alive.current = true;
    return () => { alive.current = false; stopTimer(); handle.current?.cancel(); handle.current = null; };
  }, []);

  const on = consents.data != null && aiProcessingOn(consents.data);
  const notice = consents.data?.notices?.find((n) => n?.code === 'AI_PROCESSING');
  const heardLang = voiceLanguageOf(heard);

  const record = async () => {
    setError(null);
    setHeard(null);
    try {
      const h = await start({
        onReading: () => { stopTimer(); if (alive.current) setPhase('thinking'); },
        onEnd: (result, err) => {
          stopTimer();
          handle.current = null;
          if (!alive.current) return;
          setPhase('idle');
          if (err) setError(err.message || translate('Could not read that recording'));
          else if (!result || result.transcript.trim() === '') setError(translate('Nothing was heard in that recording. Try again, a little closer to the mic.'));
          else {
            setHeard(result.languageCode);
            sendAskEvent({ message: result.transcript, languageCode: result.languageCode, asSpoken: result.asSpoken });
          }
        },
      });
      if (!alive.current) { h.cancel(); return; }
      handle.current = h;
      setPhase('listening');
      setSeconds(0);
      stopTimer();
      timer.current = setInterval(() => setSeconds((s) => s + 1), 1000);
    } catch {
      if (!alive.current) return;
      setError(translate('No microphone available, or permission was refused.'));
      setPhase('idle');
    }
  };

  const micTap = () => {
    if (phase === 'listening') handle.current?.done();
    else if (phase === 'idle') void record();
  };

  const submit = (e: FormEvent) => {
    e.preventDefault();
    const message = typed.trim();
    if (!message) return;
    setError(null);
    setHeard(null);
    setPhase('thinking');
    sendAskEvent({ message, languageCode: null, typed: true });
    setTyped('');
    setPhase('idle');
  };

  const listening = phase === 'listening';
  const status = !on ? translate('Turn on voice billing to record')
    : listening ? translateWith('Listening — {0} · it stops when you stop speaking', clockText(seconds))
    : phase === 'thinking' ? translate('Working it out…') : translate('Tap and say the invoice — or ask a question');
  const formOff = !on || phase !== 'idle';

  return (
    <div className="voice-panel">
      {error && <div className="error" role="alert">{error}</div>}
      {consents.data && !on && notice && (
        <div className="card" data-testid="voice-consent" style={{ border: '1px solid var(--vq-accent-soft)', marginBottom: 12 }}>
          <div style={{ fontWeight: 700 }}>{notice.title}</div>
          <div className="muted">{notice.purpose}</div>
          <div>{translate('Shared with:')} {(notice.sharedWith ?? []).join(' · ')}</div>
          <div>{notice.ifDeclined}</div>
          <button type="button" className="btn primary" style={{ marginTop: 8 }} onClick={() => setAsking(true)}>{translate('Turn on voice billing')}</button>
        </div>
      )}
      {asking && <AiConsentNotice onClose={() => setAsking(false)} onAgreed={() => { setAsking(false); consents.reload(); }} />}
      <div className="card" style={{ textAlign: 'center', display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 10 }}>
        <button type="button" data-testid="voice-mic" aria-label={listening ? translate('Stop recording') : translate('Start recording')}
          disabled={!on || phase === 'thinking'} onClick={micTap}
          style={{
            width: 84, height: 84, borderRadius: '50%', border: 'none',
            background: listening ? 'var(--vq-danger)' : 'var(--vq-mic, var(--vq-accent))',
            color: listening ? 'var(--vq-on-accent)' : 'var(--vq-on-mic, var(--vq-on-accent))',
            boxShadow: listening ? 'none' : '0 0 0 4px var(--vq-mic-ring, var(--vq-accent-soft))',
            cursor: on ? 'pointer' : 'not-allowed', opacity: on ? 1 : 0.5,
          }}>
          <svg width="34" height="34" viewBox="0 0 24 24" aria-hidden="true" fill="currentColor">
            {listening ? <rect x="6" y="6" width="12" height="12" rx="2" /> : <path d="M12 15a3 3 0 0 0 3-3V6a3 3 0 0 0-6 0v6a3 3 0 0 0 3 3zm5-3a5 5 0 0 1-10 0H5a7 7 0 0 0 6 6.9V21h2v-2.1A7 7 0 0 0 19 12h-2z" />}
          </svg>
        </button>
        <div data-testid="voice-status">{status}</div>
        <div className="muted" style={{ fontSize: 12.5 }}>{translate('“Ramesh ko 2 kilo cheeni” — makes a bill · “Suresh ka kitna baaki hai?” — gets an answer')}</div>
        <div className="row" style={{ flexWrap: 'wrap', gap: 6, justifyContent: 'center' }} aria-label={translate('We understand')}>
          <span>{translate('We understand')}:</span>
          {VOICE_LANGUAGES.map((l) => {
            const lit = heardLang?.tag === l.tag;
            return <span key={l.tag} className="pill" title={l.english} data-lit={lit ? 'yes' : undefined}
              style={{ background: lit ? 'var(--vq-accent)' : 'var(--chip-bg, var(--vq-accent-soft))', color: lit ? 'var(--vq-on-accent)' : 'var(--text-secondary)' }}>{l.label}</span>;
          })}
        </div>
        {heardLang && <div data-testid="voice-heard" style={{ color: 'var(--vq-accent-text)' }}>{translate('Heard in')}: {heardLang.label} ({heardLang.english})</div>}
        <form onSubmit={submit} className="row" style={{ gap: 8, width: '100%', maxWidth: 560 }}>
          <input type="text" maxLength={2000} aria-label={translate('Ask the assistant')} value={typed} disabled={formOff} style={{ flex: 1 }}
            placeholder={translate('Or type a question: what does Ramesh owe? Is sugar in stock? How are sales going?')}
            onChange={(e) => setTyped(e.target.value)} />
          <button type="submit" className="btn primary" disabled={formOff || typed.trim() === ''}>{translate('Ask')}</button>
        </form>
        <div className="muted" style={{ fontSize: 12 }}>{translate('Your recording is sent to Quorvel and read by Sarvam AI in India. It is not kept after the words are read.')}</div>
      </div>
    </div>
  );
}

export function Voice(props: Props) {
  return (
    <div className="page">
      <h1>{translate('Voice Invoice')}</h1>
      <p className="muted">{translate('Say the invoice, or ask about your shop, in Gujarati, Hindi, English or another Indian language. Quorvel fills the form in — you check it and save it.')}</p>
      <AskPanel {...props} />
    </div>
  );
}
