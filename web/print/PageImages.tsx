// The pages of a rendered document, one under another, as the cloud drew them.
import { translateWith } from '../i18n/translate';
import type { DocumentPages } from './delivery';

const isRoll = (f: string): boolean => f === 'THERMAL_80' || f === 'THERMAL_58';

export function PageImages({ pages, label }: { pages: DocumentPages; label: string }) {
  const max = isRoll(pages.printFormat) ? 420 : 860;
  const count = pages.pageCount || pages.pages.length;
  return (
    <div style={{ display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 12 }}>
      {pages.pages.map((p, i) => (
        <img
          key={i}
          src={p.image}
          width={p.width}
          height={p.height}
          alt={translateWith('{0} — page {1} of {2}', label, i + 1, count)}
          className="card"
          style={{ width: '100%', maxWidth: max, height: 'auto', borderRadius: 10, display: 'block' }}
        />
      ))}
    </div>
  );
}
