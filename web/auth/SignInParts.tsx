// The quieter pieces of the sign-in page: language picker, the policy sentence, the picture and
// the feature strip.
import { useSyncExternalStore, type ReactNode } from 'react';
import { getLang, LANGUAGES, onLangChange, setLang, translate, type LangCode } from '../i18n/translate';
import { RupeeCoin } from '../shell/frame/art';

export function LanguagePicker() {
  const lang = useSyncExternalStore(onLangChange, getLang, getLang);
  return (
    <label className="auth-lang">
      <svg width="14" height="14" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" aria-hidden="true">
        <circle cx="12" cy="12" r="9" /><path d="M3 12h18M12 3a14 14 0 0 1 0 18M12 3a14 14 0 0 0 0 18" />
      </svg>
      <select className="auth-lang-pick" aria-label={translate('Language')} value={lang} onChange={(e) => setLang(e.target.value as LangCode)}>
        {LANGUAGES.map((l) => <option key={l.code} value={l.code}>{l.label}</option>)}
      </select>
    </label>
  );
}

/** "By continuing you agree to the {privacy policy}." with the braced part as a link-styled button. */
export function PolicySentence({ onOpen }: { onOpen: () => void }) {
  const text = translate('By continuing you agree to the {privacy policy}.');
  const m = /^(.*)\{([^}]*)\}(.*)$/s.exec(text);
  const [before, link, after] = m ? [m[1], m[2], m[3]] : [text, '', ''];
  return (
    <p className="muted" style={{ fontSize: 12.5 }}>
      {before}
      {link && <button type="button" className="btn link policy-link" onClick={onOpen}>{link}</button>}
      {after}
    </p>
  );
}

// Presentation fills stand in until the style sheet's soft-object rules apply (which win).
export function SignInArt() {
  return (
    <svg className="soft-objects auth-objects" width="100%" height={280} viewBox="0 0 420 280" aria-hidden="true" focusable="false" style={{ maxWidth: 420 }}>
      <rect className="so-soft" fill="#e7e2d8" x={40} y={60} width={150} height={190} rx={18} transform="rotate(-8 115 155)" />
      <rect className="so-shadow" fill="#cfc8bb" x={132} y={44} width={160} height={200} rx={18} opacity={0.35} />
      <rect className="so-card" fill="#fbf9f4" stroke="#e2dccf" x={124} y={36} width={160} height={200} rx={18} />
      <rect className="so-accent" fill="#0f766e" x={150} y={66} width={40} height={40} rx={10} />
      <rect className="so-bar" fill="#e2dccf" x={150} y={126} width={108} height={9} rx={4.5} />
      <rect className="so-bar" fill="#e2dccf" x={150} y={146} width={80} height={9} rx={4.5} />
      <rect className="so-deep" fill="#115e59" x={150} y={186} width={108} height={24} rx={8} />
      <RupeeCoin cx={330} cy={200} className="so-float" />
    </svg>
  );
}

function FlagIcon() {
  return (
    <svg width="22" height="16" viewBox="0 0 22 16" aria-hidden="true">
      <rect width="22" height="5.33" fill="var(--flag-saffron, #FF9933)" />
      <rect y="5.33" width="22" height="5.33" fill="var(--flag-white, #FFFFFF)" />
      <rect y="10.66" width="22" height="5.34" fill="var(--flag-green, #138808)" />
      <circle cx="11" cy="8" r="2" fill="none" stroke="var(--flag-chakra, #000080)" strokeWidth="0.8" />
    </svg>
  );
}

const glyph = (d: string): ReactNode => (
  <svg width="22" height="22" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="1.9" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true"><path d={d} /></svg>
);

export function FeatureBar() {
  const items: ReadonlyArray<[ReactNode, string, string, string]> = [
    [<FlagIcon key="f" />, translate('Made for India'), translate('100% GST compliant with'), translate('E-Invoice, E-Way Bill & HSN/SAC support')],
    [glyph('M3 7l9-4 9 4-9 4zM3 7v10l9 4 9-4V7'), translate('All Your Business'), translate('Billing, Inventory, Accounting,'), translate('Banking, GST, Reports and much more')],
    [glyph('M12 3l8 3v6c0 5-3.5 8-8 9-4.5-1-8-4-8-9V6z'), translate('Bank-Grade Security'), translate('Your data is encrypted'), translate('and always protected')],
    [glyph('M9 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8zM2 21a7 7 0 0 1 14 0M17 11a3 3 0 1 0 0-6M22 21a6 6 0 0 0-4-5.6'), translate('Built for Teams'), translate('Multi-user access with'), translate('granular roles & permissions')],
    [glyph('M4 14v-2a8 8 0 0 1 16 0v2M4 14h3v5H4zM17 14h3v5h-3z'), translate('Expert Support'), translate('Dedicated support in'), translate('your language')],
  ];
  return (
    <div className="featurebar">
      {items.map(([icon, title, a, b]) => (
        <div key={title} className="fb-item">
          <span className="fb-glyph">{icon}</span>
          <div>
            <div className="fb-title">{title}</div>
            <div className="fb-sub">{a}</div>
            <div className="fb-sub">{b}</div>
          </div>
        </div>
      ))}
    </div>
  );
}
