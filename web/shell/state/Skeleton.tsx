// Placeholders while data loads, and the calm banner for a slow connection.
import type { CSSProperties } from 'react';
import { translate } from '../../i18n/translate';

export function SkeletonBar({ w, h = 12, radius = 6, style }: { w: number | string; h?: number; radius?: number; style?: CSSProperties }) {
  return <div className="vq-skeleton" aria-hidden="true" style={{ width: w, height: h, borderRadius: radius, ...style }} />;
}

export function SkeletonRows({ count = 5 }: { count?: number }) {
  return (
    <div role="status" aria-label={translate('Loading')}>
      {Array.from({ length: count }, (_, i) => (
        <div key={i} className="row" style={{ gap: 12, padding: '13px 20px', borderBottom: '1px solid var(--divider)' }}>
          <SkeletonBar w={30} h={30} radius={9} />
          <SkeletonBar w={140 + 18 * i} />
          <div style={{ flex: 1 }} />
          <SkeletonBar w={74} />
          <SkeletonBar w={58} h={20} radius={100} />
        </div>
      ))}
    </div>
  );
}

export function SlowBanner() {
  return (
    <div role="status" className="row" style={{ padding: '11px 18px', borderRadius: 13, marginBottom: 14, gap: 12,
      background: 'color-mix(in srgb, var(--vq-accent) 8%, transparent)', border: '1px solid color-mix(in srgb, var(--vq-accent) 30%, transparent)' }}>
      <span aria-hidden="true" style={{ width: 10, height: 10, borderRadius: '50%', background: 'var(--vq-accent)', flex: 'none' }} />
      <div>
        <div style={{ fontSize: 13, fontWeight: 600 }}>{translate('This is slower than usual')}</div>
        <div style={{ fontSize: 11.5, color: 'var(--text-secondary)' }}>{translate('Your connection is weak. We are still trying, and nothing you have done is lost.')}</div>
      </div>
    </div>
  );
}
