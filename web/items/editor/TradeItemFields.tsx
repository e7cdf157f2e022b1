// The item form's trade section: the spare-part facts with the vehicles a part fits, the columns a
// trade keeps on the item itself (salt and schedule of a medicine, article, brand, season and
// gender of a garment) and the item-level trade fields, under a title in the trade's words.
import { markText, translate, translateWith } from '../../i18n/translate';
import { tradeField } from '../../trades/fieldSchema';
import type { TradeFieldDef } from '../../trades/fieldTypes';
import type { TradeFieldValues } from '../../trades/fieldValues';
import { TradeFieldGrid } from '../../trades/forms';
import type { TradeProfile } from '../../trades/profileTypes';
import { DRUG_SCHEDULES, type ItemFormLayout } from './formPlan';
import { SparePartBlock } from './SparePartBlock';

/** What the section edits; texts as typed, the auto-part facts as their boxes hold them. */
export interface TradeItemValue {
  saltComposition: string;
  drugSchedule: string;
  articleNo: string;
  brand: string;
  season: string;
  gender: string;
  /** Boxes as typed; other keys (fitments) are carried as they were. */
  autoPart: Record<string, unknown>;
  tradeFields: TradeFieldValues | null;
}

export const GENDERS = [
  ['Men', markText('Men')], ['Women', markText('Women')], ['Kids', markText('Kids')], ['Unisex', markText('Unisex')],
] as const;

/** The section's title in the trade's words. */
export function tradeItemTitle(trade: string | null, profile: Pick<TradeProfile, 'item'> | null): string {
  if (trade === 'pharmacy') return markText('Medicine details');
  if (trade === 'garments') return markText('Garment details');
  if (trade === 'automobile') return profile?.item.some((f) => f.startsWith('autoPart.')) ? markText('Part details') : markText('Vehicle details');
  if (trade === 'restaurant') return markText('Dish details');
  return markText('More about this item');
}

/** The trade field definitions the plan lists, in its order. */
export function itemFieldDefs(plan: Pick<ItemFormLayout, 'fields'>): TradeFieldDef[] {
  return plan.fields.map((k) => tradeField('item', k)).filter((d): d is TradeFieldDef => !!d);
}

export function TradeItemFields({ trade, profile, plan, value, onChange, selfIds }: {
  trade: string | null; profile: Pick<TradeProfile, 'item'> | null; plan: ItemFormLayout; value: TradeItemValue;
  onChange: (next: TradeItemValue) => void; selfIds?: readonly string[];
}) {
  const defs = itemFieldDefs(plan);
  const c = plan.columns;
  if (!plan.anything && !defs.length) return null;
  const title = translate(tradeItemTitle(trade, profile));
  const set = (p: Partial<TradeItemValue>) => onChange({ ...value, ...p });
  const text = (key: 'articleNo' | 'brand' | 'season', label: string, max: number, hint?: string) => (
    <label className="field" key={key}>{translate(label)}
      <input id={`item-${key}`} maxLength={max} placeholder={hint ? translate(hint) : undefined} value={value[key]}
        onChange={(e) => set({ [key]: e.target.value })} /></label>
  );
  return (
    <section className="card" style={{ padding: 12, display: 'grid', gap: 8 }} aria-label={title}>
      <b>{title}</b>
      {plan.autoPart && (
        <SparePartBlock part={value.autoPart} brand={value.brand} selfIds={selfIds ?? []}
          onPart={(autoPart) => set({ autoPart })} onBrand={(brand) => set({ brand })} />
      )}
      {(c.saltComposition || c.drugSchedule || c.brand || c.articleNo || c.season || c.gender) && (
        <div className="grid-2">
          {c.saltComposition && (
            <label className="field" style={{ gridColumn: '1 / -1' }}>{translate('Salt / composition')}
              <input id="item-saltComposition" maxLength={200} placeholder={translate('e.g. Paracetamol 500mg')} value={value.saltComposition}
                onChange={(e) => set({ saltComposition: e.target.value })} /></label>
          )}
          {c.drugSchedule && (
            <label className="field">{translate('Drug schedule')}
              <select id="item-drugSchedule" value={value.drugSchedule} onChange={(e) => set({ drugSchedule: e.target.value })}>
                <option value="">{translate('None')}</option>
                {DRUG_SCHEDULES.map((s) => <option key={s} value={s}>{translateWith(markText('Schedule {0}'), s)}</option>)}
              </select></label>
          )}
          {c.articleNo && text('articleNo', markText('Article no.'), 40)}
          {c.brand && text('brand', markText('Brand'), 80)}
          {c.season && text('season', markText('Season'), 40, markText('Season (e.g. Summer 2026)'))}
          {c.gender && (
            <label className="field">{translate('Who it is for')}
              <select id="item-gender" value={value.gender} onChange={(e) => set({ gender: e.target.value })}>
                <option value="">{translate('Not set')}</option>
                {GENDERS.map(([v, label]) => <option key={v} value={v}>{translate(label)}</option>)}
              </select></label>
          )}
        </div>
      )}
      {defs.length > 0 && (
        <TradeFieldGrid fields={defs} value={value.tradeFields} idPrefix="item-tf" selfIds={selfIds}
          onChange={(next) => set({ tradeFields: next })} />
      )}
    </section>
  );
}
