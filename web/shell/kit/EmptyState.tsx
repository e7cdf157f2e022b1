// The card a list shows when it has nothing yet: what it is for and the first thing to do.
import type { ReactNode } from 'react';
import { EmptyArt } from '../frame/art';

export type EmptyStateProps = {
  glyph: string; title: ReactNode; body: ReactNode; example?: ReactNode;
  cta?: ReactNode; onCta?: () => void; ctaOff?: boolean;
  alt?: ReactNode; onAlt?: () => void; altOff?: boolean;
  tips?: ReadonlyArray<ReactNode>;
};

export function EmptyState(p: EmptyStateProps) {
  const showCta = p.cta !== undefined && p.onCta;
  const showAlt = p.alt !== undefined && p.onAlt;
  return (
    <div className="card" style={{ padding: '38px 26px', borderRadius: 16, display: 'flex', flexDirection: 'column', alignItems: 'center', textAlign: 'center' }}>
      <div style={{ marginBottom: 12 }}><EmptyArt glyph={p.glyph} /></div>
      <div style={{ fontSize: 17, fontWeight: 600 }}>{p.title}</div>
      <div className="muted" style={{ fontSize: 12.5, lineHeight: 1.65, maxWidth: 430 }}>{p.body}</div>
      {p.example !== undefined && <div className="empty-example">{p.example}</div>}
      {(showCta || showAlt) && (
        <div className="row" style={{ gap: 10, marginTop: 18, justifyContent: 'center' }}>
          {showCta && <button type="button" className={`btn primary${p.ctaOff ? ' ai-off' : ''}`} style={{ padding: '11px 18px', borderRadius: 9 }} onClick={p.onCta}>{p.cta}</button>}
          {showAlt && <button type="button" className={`btn${p.altOff ? ' ai-off' : ''}`} style={{ padding: '11px 16px' }} onClick={p.onAlt}>{p.alt}</button>}
        </div>
      )}
      {p.tips && p.tips.length > 0 && (
        <div className="row" style={{ gap: 7, marginTop: 20, flexWrap: 'wrap', justifyContent: 'center' }}>
          {p.tips.map((t, i) => (
            <span key={i} style={{ fontSize: 11.5, padding: '5px 10px', borderRadius: 999, background: 'var(--chip-bg)', color: 'var(--text-secondary)' }}>{t}</span>
          ))}
        </div>
      )}
    </div>
  );
}
