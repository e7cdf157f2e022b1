// The item form's trade section: the columns a trade keeps on the item itself (salt and schedule
// of a medicine, article, brand, season and gender of a garment), the auto-part facts and the
// item-level trade fields, under a title in the trade's words.
import { markText, translate, translateWith } from '../../i18n/translate';
import { tradeField } from '../../trades/fieldSchema';
import type { TradeFieldDef } from '../../trades/fieldTypes';
import type { TradeFieldValues } from '../../trades/fieldValues';
import { TradeFieldGrid } from '../../trades/forms';
import type { TradeProfile } from '../../trades/profileTypes';
import { DRUG_SCHEDULES, type ItemFormLayout } from './formPlan';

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

const AUTO_PART_BOXES = [
  ['partNo', markText('Part no.'), 40], ['oemNo', markText('OEM no.'), 40], ['otherNos', markText('Other part nos.'), 300],
  ['rack', markText('Rack / shelf'), 20], ['warrantyMonths', markText('Warranty (months)'), 3],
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
  const text = (key: 'saltComposition' | 'articleNo' | 'brand' | 'season', label: string, max: number) => (
    <label className="field" key={key}>{translate(label)}
      <input id={`item-${key}`} maxLength={max} value={value[key]} onChange={(e) => set({ [key]: e.target.value })} /></label>
  );
  return (
    <section className="card" style={{ padding: 12, display: 'grid', gap: 8 }} aria-label={title}>
      <b>{title}</b>
      {(c.saltComposition || c.drugSchedule || c.brand || c.articleNo || c.season || c.gender) && (
        <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
          {c.saltComposition && text('saltComposition', markText('Salt / composition'), 200)}
          {c.drugSchedule && (
            <label className="field">{translate('Drug schedule')}
              <select id="item-drugSchedule" value={value.drugSchedule} onChange={(e) => set({ drugSchedule: e.target.value })}>
                <option value="">{translate('Not scheduled')}</option>
                {DRUG_SCHEDULES.map((s) => <option key={s} value={s}>{translateWith(markText('Schedule {0}'), s)}</option>)}
              </select></label>
          )}
          {c.brand && text('brand', markText('Brand'), 80)}
          {c.articleNo && text('articleNo', markText('Article no.'), 40)}
          {c.season && text('season', markText('Season'), 40)}
          {c.gender && (
            <label className="field">{translate('Who it is for')}
              <select id="item-gender" value={value.gender} onChange={(e) => set({ gender: e.target.value })}>
                <option value="">{translate('Anyone')}</option>
                {GENDERS.map(([v, label]) => <option key={v} value={v}>{translate(label)}</option>)}
              </select></label>
          )}
        </div>
      )}
      {plan.autoPart && (
        <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
          {AUTO_PART_BOXES.map(([key, label, max]) => (
            <label className="field" key={key}>{translate(label)}
              <input id={`item-part-${key}`} maxLength={max} inputMode={key === 'warrantyMonths' ? 'numeric' : undefined} value={typeof value.autoPart[key] === 'string' ? value.autoPart[key] as string : ''}
                onChange={(e) => set({ autoPart: { ...value.autoPart, [key]: key === 'warrantyMonths' ? e.target.value.replace(/\D/g, '') : e.target.value } })} /></label>
          ))}
          <div className="muted small">{translate('Other part nos.: separate with commas. Search finds the part by any of them.')}</div>
        </div>
      )}
      {defs.length > 0 && (
        <TradeFieldGrid fields={defs} value={value.tradeFields} idPrefix="item-tf" selfIds={selfIds}
          onChange={(next) => set({ tradeFields: next })} />
      )}
    </section>
  );
}
