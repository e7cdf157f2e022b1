// Voice billing and bill scanning send speech and photos out through the cloud, so they wait for
// the shop's agreement: one shared answer per shop, asked of the cloud once, "unknown" counting as
// not yet known and "off" putting the notice in front of the action.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore, type ButtonHTMLAttributes, type ReactNode } from 'react';
import { getJson, putJson } from '../cloud/endpoints/request';
import { currentBusinessId } from '../cloud/session';
import { Modal } from '../shell/kit/Modal';
import { getLang, translate, translateWith } from '../i18n/translate';

export type ConsentPurpose = 'TOS' | 'PRIVACY' | 'AI_PROCESSING' | 'MODEL_TRAINING' | 'MARKETING';
export type ConsentValue = 'unknown' | 'on' | 'off';
export type LangText = { en: string; hi?: string; gu?: string };
type ConsentRecords = {
  notices?: Array<{ code?: string; title?: string; purpose?: string; sharedWith?: string[]; ifDeclined?: string }>;
  state?: Array<{ code?: string; granted?: boolean; restatementNeeded?: boolean }>;
};

export const AI_ROUTES: ReadonlySet<string> = new Set(['voice', 'docScan']);
export const NOTICE_VERSION = '2.1';
export const DRAFT_NOTICE_BADGE: LangText = { en: 'Draft — under legal review', hi: 'मसौदा — कानूनी जाँच में', gu: 'મુસદ્દો — કાનૂની તપાસ હેઠળ' };

export const AI_NOTICE: { heading: LangText; paragraphs: LangText[] } = {
  heading: { en: 'Voice billing and bill scanning', hi: 'बोलकर बिल बनाना और बिल स्कैन करना', gu: 'બોલીને બિલ બનાવવું અને બિલ સ્કેન કરવું' },
  paragraphs: [
    {
      en: 'Voice billing and scanning send what you say, and the photos or files you choose to scan, to our AI providers so they can turn it into a draft bill.',
      hi: 'बोलकर बिल बनाने और स्कैन करने में, आप जो बोलते हैं और जो फ़ोटो या फ़ाइलें आप स्कैन के लिए चुनते हैं, वे हमारे AI सेवा देने वालों को भेजी जाती हैं, ताकि वे उनसे बिल का मसौदा बना सकें।',
      gu: 'બોલીને બિલ બનાવવામાં અને સ્કેન કરવામાં, તમે જે બોલો છો અને સ્કેન માટે જે ફોટા કે ફાઇલો પસંદ કરો છો, તે અમારા AI સેવા આપનારાઓને મોકલાય છે, જેથી તેઓ તેમાંથી બિલનો મુસદ્દો બનાવી શકે.',
    },
    {
      en: 'Speech goes to Sarvam AI. Photos and files go to Sarvam Vision. Nothing goes to any other AI provider, and your recording is not kept.',
      hi: 'आवाज़ Sarvam AI को जाती है। फ़ोटो और फ़ाइलें Sarvam Vision को जाती हैं। किसी और AI सेवा देने वाले को कुछ नहीं जाता, और आपकी रिकॉर्डिंग रखी नहीं जाती।',
      gu: 'અવાજ Sarvam AI ને જાય છે. ફોટા અને ફાઇલો Sarvam Vision ને જાય છે. બીજા કોઈ AI સેવા આપનારને કંઈ જતું નથી, અને તમારું રેકોર્ડિંગ રાખવામાં આવતું નથી.',
    },
    {
      en: 'The result is only a draft. You check it and press Save yourself. Nothing is issued, sent or filed on its own.',
      hi: 'नतीजा सिर्फ़ एक मसौदा है। आप उसे जाँचते हैं और खुद Save दबाते हैं। अपने आप न कुछ जारी होता है, न भेजा जाता है, न फ़ाइल होता है।',
      gu: 'પરિણામ ફક્ત એક મુસદ્દો છે. તમે તેને તપાસો છો અને જાતે Save દબાવો છો. જાતે કંઈ જારી થતું નથી, મોકલાતું નથી કે ફાઇલ થતું નથી.',
    },
    {
      en: 'You can switch this off any time in Settings, My Account, Privacy. Then voice billing and bill scanning stop working, and typing bills works exactly as before.',
      hi: 'आप इसे कभी भी Settings, My Account, Privacy में बंद कर सकते हैं। तब बोलकर बिल बनाना और बिल स्कैन करना बंद हो जाएगा, और टाइप करके बिल बनाना पहले जैसा ही चलेगा।',
      gu: 'તમે આને ક્યારેય પણ Settings, My Account, Privacy માં બંધ કરી શકો છો. પછી બોલીને બિલ બનાવવું અને બિલ સ્કેન કરવું બંધ થશે, અને ટાઇપ કરીને બિલ બનાવવું પહેલાં જેવું જ ચાલશે.',
    },
    {
      en: 'By pressing Agree you allow this use of your data. This is version 2.1 of the notice, and your choice is recorded with the time.',
      hi: 'Agree दबाकर आप अपने डेटा के इस उपयोग की अनुमति देते हैं। यह सूचना का संस्करण 2.1 है, और आपकी पसंद समय के साथ दर्ज की जाती है।',
      gu: 'Agree દબાવીને તમે તમારા ડેટાના આ ઉપયોગની પરવાનગી આપો છો. આ સૂચનાનું સંસ્કરણ 2.1 છે, અને તમારી પસંદગી સમય સાથે નોંધાય છે.',
    },
  ],
};

export function inLang(t: LangText): string {
  const lang = getLang();
  return (lang === 'en' ? t.en : t[lang]) || t.en;
}

export function getConsents(): Promise<ConsentRecords> {
  return getJson<ConsentRecords>('/consent');
}

export function updateConsent(purposeCode: ConsentPurpose, granted: boolean): Promise<ConsentRecords> {
  return putJson<ConsentRecords>('/consent', { purposeCode, granted });
}

/** On only with a granted answer that need not be given again; a missing answer is off. */
export function aiProcessingOn(records: ConsentRecords | null | undefined): boolean {
  const s = records?.state?.find((e) => e?.code === 'AI_PROCESSING');
  return Boolean(s && s.granted === true && s.restatementNeeded !== true);
}

// ---- the shared answer -------------------------------------------------------------------------

const shared: { value: ConsentValue; business: string | null; load: Promise<void> | null; subscribers: Set<() => void> } = {
  value: 'unknown', business: null, load: null, subscribers: new Set(),
};
const tell = () => { for (const s of [...shared.subscribers]) s(); };

export function loadAiConsent(): Promise<void> {
  const business = currentBusinessId();
  if (business !== shared.business) { shared.business = business; shared.value = 'unknown'; }
  if (!shared.load) {
    const run: Promise<void> = getConsents().then((r) => {
      shared.value = aiProcessingOn(r) ? 'on' : 'off';
      tell();
    }, () => undefined).finally(() => { if (shared.load === run) shared.load = null; });
    shared.load = run;
  }
  return shared.load;
}

export function setAiConsent(granted: boolean): void {
  shared.business = currentBusinessId();
  shared.value = granted ? 'on' : 'off';
  tell();
}

export function resetAiConsentForTests(): void {
  shared.value = 'unknown'; shared.business = null; shared.load = null;
  tell();
}

const subscribe = (fn: () => void) => { shared.subscribers.add(fn); return () => { shared.subscribers.delete(fn); }; };
const snapshot = () => shared.value;
const stale = () => shared.value === 'unknown' || shared.business !== currentBusinessId();

export function useAiConsent(): { state: ConsentValue; off: boolean; guard: (action: () => void) => () => void; notice: ReactNode } {
  const state = useSyncExternalStore(subscribe, snapshot, snapshot);
  const [waiting, setWaiting] = useState<(() => void) | null>(null);
  useEffect(() => { if (stale()) void loadAiConsent(); }, [state]);
  const guard = useCallback((action: () => void) => async () => {
    if (stale()) await loadAiConsent();
    if (shared.value === 'off') setWaiting(() => action);
    else action();
  }, []);
  const notice = waiting ? (
    <AiConsentNotice onClose={() => setWaiting(null)} onAgreed={() => { const a = waiting; setWaiting(null); a(); }} />
  ) : null;
  return { state, off: state === 'off', guard, notice };
}

// ---- the button and the notice -----------------------------------------------------------------

type AiButtonProps = Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'onClick' | 'type'> & { onGo: () => void; className?: string; title?: string; children?: ReactNode };

export function AiButton({ onGo, className = 'btn', title, children, ...rest }: AiButtonProps) {
  const { off, guard, notice } = useAiConsent();
  return (
    <>
      <button type="button" {...rest} className={`${className}${off ? ' ai-off' : ''}`} aria-disabled={off ? true : undefined}
        title={off ? translate('Voice and scan are turned off. Tap to read the notice and turn them on.') : title}
        onClick={(e) => { e.stopPropagation(); void guard(onGo)(); }}>{children}</button>
      {notice}
    </>
  );
}

export function readToEnd(el: HTMLElement, slack = 8): boolean {
  return el.scrollHeight <= el.clientHeight + slack || el.scrollTop + el.clientHeight >= el.scrollHeight - slack;
}

export function AiConsentNotice({ onClose, onAgreed }: { onClose: () => void; onAgreed: () => void }) {
  const region = useRef<HTMLDivElement>(null);
  const [read, setRead] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const heading = inLang(AI_NOTICE.heading);
  useLayoutEffect(() => { if (region.current) setRead(readToEnd(region.current)); }, []);
  const agree = async () => {
    setError(null);
    setSaving(true);
    try {
      await updateConsent('AI_PROCESSING', true);
      setAiConsent(true);
      onAgreed();
    } catch (e) {
      setError(e instanceof Error ? e.message : translate('Could not save that choice'));
      setSaving(false);
    }
  };
  return (
    <Modal title={heading} onClose={onClose} wide>
      <span className="pill draft">{inLang(DRAFT_NOTICE_BADGE)}</span>
      {error && <div className="error" role="alert" style={{ marginTop: 8 }}>{error}</div>}
      <div ref={region} tabIndex={0} role="region" aria-label={heading} data-testid="ai-notice-text"
        onScroll={(e) => setRead(readToEnd(e.currentTarget))}
        style={{ maxHeight: 260, overflowY: 'auto', border: '1px solid var(--divider)', borderRadius: 10, fontSize: 13, lineHeight: 1.7,
          color: 'var(--text-secondary)', padding: '10px 14px', marginTop: 10 }}>
        {AI_NOTICE.paragraphs.map((p) => <p key={p.en} style={{ margin: '0 0 8px' }}>{inLang(p)}</p>)}
        <div className="muted" style={{ fontSize: 11.5 }}>{translateWith('Notice version {0}', NOTICE_VERSION)}</div>
      </div>
      {!read && <div className="muted" style={{ fontSize: 12, marginTop: 6 }}>{translate('Read to the end to turn on Agree.')}</div>}
      <div className="row" style={{ justifyContent: 'flex-end', gap: 8, marginTop: 14 }}>
        <button type="button" className="btn" onClick={onClose}>{translate('Not now')}</button>
        <button type="button" className="btn primary" disabled={!read || saving} onClick={() => void agree()}>
          {saving ? translate('Saving…') : translate('Agree')}</button>
      </div>
    </Modal>
  );
}
