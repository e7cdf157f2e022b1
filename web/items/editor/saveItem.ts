// Saving an item from the editor: a new item in the cloud (then its photo, opening stock and
// low-stock level, each step reporting its own result) or on this computer; an edit through the
// change-or-queue rule, telling apart what the cloud saved from what it did not.
import { createProduct, deleteProduct, setProductImage, updateProduct } from '../../cloud/endpoints/products';
import { applyServerRows, createLocal, normalise, type LocalRow } from '../../cloud/localdb';
import { deleteOrQueue, updateOrQueue } from '../../cloud/sync/change';
import { markText, translate, translateWith } from '../../i18n/translate';
import { splitProductReply, type GstRateCorrection } from '../product';
import { keepItemWithPicture } from '../../cloud/imageQueue';
import { addOpeningStock, inventoryItemOf, setReorderLevel } from '../stock';

export interface CloudCalls {
  createProduct: (body: Record<string, unknown>) => Promise<unknown>;
  setImage: (id: string, dataUrl: string | null) => Promise<unknown>;
  addOpeningStock: typeof addOpeningStock;
  inventoryItemOf: typeof inventoryItemOf;
  setReorderLevel: typeof setReorderLevel;
  createLocal: (fields: Record<string, unknown>) => Promise<LocalRow>;
  keep: (row: Record<string, unknown>) => Promise<unknown>;
}

export const LIVE_CALLS: CloudCalls = {
  createProduct: (b) => createProduct(b),
  setImage: (id, url) => setProductImage(id, { imageDataUrl: url }),
  addOpeningStock, inventoryItemOf, setReorderLevel,
  // A picture to send is listed with its item, so a sync run finds it without reading every item.
  createLocal: (f) => (f._imagePending ? keepItemWithPicture(f) : createLocal('products', f)),
  keep: (row) => applyServerRows('products', [normalise(row)]),
};

export interface NewItemExtras {
  photo: string | null;
  opening: { quantity: string; asOf?: string; batchNo?: string; mfgDate?: string; expDate?: string } | null;
  lowStock: string | null;
  tracksSerials: boolean;
}

export interface NewItemResult {
  row: Record<string, unknown>;
  corrected: GstRateCorrection | null;
  /** true: kept on this computer to sync */
  local: boolean;
  /** one line per step that did not go through, already in words */
  problems: string[];
}

const why = (e: unknown) => (e instanceof Error && e.message ? e.message : translate(markText('no reply')));

/** Creates an item and runs each later step on its own: a failed photo does not stop the stock steps. */
export async function saveNewItem(body: Record<string, unknown>, x: NewItemExtras, online: boolean, calls: CloudCalls = LIVE_CALLS): Promise<NewItemResult> {
  if (!online) {
    const fields = x.photo ? { ...body, imageDataUrl: x.photo, _imagePending: true } : body;
    const row = await calls.createLocal(fields);
    const problems = x.opening || x.lowStock
      ? [translate(markText('Item saved on this computer and will sync. Opening stock and the reorder level need ')) + translate(markText('a connection — add them from the item once you are back online.'))]
      : [];
    return { row, corrected: null, local: true, problems };
  }
  const { row, corrected } = splitProductReply(await calls.createProduct(body) as Record<string, unknown>);
  const id = String(row.id);
  const name = String(row.name ?? body.name);
  await calls.keep(row).catch(() => undefined);
  const problems: string[] = [];
  if (x.photo) {
    try { await calls.setImage(id, x.photo); } catch (e) {
      problems.push(translateWith(markText('“{0}” was saved, but its photo was not: '), name) + translateWith(markText('{0}. Add it by opening the item.'), why(e)));
    }
  }
  if (x.opening && !x.tracksSerials) {
    try {
      await calls.addOpeningStock({
        productId: id, quantityDelta: x.opening.quantity, notes: 'Opening stock',
        ...(x.opening.asOf ? { movementDate: x.opening.asOf } : {}), ...(x.opening.batchNo ? { batchNo: x.opening.batchNo } : {}),
        ...(x.opening.mfgDate ? { mfgDate: x.opening.mfgDate } : {}), ...(x.opening.expDate ? { expDate: x.opening.expDate } : {}),
      });
    } catch (e) {
      problems.push(translateWith(markText('“{0}” was saved, but its opening stock was not: '), name) + why(e) + '. '
        + translate(markText('Add the stock from Inventory rather than saving the item again.')));
    }
  }
  if (x.lowStock) {
    try {
      const inv = await calls.inventoryItemOf(id);
      if (!inv) throw new Error(translate(markText('no stock row yet')));
      await calls.setReorderLevel(inv.id, x.lowStock);
    } catch (e) {
      problems.push(translateWith(markText('“{0}” was saved, but its low-stock level was not: {1}.'), name, why(e)));
    }
  }
  return { row, corrected, local: false, problems };
}

export interface EditResult { outcome: 'sent' | 'queued' | 'none'; corrected: GstRateCorrection | null; reply: Record<string, unknown> | null }

export async function saveEdit(id: string, patch: Record<string, unknown>, online: boolean): Promise<EditResult> {
  if (Object.keys(patch).length === 0) return { outcome: 'none', corrected: null, reply: null };
  let reply: Record<string, unknown> | null = null;
  let corrected: GstRateCorrection | null = null;
  const outcome = await updateOrQueue('products', id, patch, online, async (serverId, changes) => {
    const split = splitProductReply((await updateProduct(serverId, changes)) as Record<string, unknown>);
    reply = split.row;
    corrected = split.corrected;
    return split.row;
  });
  return { outcome, corrected, reply };
}

export const deleteItem = (id: string, online: boolean) => deleteOrQueue('products', id, online, (serverId) => deleteProduct(serverId));
