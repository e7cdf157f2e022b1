// The counter's window keys. A keyboard-wedge scanner types fast into whatever has the focus:
// a printable key that lands outside a field is taken into the search box here, so no character
// of a scan is lost while the focus moves.
export type CounterKey = { kind: 'char'; char: string } | { kind: 'f3' } | { kind: 'hold' } | { kind: 'recall' } | { kind: 'pay' } | null;

interface KeyLike { key: string; ctrlKey: boolean; altKey: boolean; metaKey: boolean; target: EventTarget | null; isComposing?: boolean }

function inField(t: EventTarget | null): boolean {
  const el = t as HTMLElement | null;
  if (!el || typeof el.tagName !== 'string') return false;
  const tag = el.tagName.toUpperCase();
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || el.isContentEditable === true;
}

function isPressable(t: EventTarget | null): boolean {
  const el = t as HTMLElement | null;
  return Boolean(el && typeof el.closest === 'function' && el.closest('button, a, summary, [role="button"], [role="option"]'));
}

export function counterKey(e: KeyLike): CounterKey {
  if (e.isComposing) return null;
  if (e.key === 'F3') return { kind: 'f3' };
  if (e.altKey && !e.ctrlKey && !e.metaKey && (e.key === 'h' || e.key === 'H')) return { kind: 'hold' };
  if (e.altKey && !e.ctrlKey && !e.metaKey && (e.key === 'r' || e.key === 'R')) return { kind: 'recall' };
  if (e.ctrlKey && e.key === 'Enter') return { kind: 'pay' };
  if (e.ctrlKey || e.altKey || e.metaKey) return null;
  if ([...e.key].length !== 1 || inField(e.target)) return null;
  // A space on a focused button presses it.
  if (e.key === ' ' && isPressable(e.target)) return null;
  return { kind: 'char', char: e.key };
  return null;
}
