// What a trade adds to the rows of the item list: food marks, the cold-chain tag, the mandi's pack
// word, the jewellery price off the rate board, the opened strip of a medicine and the fits selects
// of a parts shop.
import { markText } from '../../i18n/translate';
import { normaliseTrade } from '../../trades/trades';
import { tradeProfile } from '../../trades/tradeProfile';
import { effectiveSections } from '../../shell/trade/menus';
import { partFits, vehicleCatalogue, type CatalogueMake } from '../../trades/vehicles';
import type { VehicleListEntry } from '../../billing/editor/vehicleList';
import type { FoodMark } from '../../counter/menu';

export interface ListMarks {
  foodMarks: boolean; coldChain: boolean; mandiPack: boolean; jewelPrice: boolean; openedStrip: boolean; fits: boolean;
}

export function listMarks(trade: string | null | undefined, sections: readonly string[] | null | undefined): ListMarks {
  const code = normaliseTrade(trade);
  const chosen = effectiveSections(trade, sections ?? null);
  const item = tradeProfile(trade, chosen).item;
  return {
    foodMarks: item.includes('foodMark'),
    coldChain: item.includes('coldChain'),
    mandiPack: code === 'mandi',
    jewelPrice: code === 'jewellery',
    openedStrip: code === 'pharmacy',
    fits: code === 'automobile' && chosen.includes('parts'),
  };
}

export const FOOD_MARK_LOOK: Record<FoodMark, { label: string; tone: 'success' | 'danger' | 'warning' }> = {
  veg: { label: markText('Veg'), tone: 'success' },
  jain: { label: markText('Jain'), tone: 'success' },
  nonveg: { label: markText('Non-veg'), tone: 'danger' },
  egg: { label: markText('Egg'), tone: 'warning' },
};

/** The pack word of a mandi item whose GST rate turns on how it is sold. */
export function mandiPackWord(gstVariant: string | null | undefined): string | null {
  if (!gstVariant) return null;
  return gstVariant === 'packed' ? markText('Labelled retail pack') : markText('Loose or in bags');
}

export const coldChainOf = (tradeFields: Record<string, unknown> | null | undefined) => tradeFields?.coldChain === true;

/** The makes to pick from: the built-in catalogue joined with the shop's own list. */
export const fitMakes = (entries: readonly VehicleListEntry[]): CatalogueMake[] => vehicleCatalogue(entries);

/** The parts that fit the chosen make (and model, when one is chosen); every row without a make. */
export function keepFitting<R extends { autoPart?: { fits?: readonly string[] } | null }>(rows: readonly R[], make: string, model: string): R[] {
  if (!make) return [...rows];
  const vehicle = { makes: [make], model: model || null, year: null };
  return rows.filter((r) => partFits(r.autoPart, vehicle));
}
