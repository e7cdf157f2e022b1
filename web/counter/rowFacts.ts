// The short facts a counter row shows under an item: its automatic batch, and a spare part's
// numbers, fitment and rack. Shared by the sale screen's rows and the price check.
import { translate, translateWith } from '../i18n/translate';
import type { Product } from '../items/product';
import { monthYearText, type BatchPick } from './batches';

export function batchFact(auto: BatchPick | null): string {
  if (!auto) return translate('Batch picked when the bill is saved');
  return auto.expired ? translateWith('Batch {0} - EXPIRED {1}', auto.batchNo, monthYearText(auto.exp))
    : translateWith('Batch {0} · exp {1}', auto.batchNo, monthYearText(auto.exp));
}

export function autoPartFacts(p: Product, withBrand: boolean): string[] {
  const facts: string[] = [];
  if (!p.autoPart) return facts;
  if (p.autoPart.partNo) facts.push(translateWith('Part no. {0}', p.autoPart.partNo));
  if (p.autoPart.oemNo) facts.push(translateWith('OEM {0}', p.autoPart.oemNo));
  if (withBrand && p.brand) facts.push(p.brand);
  const fits = [...new Set(p.autoPart.fits ?? [])].slice(0, 3);
  if (fits.length) facts.push(translateWith('Fits: {0}', fits.join(' ')));
  if (p.autoPart.rack) facts.push(translateWith('Rack {0}', p.autoPart.rack));
  return facts;
}
