// A page number of a list's pager, kept apart so other lists use it without the invoice list's code.

export function PageButton({ label, onClick, active, disabled }: { label: string; onClick: () => void; active?: boolean; disabled?: boolean }) {
  return (
    <button type="button" onClick={onClick} disabled={disabled} aria-current={active ? 'page' : undefined}
      style={{ width: 30, height: 30, borderRadius: 7, cursor: disabled ? 'default' : 'pointer', opacity: disabled ? 0.45 : 1,
        border: `1px solid ${active ? 'var(--vq-accent)' : 'var(--input-border, var(--divider))'}`,
        background: active ? 'color-mix(in srgb, var(--vq-accent) 12%, transparent)' : 'var(--input-bg, transparent)',
        color: active ? 'var(--vq-accent)' : 'var(--text-secondary)', fontWeight: active ? 700 : 600 }}>{label}</button>
  );
}
