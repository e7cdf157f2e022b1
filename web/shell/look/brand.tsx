// Brand marks and the light/dark pill. The names are brand words and are never translated.
import type { CSSProperties } from 'react';
import { translate } from '../../i18n/translate';
import type { Theme } from './theme';

export const MAKER = 'Morvanta';

export function LogoTile({ size = 38, product = 'palvento' }: { size?: number; product?: string }) {
  return (
    <span className="qo-logo" aria-hidden="true" style={{ width: size, height: size }}>
      <img className="qo-light" src={`/brand/${product}-tile-light.svg`} width={size} height={size} alt="" />
      <img className="qo-dark" src={`/brand/${product}-tile-dark.svg`} width={size} height={size} alt="" />
    </span>
  );
}

/** The wordmark in its three pieces: the two halves of the edition name, and an empty third. */
export function BrandName({ style }: { style?: CSSProperties }) {
  return (
    <span className="brand-name" translate="no" style={style}>
      Pal<span className="w-bill">vento</span><span className="w-os"></span>
    </span>
  );
}

export function ParentBrand() {
  return (
    <div className="parent-brand" translate="no">
      <span className="parent-brand-label" data-counter-name="">Palvento — by Quorvel</span>
      <span className="parent-brand-label">A product of</span>
      <span className="parent-brand-lockup" role="img" aria-label={MAKER}>
        <img className="pb-ink" src="/brand/morvanta-lockup-light.svg" height={30} alt="" />
        <img className="pb-white" src="/brand/morvanta-lockup-dark.svg" height={30} alt="" />
      </span>
    </div>
  );
}

function Moon() {
  return (
    <svg width="16" height="16" viewBox="0 0 24 24" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round">
      <path d="M21 12.8A9 9 0 1 1 11.2 3a7 7 0 0 0 9.8 9.8z" />
    </svg>
  );
}

function Sun() {
  return (
    <svg width="16" height="16" viewBox="0 0 24 24" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round">
      <circle cx="12" cy="12" r="4" />
      <path d="M12 2v2M12 20v2M4.9 4.9l1.4 1.4M17.7 17.7l1.4 1.4M2 12h2M20 12h2M4.9 19.1l1.4-1.4M17.7 6.3l1.4-1.4" />
    </svg>
  );
}

/** Switches to the other of light and dark; it names the mode it switches to. */
export function ThemePill({ theme, onSetTheme, inBar = false }: {
  theme: Theme; onSetTheme: (t: Theme) => void; inBar?: boolean;
}) {
  const next: Theme = theme === 'dark' ? 'light' : 'dark';
  const label = next === 'dark' ? translate('Dark mode') : translate('Light mode');
  return (
    <button type="button" className={inBar ? 'theme-pill in-bar' : 'theme-pill'} title={label} aria-label={label}
      onClick={() => onSetTheme(next)}>
      {next === 'dark' ? <Moon /> : <Sun />}
    </button>
  );
}
