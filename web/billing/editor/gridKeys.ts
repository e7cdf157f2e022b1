// Moving through a line grid from the keyboard, the same in every document editor: Enter in a
// row's box goes on to the next row (its first box when filled, its item search when empty), and
// on the last row adds a row and opens its item search. Boxes are found by their row key and cell.
import { useEffect, useRef, type KeyboardEvent } from 'react';

/** The marks a box carries so the grid can find it. */
export const gridCell = (key: number, cell: string): { 'data-row': number; 'data-cell': string } => ({ 'data-row': key, 'data-cell': cell });

export interface GridKeys {
  gridRef: React.RefObject<HTMLTableElement | null>;
  /** Focuses (and selects) a row's box once the grid has drawn it. */
  focusLater: (key: number, cell: string) => void;
  enterMoves: (key: number) => (e: KeyboardEvent<HTMLElement>) => void;
}

export function useGridKeys<R extends { key: number }>(rows: readonly R[], onRows: (rows: R[]) => void, o: {
  blank: () => R; cellOf: (row: R) => string; newCell: string;
}): GridKeys {
  const gridRef = useRef<HTMLTableElement | null>(null);
  const want = useRef<{ key: number; cell: string } | null>(null);
  useEffect(() => {
    const w = want.current;
    if (!w || !gridRef.current) return;
    want.current = null;
    const el = gridRef.current.querySelector<HTMLInputElement>(`[data-row="${w.key}"][data-cell="${w.cell}"]`);
    el?.focus();
    el?.select?.();
  });
  const focusLater = (key: number, cell: string) => { want.current = { key, cell }; };
  const enterMoves = (key: number) => (e: KeyboardEvent<HTMLElement>) => {
    if (e.key !== 'Enter' || e.nativeEvent.isComposing) return;
    e.preventDefault();
    const i = rows.findIndex((r) => r.key === key);
    const next = rows[i + 1] ?? null;
    if (next) {
      focusLater(next.key, o.cellOf(next));
      onRows([...rows]);
      return;
    }
    const b = o.blank();
    focusLater(b.key, o.newCell);
    onRows([...rows, b]);
  };
  return { gridRef, focusLater, enterMoves };
}
