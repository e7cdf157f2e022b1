// Whether the shop's trade offers a document feature: the trade profile must keep the document
// and the trade must have the screen that makes it.
import { tradeProfile } from '../../trades/tradeProfile';
import { tradeHasScreen } from './menus';

export type DocFeature = 'challan' | 'eInvoice' | 'eway' | 'debitNote' | 'purchaseOrders' | 'scanBarcode' | 'contractProject';

export function docFeatureOn(trade: string | null | undefined, sections: readonly string[] | null | undefined, feature: DocFeature | string): boolean {
  const profile = tradeProfile(trade, sections ?? null);
  const docs = profile.docs as readonly string[];
  switch (feature) {
    case 'challan': return docs.includes('challan') && tradeHasScreen(trade, 'challans', sections);
    case 'eInvoice':
    case 'eway': return tradeHasScreen(trade, 'eInvoice', sections);
    case 'debitNote': return docs.includes('salesDebitNote');
    case 'purchaseOrders': return docs.includes('purchaseOrder') && tradeHasScreen(trade, 'purchaseOrders', sections);
    case 'contractProject': return docs.includes('contractProject');
    case 'scanBarcode': return (profile.itemBlocks as readonly string[]).includes('barcode');
    default: return false;
  }
}
