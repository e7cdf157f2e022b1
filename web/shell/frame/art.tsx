// The empty-state illustration: a tilted card behind a card with the glyph, and a rupee coin.
// The sign-in page draws its picture from the same pieces. Presentation fills stand in until
// the style sheet's soft-object rules apply (which win).
export function RupeeCoin({ cx, cy, className }: { cx: number; cy: number; className?: string }) {
  return (
    <g className={className}>
      <circle className="so-marigold" fill="#f2a93b" cx={cx} cy={cy} r={20} />
      <circle className="so-ink" cx={cx} cy={cy} r={15} fill="none" stroke="#1f2937" strokeWidth={2} />
      <text className="so-ink-text" fill="#1f2937" x={cx} y={cy + 6} textAnchor="middle" fontSize={17} fontWeight={700}>₹</text>
    </g>
  );
}

export function EmptyArt({ glyph }: { glyph: string }) {
  return (
    <svg className="soft-objects" width={96} height={72} viewBox="0 0 160 120" aria-hidden="true" focusable="false">
      <rect className="so-soft" fill="#e7e2d8" x={44} y={18} width={58} height={76} rx={10} transform="rotate(-9 73 56)" />
      <g className="so-float" style={{ animationDuration: '6s' }}>
        <rect className="so-shadow" fill="#cfc8bb" x={56} y={26} width={58} height={76} rx={10} opacity={0.35} />
        <rect className="so-card" fill="#fbf9f4" stroke="#e2dccf" x={52} y={22} width={58} height={76} rx={10} />
        <text className="so-glyph" fill="#0f766e" x={81} y={58} textAnchor="middle" fontSize={24}>{glyph}</text>
        <rect className="so-bar" fill="#e2dccf" x={64} y={72} width={34} height={5} rx={2.5} />
        <rect className="so-bar" fill="#e2dccf" x={64} y={82} width={22} height={5} rx={2.5} />
      </g>
      <g className="so-float" style={{ animationDelay: '1s', animationDuration: '5s' }}>
        <RupeeCoin cx={124} cy={84} />
      </g>
    </svg>
  );
}
