// Item categories in two levels: kept in the local store for the pickers, written in the cloud
// only, each reply stored here at once and followed by a pull.
import { createDefaultItemCategories, createItemCategory as postCategory, deleteItemCategory as delCategory, updateItemCategory } from '../../cloud/endpoints/products';
import { applyServerRows, normalise, type LocalRow } from '../../cloud/localdb';
import { pullChanges } from '../../cloud/sync/pull';
import { categoryTree, categoryWithChildren, type CategoryNode } from '../../cloud/filters/listFilters';
import { useLocalRows } from '../../shell/state/hooks';

export interface ItemCategory { id: string; serverId?: string | null; name: string; parentId: string | null }

export const OTHER_CATEGORY_CHOICE = '__other';
export const CATEGORY_NAME_MAX = 60;

async function keep(row: unknown): Promise<ItemCategory> {
  const r = row as Record<string, unknown>;
  if (r && typeof r.id === 'string') {
    try { await applyServerRows('itemCategories', [normalise(r)]); } catch { /* the pull brings it */ }
  }
  pullChanges().catch(() => undefined);
  return r as unknown as ItemCategory;
}

export const createItemCategory = async (body: { name: string; parentId?: string | null }) =>
  keep(await postCategory({ name: body.name.trim(), ...(body.parentId ? { parentId: body.parentId } : {}) }));
export const renameItemCategory = async (id: string, name: string) => keep(await updateItemCategory(id, { name: name.trim() }));
export const createDefaultCategories = async () => keep(await createDefaultItemCategories());
export async function deleteItemCategory(id: string): Promise<void> {
  await delCategory(id);
  await keep({ id, deletedAt: new Date().toISOString() });
}

/** The shown categories of the store; undefined until read. */
export function useItemCategories(): ItemCategory[] | undefined {
  const rows = useLocalRows('itemCategories');
  return rows?.filter((r) => !r.deletedAt).map(asCategory);
}

export function asCategory(r: LocalRow): ItemCategory {
  return { id: r.serverId ?? r.id, serverId: r.serverId, name: String(r.name ?? ''), parentId: (r.parentId as string | null | undefined) ?? null };
}

/** Whether the shop already has its catch-all top category "Other". */
export const hasOtherCategory = (cats: readonly ItemCategory[]): boolean =>
  cats.some((c) => !c.parentId && c.name.trim().toLowerCase() === 'other');

export function treeOf(cats: readonly ItemCategory[] | undefined): Array<CategoryNode<ItemCategory>> | undefined {
  return categoryTree(cats);
}

/** Items per category (active items only) and, for a top category, with its sub-categories'. */
export function itemCounts(items: readonly { categoryId?: unknown; isActive?: unknown }[], cats: readonly ItemCategory[]): { own: Map<string, number>; inUse: Map<string, number> } {
  const own = new Map<string, number>();
  for (const it of items) {
    if (it.isActive === false || typeof it.categoryId !== 'string') continue;
    own.set(it.categoryId, (own.get(it.categoryId) ?? 0) + 1);
  }
  const inUse = new Map<string, number>();
  for (const c of cats) {
    let n = 0;
    for (const id of categoryWithChildren(cats, c.id) ?? []) n += own.get(id) ?? 0;
    inUse.set(c.id, n);
  }
  return { own, inUse };
}
