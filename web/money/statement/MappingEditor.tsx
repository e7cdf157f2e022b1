// Which column of the statement file holds what: selects by column position, the money-column
// shape, the date order and the header row, with the sample rows under them.
import { useState } from 'react';
import { translate } from '../../i18n/translate';
import { columnLabels, DATE_FORMATS, headerRowFrom, withShape, type MoneyShape } from './mapping';
import type { StatementDateFormat, StatementMapping, StatementPreview } from './types';

type Column = 'date' | 'narration' | 'reference' | 'balance' | 'amount' | 'drCr' | 'debit' | 'credit';

const REQUIRED: ReadonlySet<Column> = new Set(['date', 'narration']);

function ColumnSelect({ id, label, field, mapping, labels, onChange }: {
  id: string; label: string; field: Column; mapping: StatementMapping; labels: readonly string[];
  onChange: (m: StatementMapping) => void;
}) {
  const required = REQUIRED.has(field);
  const value = mapping[field];
  const chosen = value === null || value === undefined || value < 0 ? '' : String(value);
  const pick = (text: string) => {
    const at = text === '' ? (required ? -1 : null) : Number(text);
    onChange({ ...mapping, [field]: at });
  };
  return (
    <div className="field">
      <label htmlFor={`${id}-${field}`}>{label}</label>
      <select id={`${id}-${field}`} value={chosen} onChange={(e) => pick(e.target.value)}>
        <option value="">{required ? translate('Pick a column…') : translate('Not in this file')}</option>
        {labels.map((l, i) => <option key={i} value={String(i)}>{l}</option>)}
      </select>
    </div>
  );
}

export function MappingEditor({ id, preview, mapping, shape, onChange }: {
  id: string;
  preview: StatementPreview;
  mapping: StatementMapping;
  shape: MoneyShape;
  onChange: (mapping: StatementMapping, shape: MoneyShape) => void;
}) {
  const labels = columnLabels(preview.headers ?? []);
  // The field keeps what is typed; the row sent is worked out from it.
  const [rowText, setRowText] = useState(() => String(mapping.headerRow + 1));
  const set = (m: StatementMapping) => onChange(m, shape);
  const select = (field: Column, label: string) => (
    <ColumnSelect id={id} field={field} label={label} mapping={mapping} labels={labels} onChange={set} />
  );
  return (
    <div className="statement-mapping">
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(190px, 1fr))', columnGap: 12 }}>
        {select('date', translate('Date'))}
        {select('narration', translate('Narration'))}
        {select('reference', translate('Ref / UTR / Cheque no.'))}
        {select('balance', translate('Balance'))}
        {/* Its choices are the longest texts here: two tracks keep them on one line. */}
        <div className="field" style={{ gridColumn: 'span 2' }}>
          <label htmlFor={`${id}-shape`}>{translate('Money columns')}</label>
          <select id={`${id}-shape`} value={shape}
            onChange={(e) => { const next = e.target.value as MoneyShape; onChange(withShape(mapping, next), next); }}>
            <option value="split">{translate('Withdrawal and Deposit in two columns')}</option>
            <option value="single">{translate('One Amount column with Dr / Cr')}</option>
          </select>
        </div>
        <div className="field">
          <label htmlFor={`${id}-dateFormat`}>{translate('Date written as')}</label>
          <select id={`${id}-dateFormat`} value={mapping.dateFormat || 'DMY'}
            onChange={(e) => set({ ...mapping, dateFormat: e.target.value as StatementDateFormat })}>
            {DATE_FORMATS.map(([f, label]) => <option key={f} value={f}>{translate(label)}</option>)}
          </select>
        </div>
        {shape === 'single' ? (
          <>
            {select('amount', translate('Amount'))}
            {select('drCr', translate('Dr / Cr column'))}
          </>
        ) : (
          <>
            {select('debit', translate('Withdrawal (money out)'))}
            {select('credit', translate('Deposit (money in)'))}
          </>
        )}
        <div className="field">
          <label htmlFor={`${id}-headerRow`}>{translate('Column names are on row')}</label>
          <input id={`${id}-headerRow`} type="number" min={1} step={1} inputMode="numeric" value={rowText}
            onChange={(e) => { setRowText(e.target.value); set({ ...mapping, headerRow: headerRowFrom(e.target.value) }); }} />
        </div>
      </div>
      <SampleTable preview={preview} />
    </div>
  );
}

/** The preview's headers and sample rows cell by cell, scrolling inside the panel. */
function SampleTable({ preview }: { preview: StatementPreview }) {
  const headers = preview.headers ?? [];
  const rows = preview.sampleRows ?? [];
  const labels = columnLabels(headers);
  return (
    <div className="statement-sample" tabIndex={0} role="region" aria-label={translate('Sample rows')}
      style={{ overflow: 'auto', maxHeight: 220, maxWidth: '100%', border: '1px solid var(--divider)', borderRadius: 10, margin: '4px 0 12px' }}>
      <table className="table" style={{ fontSize: 12, whiteSpace: 'nowrap', minWidth: '100%' }}>
        <thead>
          <tr>{labels.map((h, i) => <th key={i} style={{ textAlign: 'left', position: 'sticky', top: 0, background: 'var(--card-bg)' }}>{h}</th>)}</tr>
        </thead>
        <tbody>
          {rows.map((row, r) => (
            <tr key={r}>{Array.from({ length: Math.max(headers.length, row.length) }, (_, c) => <td key={c}>{row[c] ?? ''}</td>)}</tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
