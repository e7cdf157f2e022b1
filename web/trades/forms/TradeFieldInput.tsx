// The input of one trade field, by its type, in full form (label above) or compact form (inside a line).
import { useEffect, useState } from 'react';
import { getLang, markText, translate } from '../../i18n/translate';
import { currentRows, type LocalRow } from '../../cloud/localdb';
import { byLang } from '../langTriple';
import type { TradeFieldDef } from '../fieldTypes';
import type { TradeFieldValues } from '../fieldValues';
import { addListEntries, missesPattern, setTradeFieldValue } from './fieldValue';
import { ScannableField } from '../../items/ScannableField';

const SCANNABLE_KEYS: ReadonlySet<string> = new Set(['chassisNo', 'engineNo', 'vChassisNo', 'vEngineNo', 'vKeyNo', 'vBatteryNo', 'oldImei', 'deviceSerial']);

export const NONE_TEXT = markText('— none —');
export const ADD_ITEM_TEXT = markText('Add an item…');
export const LIST_HELP_TEXT = markText('Type a note, then press Enter or a comma. Each note becomes its own button on the order screen.');
export const LOCKED_TEXT = markText('Only the owner, an admin or an accountant can change this on a bill.');

export type Suggestions = Readonly<Record<string, readonly string[]>>;

export interface TradeFieldInputProps {
  def: TradeFieldDef;
  values: TradeFieldValues | null | undefined;
  onChange: (next: TradeFieldValues | null) => void;
  compact?: boolean;
  idPrefix?: string;
  suggestions?: readonly string[];
  /** The caller's last refusal named this field. */
  bad?: boolean;
  disabled?: boolean;
  /** The record being edited, which an item list never offers as its own entry. */
  selfIds?: readonly string[];
}

/** Rows of the local store read once for the drop-downs of party and item fields. */
function useLocalRows(store: 'contacts' | 'products', wanted: boolean): LocalRow[] {
  const [rows, setRows] = useState<LocalRow[]>([]);
  useEffect(() => {
    if (!wanted) return;
    let alive = true;
    currentRows(store).then((r) => { if (alive) setRows(r.filter((x) => !x.deletedAt)); }, () => undefined);
    return () => { alive = false; };
  }, [store, wanted]);
  return rows;
}

function rowName(r: LocalRow): string {
  return String(r.displayName ?? r.name ?? r.id);
}

function tagsOf(r: LocalRow): string[] {
  const t = r.tags;
  const list = Array.isArray(t) ? t : typeof t === 'string' ? t.split(',') : [];
  return list.map((x) => String(x).trim().toLowerCase()).filter(Boolean);
}

function partyFits(def: TradeFieldDef, r: LocalRow): boolean {
  if (def.tag && !tagsOf(r).includes(def.tag)) return false;
  if (def.party === 'supplier') return r.type !== 'CUSTOMER';
  if (def.party === 'customer') return r.type !== 'VENDOR';
  return true;
}

export function TradeFieldInput({ def, values, onChange, compact = false, idPrefix = 'tf', suggestions, bad = false, disabled = false, selfIds = [] }: TradeFieldInputProps) {
  const id = `${idPrefix}-${def.key}`;
  const label = byLang(def.label, getLang());
  const value = values?.[def.key];
  const set = (v: unknown) => onChange(setTradeFieldValue(values, def.key, v));
  const parties = useLocalRows('contacts', def.type === 'contact');
  const items = useLocalRows('products', def.type === 'items');
  const [draft, setDraft] = useState('');
  const cls = `tf-field${compact ? ' tf-compact' : ''}${bad ? ' tf-bad' : ''}`;
  const hint = def.hint && missesPattern(def, value) ? byLang(def.hint, getLang()) : null;
  const listId = suggestions && suggestions.length ? `${id}-list` : undefined;

  if (def.readOnly) {
    return (
      <div className={cls}>
        <span className="tf-label">{label}</span>
        <span className="tf-readonly" id={id}>{value === undefined || value === null || value === '' ? '—' : String(value)}</span>
      </div>
    );
  }

  let input: React.ReactNode;
  switch (def.type) {
    case 'bool':
      return (
        <div className={cls}>
          <label className="tf-check" htmlFor={id}>
            <input id={id} type="checkbox" checked={value === true} disabled={disabled}
              onChange={(e) => set(e.target.checked ? true : undefined)} />
            <span>{label}</span>
          </label>
          {disabled && <span className="tf-note">{translate(LOCKED_TEXT)}</span>}
        </div>
      );
    case 'int':
      input = (
        <input id={id} type="number" step={1} min={def.min} max={def.max} disabled={disabled} aria-invalid={bad || undefined}
          value={typeof value === 'number' ? String(value) : ''}
          onChange={(e) => {
            const t = e.target.value;
            const n = Number(t);
            set(t === '' || !Number.isFinite(n) ? undefined : Math.trunc(n));
          }} />
      );
      break;
    case 'date':
      input = <input id={id} type="date" disabled={disabled} aria-invalid={bad || undefined} value={typeof value === 'string' ? value : ''} onChange={(e) => set(e.target.value)} />;
      break;
    case 'select':
      input = (
        <select id={id} disabled={disabled} aria-invalid={bad || undefined} value={typeof value === 'string' ? value : ''} onChange={(e) => set(e.target.value)}>
          <option value="">{translate(NONE_TEXT)}</option>
          {(def.options ?? []).map(([v, l]) => <option key={v} value={v}>{byLang(l, getLang())}</option>)}
        </select>
      );
      break;
    case 'contact': {
      const fits = parties.filter((r) => partyFits(def, r));
      const known = typeof value === 'string' && value !== '';
      input = (
        <select id={id} disabled={disabled} aria-invalid={bad || undefined} value={known ? value : ''} onChange={(e) => set(e.target.value)}>
          <option value="">{translate(NONE_TEXT)}</option>
          {fits.map((r) => <option key={r.id} value={String(r.serverId ?? r.id)}>{rowName(r)}</option>)}
          {known && !fits.some((r) => String(r.serverId ?? r.id) === value) && <option value={value}>{value}</option>}
        </select>
      );
      break;
    }
    case 'items': {
      const chosen = Array.isArray(value) ? value.map(String) : [];
      const nameOf = (x: string) => { const r = items.find((i) => i.id === x || i.serverId === x); return r ? rowName(r) : x; };
      const free = items.filter((r) => !chosen.includes(String(r.serverId ?? r.id)) && !selfIds.includes(r.id) && !(r.serverId && selfIds.includes(String(r.serverId))));
      input = (
        <div className="tf-chips" id={id}>
          {chosen.map((x) => (
            <span key={x} className="tf-chip">{nameOf(x)}
              <button type="button" className="btn link" aria-label={`${translate('Remove')} ${nameOf(x)}`} disabled={disabled}
                onClick={() => set(chosen.filter((c) => c !== x))}>×</button>
            </span>
          ))}
          {(def.max === undefined || chosen.length < def.max) && (
            <select aria-label={label} value="" disabled={disabled} onChange={(e) => { if (e.target.value) set([...chosen, e.target.value]); }}>
              <option value="">{translate(ADD_ITEM_TEXT)}</option>
              {free.map((r) => <option key={r.id} value={String(r.serverId ?? r.id)}>{rowName(r)}</option>)}
            </select>
          )}
        </div>
      );
      break;
    }
    case 'list': {
      const list = Array.isArray(value) ? value.map(String) : [];
      const take = (text: string) => { const next = addListEntries(list, text, def.max); setDraft(''); if (next.length !== list.length) set(next); };
      input = (
        <div className="tf-chips">
          {list.map((x) => (
            <span key={x} className="tf-chip">{x}
              <button type="button" className="btn link" aria-label={`${translate('Remove')} ${x}`} disabled={disabled}
                onClick={() => set(list.filter((c) => c !== x))}>×</button>
            </span>
          ))}
          <input id={id} type="text" maxLength={120} value={draft} disabled={disabled}
            onChange={(e) => { const t = e.target.value; if (/[,;]$/.test(t)) take(t); else setDraft(t); }}
            onBlur={() => { if (draft.trim()) take(draft); }}
            onKeyDown={(e) => { if (e.key === 'Enter') { e.preventDefault(); take(draft); } }} />
          {!compact && <span className="tf-note">{translate(LIST_HELP_TEXT)}</span>}
        </div>
      );
      break;
    }
    default:
      input = (
        <>
          <input id={id} type="text" maxLength={def.max} list={listId} disabled={disabled} aria-invalid={bad || hint !== null || undefined}
            value={typeof value === 'string' ? value : value === undefined || value === null ? '' : String(value)}
            onChange={(e) => set(def.type === 'upper' ? e.target.value.toUpperCase() : e.target.value)} />
          {listId && <datalist id={listId}>{suggestions!.map((s) => <option key={s} value={s} />)}</datalist>}
        </>
      );
      // Chassis, engine, key and battery numbers and serials are printed as codes: the camera can read them.
      if (SCANNABLE_KEYS.has(def.key) && !disabled) {
        const typed = input;
        input = <ScannableField render={() => typed} onValue={(v) => set(v)} max={def.max} upper={def.type === 'upper'}
          imeiTaken={def.key === 'oldImei' ? [] : undefined} />;
      }
  }
  return (
    <div className={cls}>
      <label className="tf-label" htmlFor={id}>{label}</label>
      {input}
      {disabled && <span className="tf-note">{translate(LOCKED_TEXT)}</span>}
      {!compact && hint && <span className="tf-hint">{hint}</span>}
    </div>
  );
}
