// The page numbers a list's pager offers.

/** Page buttons: 1 to at most 5. */
export function pageButtons(totalPages: number): number[] {
  return Array.from({ length: Math.min(5, Math.max(1, totalPages)) }, (_, i) => i + 1);
}
