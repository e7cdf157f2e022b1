// A jewellery return taken back as old gold: no credit note; a new bill is parked for the customer
// with the old gold already in its header, and the new-invoice screen opens on it.
import { markText, translate } from '../../i18n/translate';
import { blankForm, type Party } from '../../billing/invoice/form';
import { writeParked } from '../../billing/invoice/keep';
import { istDay } from '../../shell/format';
import type { OldGoldMetal } from './returnMath';

export const METAL_NAMES: Readonly<Record<OldGoldMetal, string>> = { GOLD: markText('Gold'), SILVER: markText('Silver'), PLATINUM: markText('Platinum') };

/** "Exchange: Gold 22K 25.500 g taken back from bill INV-7 as old gold." */
export function exchangeNote(metal: OldGoldMetal, purity: string, weight: string, invoiceNumber: string): string {
  return [translate('Exchange:'), translate(METAL_NAMES[metal]), purity, weight, translate('g taken back from bill'), invoiceNumber, translate('as old gold.')]
    .filter((p) => p !== '').join(' ');
}

export interface OldGoldFields { oldMetal: OldGoldMetal; oldPurity: string; oldWt: string }

/** Parks the new bill; false when this computer could not keep it. */
export function parkOldGoldBill(shop: string | null, contact: Party, fields: OldGoldFields, note: string, today = istDay()): Promise<boolean> {
  const form = { ...blankForm(today), customer: contact, notes: note, tradeHdr: { ...fields } };
  return writeParked(shop, form);
}
