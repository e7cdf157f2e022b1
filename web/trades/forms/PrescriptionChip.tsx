// The eye prescription of a bill behind one chip: a grid of the two eyes by SPH, CYL, AXIS and
// ADD, the line saying which value is not in its form, then the other prescription fields.
import { useState } from 'react';
import { updateContact } from '../../cloud/endpoints/contacts';
import { get, updateLocal } from '../../cloud/localdb';
import { getLang, markText, translate, translateWith } from '../../i18n/translate';
import { tradeFieldsOnCached } from '../../cloud/cache/shopLookups';
import { todayLocal } from '../../shell/format';
import { useOnline } from '../../shell/state/hooks';
import { RX_KEYS, rxHistoryOf, rxText, rxValues, sameRx, updateRxHistory } from '../fieldRules';
import { byLang } from '../langTriple';
import type { TradeFieldDef } from '../fieldTypes';
import type { TradeFieldValues } from '../fieldValues';
import { filledFieldCount, missesPattern, setTradeFieldValue } from './fieldValue';
import { ChipCard, TradeFieldGrid } from './TradeFieldGrid';

export const RX_TITLE = markText('Prescription');
export const RIGHT_EYE = markText('Right eye');
export const LEFT_EYE = markText('Left eye');
export const CHECK_TEXT = markText('Check {0}: {1}');
const COLUMNS = ['Sph', 'Cyl', 'Axis', 'Add'] as const;
export const SAVE_RX_TEXT = markText('Save this prescription for {0}');
export const SAME_RX_TEXT = markText('This is the prescription already saved for this customer.');
export const SAVED_HERE_TEXT = markText('Saved on this computer — it syncs when the connection returns.');
export const SAVED_TEXT = markText('Saved.');
export const RX_NOT_KEPT_TEXT = markText('Prescriptions cannot be kept yet. Update the app.');
export const USE_TEXT = markText('Use');
export const EARLIER_RX_TEXT = markText('Earlier prescriptions');
export const UNTIL_TEXT = markText('Until {0}');
export const EARLIER_TEXT = markText('Earlier');
const NOT_HERE_TEXT = markText('This customer has not reached this computer yet, so their details cannot be corrected offline.');

/** The customer a prescription can be kept on: the local id, the cloud's id once known, the saved values. */
export interface RxCustomer {
  id: string;
  serverId?: string | null;
  displayName?: string | null;
  tradeFields?: unknown;
  updatedAt?: string | null;
}

/** One earlier prescription as a line: its date (else the day it was replaced), then each eye. */
export function earlierRxLine(rx: Record<string, unknown>, replacedOn: string | null): string {
  const when = typeof rx.rxDate === 'string' && rx.rxDate ? rx.rxDate
    : replacedOn ? translateWith(UNTIL_TEXT, replacedOn) : translate(EARLIER_TEXT);
  const eyes = (['Right', 'Left'] as const)
    .map((eye) => [translate(eye === 'Right' ? RIGHT_EYE : LEFT_EYE), rxText(rx, eye)] as const)
    .filter(([, text]) => text).map(([word, text]) => `${word} ${text}`);
  return [when, ...eyes].join(' · ');
}

export interface PrescriptionChipProps {
  fields: readonly TradeFieldDef[];
  value: TradeFieldValues | null | undefined;
  onChange: (next: TradeFieldValues | null) => void;
  idPrefix?: string;
  /** When given, the prescription can be kept on this customer and an earlier one reused. */
  customer?: RxCustomer | null;
  /** The customer's trade fields after a save. */
  onCustomerSaved?: (tradeFields: TradeFieldValues) => void;
}

export function PrescriptionChip({ fields, value, onChange, idPrefix = 'tb-rx', customer, onCustomerSaved }: PrescriptionChipProps) {
  const byKey = new Map(fields.map((f) => [f.key, f]));
  const eyeKeys = new Set(['Right', 'Left'].flatMap((e) => COLUMNS.map((c) => `rx${e}${c}`)));
  const rest = fields.filter((f) => !eyeKeys.has(f.key));
  if (!fields.length) return null;
  const filled = filledFieldCount(fields, value);
  const title = translate(RX_TITLE);
  const wrong = fields.find((f) => f.hint && missesPattern(f, value?.[f.key]));
  const lang = getLang();
  const cell = (eye: 'Right' | 'Left', col: (typeof COLUMNS)[number]) => {
    const def = byKey.get(`rx${eye}${col}`);
    if (!def) return <td key={col} />;
    const v = value?.[def.key];
    const set = (raw: string) => {
      const n = Number(raw);
      onChange(setTradeFieldValue(value, def.key, def.type === 'int' ? (raw === '' || !Number.isFinite(n) ? undefined : Math.trunc(n)) : raw));
    };
    return (
      <td key={col}>
        <input aria-label={byLang(def.label, lang)} id={`${idPrefix}-${def.key}`} type={def.type === 'int' ? 'number' : 'text'}
          min={def.min} max={def.type === 'int' ? def.max : undefined} maxLength={def.type === 'int' ? undefined : def.max}
          value={v === undefined || v === null ? '' : String(v)} onChange={(e) => set(e.target.value)} />
      </td>
    );
  };
  return (
    <ChipCard title={title} filled={filled}>
      <table className="tf-rx">
        <thead><tr><th />{COLUMNS.map((c) => <th key={c} scope="col">{c.toUpperCase()}</th>)}</tr></thead>
        <tbody>
          {(['Right', 'Left'] as const).map((eye) => (
            <tr key={eye}><th scope="row">{translate(eye === 'Right' ? RIGHT_EYE : LEFT_EYE)}</th>{COLUMNS.map((c) => cell(eye, c))}</tr>
          ))}
        </tbody>
      </table>
      {wrong && <p className="tf-hint" role="status">{translateWith(CHECK_TEXT, byLang(wrong.label, lang), byLang(wrong.hint!, lang))}</p>}
      <TradeFieldGrid fields={rest} value={value} onChange={onChange} idPrefix={idPrefix} />
      {customer && <CustomerRx customer={customer} value={value} onChange={onChange} onSaved={onCustomerSaved} />}
    </ChipCard>
  );
}

/** The customer's kept prescription: save the typed one on them, or take an earlier one back. */
function CustomerRx({ customer, value, onChange, onSaved }: {
  customer: RxCustomer; value: TradeFieldValues | null | undefined;
  onChange: (next: TradeFieldValues | null) => void; onSaved?: (tradeFields: TradeFieldValues) => void;
}) {
  const online = useOnline();
  const [kept, setKept] = useState<unknown>(customer.tradeFields);
  const [busy, setBusy] = useState(false);
  const [note, setNote] = useState<{ text: string; error: boolean } | null>(null);
  const typed = Object.keys(rxValues(value)).length > 0;
  const same = typed && sameRx(kept, value);
  const earlier = [
    ...(Object.keys(rxValues(kept)).length ? [{ rx: rxValues(kept), replacedOn: null as string | null }] : []),
    ...rxHistoryOf(kept),
  ];
  const name = customer.displayName?.trim() || customer.id;
  const save = async () => {
    const next = updateRxHistory(kept, value, todayLocal());
    if (!next) return;
    if (!tradeFieldsOnCached()) { setNote({ text: translate(RX_NOT_KEPT_TEXT), error: true }); return; }
    setBusy(true); setNote(null);
    try {
      const local = await get('contacts', customer.id);
      if (online) {
        await updateContact(String(customer.serverId ?? customer.id), { tradeFields: next },
          (local?.updatedAt as string | undefined) ?? customer.updatedAt ?? null);
        setNote({ text: translate(SAVED_TEXT), error: false });
      } else if (!local) {
        setNote({ text: translate(NOT_HERE_TEXT), error: true });
        setBusy(false);
        return;
      } else {
        await updateLocal('contacts', customer.id, { tradeFields: next });
        setNote({ text: translate(SAVED_HERE_TEXT), error: false });
      }
      setKept(next);
      onSaved?.(next);
    } catch (e) {
      setNote({ text: e instanceof Error && e.message ? e.message : translate(RX_NOT_KEPT_TEXT), error: true });
    }
    setBusy(false);
  };
  // Taking an earlier prescription back replaces only the prescription keys of the bill.
  const use = (rx: TradeFieldValues) => {
    let next: TradeFieldValues | null = value ?? null;
    for (const k of RX_KEYS) next = setTradeFieldValue(next, k, rx[k] as never);
    onChange(next);
  };
  return (
    <div className="tf-rx-customer">
      <button type="button" className="btn" disabled={busy || !typed || same} onClick={() => void save()}>
        {translateWith(SAVE_RX_TEXT, name)}
      </button>
      {same && <p className="tf-note">{translate(SAME_RX_TEXT)}</p>}
      {note && <p className={note.error ? 'error' : 'tf-note'} role={note.error ? 'alert' : 'status'}>{note.text}</p>}
      {earlier.length > 0 && (
        <div className="tf-rx-history">
          <strong>{translate(EARLIER_RX_TEXT)}</strong>
          <ul>
            {earlier.map((h, i) => (
              <li key={i}>
                {earlierRxLine(h.rx, h.replacedOn)}{' '}
                <button type="button" className="btn link" onClick={() => use(h.rx)}>{translate(USE_TEXT)}</button>
              </li>
            ))}
          </ul>
        </div>
      )}
    </div>
  );
}
