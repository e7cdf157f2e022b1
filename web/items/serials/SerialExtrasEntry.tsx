// The facts kept with each serial of a line: a phone's second IMEI, or a vehicle's engine number,
// colour and key number, every value upper-cased as typed.
import { markText, translate } from '../../i18n/translate';
import { findImei, imeiMissText } from '../codes';
import { ScanButton } from '../ScanButton';

export type SerialExtras = Record<string, { imei2?: string; engineNo?: string; colour?: string; keyNo?: string }>;

const up = (s: string) => s.toUpperCase();

export function SerialExtrasEntry({ serials, value, onChange, phone }: {
  serials: readonly string[]; value: SerialExtras; onChange: (v: SerialExtras) => void; phone: boolean;
}) {
  if (serials.length === 0) return null;
  const put = (serial: string, field: 'imei2' | 'engineNo' | 'colour' | 'keyNo', text: string) =>
    onChange({ ...value, [serial]: { ...value[serial], [field]: up(text) } });
  return (
    <div style={{ display: 'grid', gap: 4 }}>
      <div className="muted small">{translate(phone ? markText('SECOND IMEI OF EACH PHONE (IF IT HAS TWO)') : markText('ENGINE NO., COLOUR AND KEY NO. OF EACH VEHICLE'))}</div>
      {serials.map((s) => (
        <div key={s} className="row" style={{ gap: 6, alignItems: 'center', flexWrap: 'wrap' }}>
          <span style={{ width: 150 }}>{s}</span>
          {phone ? (
            <>
              <input aria-label={translate('IMEI 2')} placeholder={translate('IMEI 2')} maxLength={25} value={value[s]?.imei2 ?? ''} onChange={(e) => put(s, 'imei2', e.target.value)} />
              <ScanButton label={translate('📷 Scan IMEI')} onCode={(code) => {
                const hit = findImei(code, [s, ...serials]);
                if (!('imei' in hit)) return null;
                put(s, 'imei2', hit.imei);
                return hit.imei;
              }} miss={(code) => { const hit = findImei(code, [s, ...serials]); return 'miss' in hit ? imeiMissText(hit.miss) : ''; }} />
            </>
          ) : (
            <>
              <input aria-label={translate('Engine no.')} placeholder={translate('Engine no.')} value={value[s]?.engineNo ?? ''} onChange={(e) => put(s, 'engineNo', e.target.value)} />
              <input aria-label={translate('Colour')} placeholder={translate('Colour')} value={value[s]?.colour ?? ''} onChange={(e) => put(s, 'colour', e.target.value)} />
              <input aria-label={translate('Key no.')} placeholder={translate('Key no.')} value={value[s]?.keyNo ?? ''} onChange={(e) => put(s, 'keyNo', e.target.value)} />
            </>
          )}
        </div>
      ))}
    </div>
  );
}
