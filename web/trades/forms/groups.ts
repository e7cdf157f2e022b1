// Header fields in the groups a form shows as chips, each with its title.
import { getLang, markText, translate } from '../../i18n/translate';
import { byLang } from '../langTriple';
import type { TradeFieldDef } from '../fieldTypes';

export const GROUP_TITLES = {
  vehicle: markText('Vehicle'),
  mechanic: markText('Mechanic'),
  mason: markText('Mason / contractor'),
  agent: markText('Agent & bales'),
  quote: markText('Delivery & payment terms'),
  emi: markText('EMI / finance'),
  exchange: markText('Old phone exchange'),
  kyc: markText('Customer KYC'),
  rx: markText('Prescription'),
  oldGold: markText('Old gold'),
  restaurant: markText('Order'),
  patient: markText('Patient'),
} as const;

const VEHICLE_KEYS = new Set(['jobCardNo', 'nextServiceDate', 'nextServiceKm', 'hypothecation']);

export interface FieldGroupOf { id: string; title: string; fields: TradeFieldDef[] }

/**
 * Groups header fields in form order: vehicle (with the job card and service keys), the mechanic
 * or mason, each named group, and every other field as a group of its own titled by its label.
 */
export function fieldGroups(fields: readonly TradeFieldDef[]): FieldGroupOf[] {
  const out: FieldGroupOf[] = [];
  const byId = new Map<string, FieldGroupOf>();
  for (const f of fields) {
    let id: string;
    let title: string;
    if (f.group === 'vehicle' || VEHICLE_KEYS.has(f.key)) { id = 'vehicle'; title = translate(GROUP_TITLES.vehicle); }
    else if (f.key === 'mechanicContactId' || f.key === 'masonContactId') {
      id = 'mechanic'; title = translate(f.key === 'masonContactId' && !byId.has('mechanic') ? GROUP_TITLES.mason : GROUP_TITLES.mechanic);
    } else if (f.group && f.group in GROUP_TITLES) { id = f.group; title = translate(GROUP_TITLES[f.group as keyof typeof GROUP_TITLES]); }
    else { id = f.key; title = byLang(f.label, getLang()); }
    let g = byId.get(id);
    if (!g) { g = { id, title, fields: [] }; byId.set(id, g); out.push(g); }
    g.fields.push(f);
  }
  return out;
}
