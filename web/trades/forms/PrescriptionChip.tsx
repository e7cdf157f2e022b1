// The eye prescription of a bill behind one chip: a grid of the two eyes by SPH, CYL, AXIS and
// ADD, the line saying which value is not in its form, then the other prescription fields.
import { getLang, markText, translate, translateWith } from '../../i18n/translate';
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

export interface PrescriptionChipProps {
  fields: readonly TradeFieldDef[];
  value: TradeFieldValues | null | undefined;
  onChange: (next: TradeFieldValues | null) => void;
  idPrefix?: string;
}

export function PrescriptionChip({ fields, value, onChange, idPrefix = 'tb-rx' }: PrescriptionChipProps) {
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
    </ChipCard>
  );
}
