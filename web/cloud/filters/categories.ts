// The category tree of the item lists: a category with its children, and the two-level tree shown.
import { collator, type Text } from './search';

// ---- categories --------------------------------------------------------------------------------

export interface CategoryRow {
  id: string;
  name?: Text;
  parentId?: string | null;
}

/** The category and its direct children; null without a category. */
export function categoryWithChildren(categories: readonly CategoryRow[] | undefined, id: Text): Set<string> | null {
  if (!id) return null;
  const out = new Set([id]);
  for (const c of categories ?? []) if (c.parentId === id) out.add(c.id);
  return out;
}

export interface CategoryNode<C> { category: C; depth: 0 | 1 }

/** Top categories by name, each followed by its direct children by name; one whose parent is not listed is a top one. */
export function categoryTree<C extends CategoryRow>(categories: readonly C[] | undefined): Array<CategoryNode<C>> | undefined {
  if (!categories) return undefined;
  const sorted = [...categories].sort((a, b) => collator.compare(a.name ?? '', b.name ?? ''));
  const ids = new Set(sorted.map((c) => c.id));
  const children = new Map<string, C[]>();
  for (const c of sorted) {
    if (c.parentId && ids.has(c.parentId)) children.set(c.parentId, [...(children.get(c.parentId) ?? []), c]);
  }
  const out: Array<CategoryNode<C>> = [];
  for (const c of sorted) {
    if (c.parentId && ids.has(c.parentId)) continue;
    out.push({ category: c, depth: 0 });
    for (const child of children.get(c.id) ?? []) out.push({ category: child, depth: 1 });
  }
  return out;
}
