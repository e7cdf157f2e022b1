// The shop's own vehicle makes, models, variants and colours: kept per shop on this computer and
// read from the cloud, with the small editor that adds and removes entries.
import { useCallback, useEffect, useState } from 'react';
import { currentBusinessId } from '../../cloud/session';
import { del, getJson, itemsOf, postJson } from '../../cloud/endpoints/request';
import { translate, translateWith } from '../../i18n/translate';
import { useOnline } from '../../shell/state/hooks';
import { FIELD_LABEL_STYLE } from './layout';

export type VehicleLevel = 'MAKE' | 'MODEL' | 'VARIANT' | 'COLOUR';
export interface VehicleListEntry {
  id?: string; level: VehicleLevel; name: string; kind?: '2W' | '3W' | '4W'; make?: string; model?: string; slug?: string; parent?: string;
}

const KEY = 'morvanta.vehicleList.v1';
/** One list per shop, so a computer serving two shops never shows one shop's entries in the other. */
export function vehicleListKey(shop: string | null = currentBusinessId()): string {
  return `${KEY}:${shop ?? 'none'}`;
}

const LEVELS: readonly VehicleLevel[] = ['MAKE', 'MODEL', 'VARIANT', 'COLOUR'];
function clean(raw: unknown): VehicleListEntry[] {
  if (!Array.isArray(raw)) return [];
  return raw.filter((e): e is VehicleListEntry => Boolean(e) && typeof e === 'object'
    && LEVELS.includes((e as VehicleListEntry).level) && typeof (e as VehicleListEntry).name === 'string');
}

export function keptVehicleList(shop?: string | null): VehicleListEntry[] {
  try { return clean(JSON.parse(localStorage.getItem(vehicleListKey(shop)) ?? '[]')); } catch { return []; }
}

const listeners = new Set<() => void>();
function keep(entries: VehicleListEntry[], shop: string | null): void {
  try { localStorage.setItem(vehicleListKey(shop), JSON.stringify(entries)); } catch { /* a full storage keeps the old list */ }
  for (const l of [...listeners]) l();
}

export function useVehicleList(wanted = true) {
  const shop = currentBusinessId();
  const [entries, setEntries] = useState<VehicleListEntry[]>(() => (wanted ? keptVehicleList(shop) : []));
  const reload = useCallback(async () => {
    if (!wanted) return;
    try {
      const list = clean(itemsOf(await getJson('/auto/vehicle-list')));
      if (currentBusinessId() === shop) keep(list, shop);
    } catch { /* the kept list stays */ }
  }, [wanted, shop]);
  useEffect(() => {
    if (!wanted) { setEntries([]); return; }
    const f = () => setEntries(keptVehicleList(shop));
    f();
    listeners.add(f);
    void reload();
    return () => { listeners.delete(f); };
  }, [wanted, shop, reload]);
  const add = async (e: VehicleListEntry) => {
    const body: Record<string, unknown> = { level: e.level, name: e.name };
    if (e.level === 'MAKE') body.kind = e.kind;
    if (e.level === 'MODEL' || e.level === 'VARIANT') body.make = e.make;
    if (e.level === 'VARIANT') body.model = e.model;
    await postJson('/auto/vehicle-list', body);
    await reload();
  };
  const remove = async (id: string) => { await del(`/auto/vehicle-list/${encodeURIComponent(id)}`); await reload(); };
  return { entries, add, remove, reload };
}

const LEVEL_WORD: Record<VehicleLevel, string> = { MAKE: 'Make', MODEL: 'Model', VARIANT: 'Variant', COLOUR: 'Colour' };

export function VehicleListEditor() {
  const online = useOnline();
  const { entries, add, remove } = useVehicleList(true);
  const [level, setLevel] = useState<VehicleLevel>('MODEL');
  const [kind, setKind] = useState<'2W' | '3W' | '4W'>('2W');
  const [make, setMake] = useState('');
  const [model, setModel] = useState('');
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const [note, setNote] = useState<string | null>(null);
  const makes = entries.filter((e) => e.level === 'MAKE').map((e) => e.name);
  const models = entries.filter((e) => e.level === 'MODEL' && (!make || e.make === make || e.parent === make)).map((e) => e.name);
  const ready = name.trim() !== '' && online && !busy && (level === 'MAKE' || level === 'COLOUR' || (make && (level === 'MODEL' || model)));
  const save = async () => {
    setBusy(true); setNote(null);
    try {
      await add({ level, name: name.trim(), kind, make, model });
      setNote(translateWith('Added {0} to your list.', name.trim()));
      setName('');
    } catch (e) { setNote(e instanceof Error && e.message ? e.message : translate('Could not add it')); }
    setBusy(false);
  };
  return (
    <details className="doc-cell-wide">
      <summary>{translate('Add your own make, model, variant or colour')}</summary>
      <div className="row" style={{ flexWrap: 'wrap', marginTop: 8 }}>
        <select aria-label={translate('What to add')} value={level} onChange={(e) => setLevel(e.target.value as VehicleLevel)}>
          {(['MODEL', 'MAKE', 'VARIANT', 'COLOUR'] as const).map((l) => <option key={l} value={l}>{translate(LEVEL_WORD[l])}</option>)}
        </select>
        {level === 'MAKE' && (
          <select aria-label={translate('Wheels')} value={kind} onChange={(e) => setKind(e.target.value as '2W')}>
            <option value="2W">{translate('Two-wheeler')}</option><option value="3W">{translate('Three-wheeler')}</option><option value="4W">{translate('Four-wheeler')}</option>
          </select>
        )}
        {(level === 'MODEL' || level === 'VARIANT') && (
          <select aria-label={translate('Make')} value={make} onChange={(e) => setMake(e.target.value)}>
            <option value="">{translate('Make')}</option>{makes.map((m) => <option key={m} value={m}>{m}</option>)}
          </select>
        )}
        {level === 'VARIANT' && (
          <select aria-label={translate('Model')} value={model} disabled={!make} onChange={(e) => setModel(e.target.value)}>
            <option value="">{translate('Model')}</option>{models.map((m) => <option key={m} value={m}>{m}</option>)}
          </select>
        )}
        <label><span style={FIELD_LABEL_STYLE} className="sr-only">{translate('Name')}</span>
          <input aria-label={translate('Name')} placeholder={translate('Name')} maxLength={60} value={name} onChange={(e) => setName(e.target.value)} /></label>
        <button type="button" className="btn" disabled={!ready} onClick={() => void save()}>{busy ? translate('Saving…') : translate('Add')}</button>
      </div>
      {!online && <div className="muted">{translate('Adding to the list needs the internet.')}</div>}
      {note && <div className="muted" role="status">{note}</div>}
      <div className="x-wrap" style={{ marginTop: 8 }}>
        {entries.filter((e) => e.id).map((e) => (
          <span key={e.id} className="pill neutral">
            {[translate(LEVEL_WORD[e.level]), (e.parent ?? '').replace('/', ' '), e.name].filter(Boolean).join(' · ')}
            <button type="button" className="btn link" disabled={!online} aria-label={`${translate('Remove')} ${e.name}`}
              onClick={() => void remove(e.id!).catch(() => setNote(translate('Could not remove it')))}>×</button>
          </span>
        ))}
      </div>
    </details>
  );
}
