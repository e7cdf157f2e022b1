// The invoice number format editor: a simple builder (code, year, separator, digits) or a format
// of one's own, and the next number, checked against the GST rule before the cloud is asked.
import { useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { saveNumberingSeries } from '../../cloud/endpoints/receipts';
import { fiscalYearLabel } from '../../shell/format';
import { cleanCode, composeFormat, DEFAULT_PARTS, DIGIT_CHOICES, editorView, parseFormat, workingYear, YEAR_TOKENS, type NumberFormatParts,
  type NumberingSeries, type YearToken } from './format';

export interface NumberingEditorProps {
  series: NumberingSeries;
  maxLength: number;
  highWaterMark: number;
  onSaved: () => void;
  onCancel: () => void;
  /** For tests: the moment whose financial year is shown. */
  now?: number;
}

const yearLabel = (t: YearToken, fy: string): string =>
  t === '{FY}' ? fy : t === '{FYSHORT}' ? fy.slice(2) : t === '{YYYY}' ? fy.slice(0, 4) : translate('No year');

export function NumberingEditor({ series, maxLength, highWaterMark, onSaved, onCancel, now }: NumberingEditorProps) {
  const w = workingYear(series);
  const opened = parseFormat(w.numberFormat, series.series);
  const [parts, setParts] = useState<NumberFormatParts>(opened ?? DEFAULT_PARTS);
  const [own, setOwn] = useState<string | null>(opened ? null : w.numberFormat);
  const [nextText, setNextText] = useState(String(w.nextNumber));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const v = editorView({ series, maxLength, highWaterMark, parts: own === null ? parts : null, ownFormat: own ?? '', nextText, now });
  const fy = fiscalYearLabel(now);
  const part = <K extends keyof NumberFormatParts>(k: K, val: NumberFormatParts[K]) => setParts((p) => ({ ...p, [k]: val }));
  const def = series.defaultFormat ?? null;
  const useDefault = () => {
    if (!def) return;
    const p = parseFormat(def, series.series);
    if (p) { setParts(p); setOwn(null); } else setOwn(def);
  };
  const save = async () => {
    setSaving(true); setError(null);
    try { await saveNumberingSeries(v.update as unknown as Record<string, unknown>); setSaving(false); onSaved(); } catch (e) {
      setSaving(false);
      setError(e instanceof Error && e.message ? e.message : translate('Could not change that series'));
    }
  };
  const nextLabel = v.locked ? translate('First number from 1 April') : translate('Next bill number');
  const digitOptions = DIGIT_CHOICES.includes(parts.digits) ? DIGIT_CHOICES : [...DIGIT_CHOICES, parts.digits];
  const nextBox = (
    <div className="field">
      <label htmlFor="nf-next">{nextLabel}</label>
      <input id="nf-next" inputMode="numeric" value={nextText} maxLength={7} className={v.used ? 'bad' : undefined}
        onChange={(e) => setNextText(e.target.value.replace(/\D/g, '').slice(0, 7))} />
    </div>
  );

  return (
    <div className="numbering-editor">
      <h3>{translate('How your invoice numbers look')}</h3>
      <div className="muted" role="status">
        {highWaterMark > 0 ? translateWith('FY {0} · highest invoice number issued so far: {1}', series.fiscalYear, highWaterMark)
          : translateWith('FY {0} · no invoice issued yet', series.fiscalYear)}
        {v.standard && <span className="pill success" style={{ marginLeft: 6 }}>{translate('Standard format')}</span>}
      </div>
      {own === null ? (
        <div className="row" style={{ flexWrap: 'wrap', alignItems: 'flex-end' }}>
          <div className="field">
            <label htmlFor="nf-code">{translate('Your code (optional)')}</label>
            <input id="nf-code" value={parts.code} placeholder={series.series} size={9} onChange={(e) => part('code', cleanCode(e.target.value))} />
          </div>
          <div className="field">
            <label htmlFor="nf-year">{translate('Year')}</label>
            <select id="nf-year" value={parts.year} onChange={(e) => part('year', e.target.value as YearToken)}>
              {YEAR_TOKENS.map((t) => <option key={t || 'none'} value={t}>{yearLabel(t, fy)}</option>)}
            </select>
          </div>
          <div className="field">
            <label htmlFor="nf-sep">{translate('Between parts')}</label>
            <select id="nf-sep" value={parts.sep} onChange={(e) => part('sep', e.target.value as '/' | '-')}>
              <option value="/">/</option><option value="-">-</option>
            </select>
          </div>
          <div className="field">
            <label htmlFor="nf-digits">{translate('Digits')}</label>
            <select id="nf-digits" value={parts.digits} onChange={(e) => part('digits', Number(e.target.value))}>
              {digitOptions.map((d) => <option key={d} value={d}>{'1'.padStart(d, '0')}</option>)}
            </select>
          </div>
          {nextBox}
        </div>
      ) : (
        <div className="row" style={{ flexWrap: 'wrap', alignItems: 'flex-end' }}>
          <div className="field" style={{ flex: '1 1 200px' }}>
            <label htmlFor="nf-own">{translate('Your own format')}</label>
            <input id="nf-own" value={own} placeholder="NS/{FY}/{N:2}" onChange={(e) => setOwn(e.target.value)} />
            <small className="muted">{translate('Use {FY} (2026-27), {FYSHORT} (26-27), {YYYY} (2026) and {N:2} for a number with two digits. Never type the year itself — it would not change in April.')}</small>
          </div>
          {nextBox}
        </div>
      )}
      <div className={v.bad ? 'g-danger' : undefined}>
        <b>{translate('Looks like')}</b> <code data-testid="nf-preview">{v.preview || '—'}</code>
        <div role={v.bad ? 'alert' : undefined}>{v.message}</div>
      </div>
      {v.locked && (
        <p className="muted">{translateWith('Numbers of {0} run on as {1} — one after another, with no gaps and one look. What you set here starts on 1 April.',
          series.fiscalYear, series.next ?? '')}</p>
      )}
      <p className="muted">{translateWith('GST rule (CGST Rule 46(b)): at most {0} characters; letters, numbers, - and / only; every number used once in a financial year. Numbering starts again each April. Bills already issued keep their number.', maxLength)}</p>
      {error && <div className="error" role="alert">{error}</div>}
      <div className="row" style={{ flexWrap: 'wrap' }}>
        {own === null
          ? <button type="button" className="btn link" onClick={() => setOwn(composeFormat(parts))}>{translate('Write your own format')}</button>
          : <button type="button" className="btn link" onClick={() => { setParts(parseFormat(own, series.series) ?? DEFAULT_PARTS); setOwn(null); }}>{translate('Use the simple builder')}</button>}
        {def && !v.standard && <button type="button" className="btn link" onClick={useDefault}>{translate('Use the default format')}</button>}
        <span style={{ flex: 1 }} />
        <button type="button" className="btn" onClick={onCancel}>{translate('Cancel')}</button>
        <button type="button" className="btn primary" disabled={saving || !v.canSave} onClick={() => void save()}>
          {saving ? translate('Saving…') : v.locked ? translate('Save from 1 April') : translate('Save')}
        </button>
      </div>
    </div>
  );
}
