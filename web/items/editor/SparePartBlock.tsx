// The spare-part facts of an item: its numbers, rack, the vehicles it fits, the newer part that
// replaces it and its warranty. The boxes hold the text as typed; the save cleans it.
import { useEffect, useMemo, useState } from 'react';
import { useVehicleList } from '../../billing/editor/vehicleList';
import { istDayOf } from '../../billing/day';
import { all } from '../../cloud/localdb';
import { markText, translate, translateWith } from '../../i18n/translate';
import { Switch } from '../../shell/frame/Switch';
import { useOnline } from '../../shell/state/hooks';
import { FITS_ALL, vehicleCatalogue } from '../../trades/vehicles';
import type { Product } from '../product';
import {
  fitmentKey, fitmentLabel, fitsOf, fitYears, partRef, replacementChoices, replacementName, withFitment, withFitsAll,
} from './fitments';

const WIDE = { gridColumn: '1 / -1' } as const;
// Make and model wider than the years, the Add button at its own width, on one line.
const PICKERS = { display: 'grid', gridTemplateColumns: 'minmax(0, 3fr) minmax(0, 3fr) minmax(0, 2fr) minmax(0, 2fr) auto', gap: 6, alignItems: 'center' } as const;
type Part = Record<string, unknown>;
const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

export function FitsEditor({ fits, onChange }: { fits: readonly string[]; onChange: (next: string[]) => void }) {
  const online = useOnline();
  const { entries } = useVehicleList(true);
  const catalogue = useMemo(() => vehicleCatalogue(entries), [entries]);
  const years = useMemo(() => fitYears(Number(istDayOf().slice(0, 4))), []);
  const [make, setMake] = useState('');
  const [model, setModel] = useState('');
  const [from, setFrom] = useState('');
  const [to, setTo] = useState('');
  const models = catalogue.find((m) => m.id === make)?.models ?? [];
  const add = () => {
    onChange(withFitment(fits, fitmentKey(make, model, from, to)));
    setMake(''); setModel(''); setFrom(''); setTo('');
  };
  const chosen = fits.filter((f) => f !== FITS_ALL);
  return (
    <div className="field" style={WIDE} role="group" aria-label={translate('Fits these vehicles')}>
      <span>{translate('Fits these vehicles')}</span>
      <div className="row" style={{ gap: 8, alignItems: 'center' }}>
        <Switch checked={fits.includes(FITS_ALL)} label={translate('Fits all vehicles')} onChange={(on) => onChange(withFitsAll(fits, on))} />
        <span aria-hidden="true">{translate('Fits all vehicles')}</span>
      </div>
      {fits.length > 0 && (
        <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
          {fits.includes(FITS_ALL) && <span className="pill neutral">{fitmentLabel(FITS_ALL, catalogue)}</span>}
          {chosen.map((f) => (
            <span key={f} className="pill neutral" data-testid="fitment-chip">
              {fitmentLabel(f, catalogue)}
              <button type="button" className="btn link" aria-label={translateWith(markText('Remove {0}'), fitmentLabel(f, catalogue))}
                onClick={() => onChange(fits.filter((x) => x !== f))}>×</button>
            </span>
          ))}
        </div>
      )}
      <div style={PICKERS}>
        <select aria-label={translate('Make')} value={make} onChange={(e) => { setMake(e.target.value); setModel(''); setFrom(''); setTo(''); }}>
          <option value="">{translate('Make')}</option>
          {catalogue.map((m) => <option key={m.id} value={m.id}>{m.name}</option>)}
        </select>
        <select aria-label={translate('Model')} value={model} disabled={!make} onChange={(e) => setModel(e.target.value)}>
          <option value="">{translate('Model')}</option>
          {models.map(([id, name]) => <option key={id} value={id}>{name}</option>)}
        </select>
        {([[markText('From year'), from, setFrom], [markText('To year'), to, setTo]] as const).map(([label, v, setV]) => (
          <select key={label} aria-label={translate(label)} value={v} disabled={!model} onChange={(e) => setV(e.target.value)}>
            <option value="">{translate(label)}</option>
            {years.map((y) => <option key={y} value={String(y)}>{y}</option>)}
          </select>
        ))}
        <button type="button" className="btn" disabled={!make || !model} onClick={add}>{translate('Add')}</button>
      </div>
      {!online && <div className="muted small">{translate('Your own makes and models are read again once you are online; the ones kept on this computer are shown.')}</div>}
    </div>
  );
}

function ReplacedBy({ value, selfIds, onChange }: { value: string; selfIds: readonly string[]; onChange: (ref: string) => void }) {
  const [rows, setRows] = useState<Product[] | null>(null);
  const [search, setSearch] = useState('');
  useEffect(() => {
    let live = true;
    all('products').then((r) => { if (live) setRows(r as unknown as Product[]); }).catch(() => { if (live) setRows([]); });
    return () => { live = false; };
  }, []);
  const name = rows === null ? '…' : replacementName(rows, value) ?? '—';
  const choices = rows ? replacementChoices(rows, search, selfIds) : [];
  return (
    <div className="field" style={WIDE} role="group" aria-label={translate('Replaced by')}>
      <span>{translate('Replaced by')}</span>
      <div className="row" style={{ gap: 6, alignItems: 'center' }}>
        <span data-testid="replaced-by">{value ? name : '—'}</span>
        {value && <button type="button" className="btn link" aria-label={translate('Remove the newer part')} onClick={() => onChange('')}>×</button>}
      </div>
      <input aria-label={translate('Search the newer part')} placeholder={translate('Search the newer part')} maxLength={60} value={search}
        onChange={(e) => setSearch(e.target.value)} />
      {choices.length > 0 && (
        <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
          {choices.map((p) => (
            <button key={String(p.id)} type="button" className="btn small" onClick={() => { onChange(partRef(p)); setSearch(''); }}>{p.name}</button>
          ))}
        </div>
      )}
    </div>
  );
}

export function SparePartBlock({ part, brand, selfIds, onPart, onBrand }: {
  part: Part; brand: string; selfIds: readonly string[]; onPart: (next: Part) => void; onBrand: (brand: string) => void;
}) {
  const set = (p: Part) => onPart({ ...part, ...p });
  const box = (key: string, label: string, max: number, wide = false) => (
    <label className="field" key={key} style={wide ? WIDE : undefined}>{translate(label)}
      <input id={`item-part-${key}`} maxLength={max} value={text(part[key])} onChange={(e) => set({ [key]: e.target.value })} /></label>
  );
  return (
    <div className="grid-2">
      {box('partNo', markText('Part no.'), 40)}
      <label className="field">{translate('Brand')}
        <input id="item-brand" maxLength={80} value={brand} onChange={(e) => onBrand(e.target.value)} /></label>
      {box('oemNo', markText('OEM no.'), 40)}
      {box('rack', markText('Rack / bin'), 20)}
      <label className="field" style={WIDE}>{translate('Other numbers')}
        <input id="item-part-otherNos" maxLength={400} placeholder={translate('Comma-separated')} value={text(part.otherNos)}
          onChange={(e) => set({ otherNos: e.target.value })} /></label>
      <FitsEditor fits={fitsOf(part)} onChange={(fits) => set({ fits })} />
      <ReplacedBy value={text(part.replacedById)} selfIds={selfIds} onChange={(replacedById) => set({ replacedById })} />
      <label className="field">{translate('Warranty (months)')}
        <input id="item-part-warrantyMonths" type="number" min={0} max={120} step={1} value={text(part.warrantyMonths)}
          onChange={(e) => set({ warrantyMonths: e.target.value })} /></label>
    </div>
  );
}
