// Importing a statement file: choose it, let the cloud read it, settle which column holds what,
// then send the same file again with that mapping.
import { useRef, useState } from 'react';
import { plural, translate, translateWith, translateServer } from '../../i18n/translate';
import { dateText } from '../../shell/format';
import { ChooseFile } from '../../shell/kit/ChooseFile';
import { useAction } from '../../shell/kit/useAction';
import { importBankStatement, previewBankStatement, STATEMENT_FILE_MAX_BYTES } from './api';
import { mappingGap, sourceNotice, startingMapping, type MoneyShape } from './mapping';
import { MappingEditor } from './MappingEditor';
import type { StatementImportResult, StatementMapping, StatementPreview } from './types';

/** "first – last" when both days are known, else null. */
export function periodText(from: string | null | undefined, to: string | null | undefined): string | null {
  return from && to ? `${dateText(from)} – ${dateText(to)}` : null;
}

export function ImportResultNotice({ result, onGoToMatching }: { result: StatementImportResult; onGoToMatching: () => void }) {
  const period = periodText(result.fromDate, result.toDate);
  const errors = result.errors ?? [];
  return (
    <div className="notice statement-import-result" role="status" style={{ display: 'grid', gridTemplateColumns: 'minmax(0, 1fr)', gap: 6 }}>
      <div>
        <b>{plural('{0} line added', '{0} lines added', result.imported)}</b>
        {' · '}{translateWith('{0} already there', result.duplicates)}
        {' · '}{translateWith('{0} skipped', result.skipped)}
        {period && <>{' · '}{period}</>}
      </div>
      {result.autoMatchSuggestions > 0 && (
        <div>{plural('{0} line already has a suggested match.', '{0} lines already have a suggested match.', result.autoMatchSuggestions)}</div>
      )}
      {errors.length > 0 && (
        <ul style={{ margin: 0, paddingLeft: 18, fontSize: 12.5 }}>
          {errors.map((e, i) => <li key={i}>{translateWith('Row {0}: {1}', e.row, translateServer(String(e.message ?? '')))}</li>)}
        </ul>
      )}
      <div><button type="button" className="btn primary" onClick={onGoToMatching}>{translate('Go to matching')}</button></div>
    </div>
  );
}

export function StatementImportForm({ accountId, onChanged, onGoToMatching }: {
  accountId: string;
  onChanged: () => void;
  onGoToMatching: () => void;
}) {
  const [file, setFile] = useState<File | null>(null);
  const [preview, setPreview] = useState<StatementPreview | null>(null);
  const [mapping, setMapping] = useState<StatementMapping | null>(null);
  const [shape, setShape] = useState<MoneyShape>('split');
  const [result, setResult] = useState<StatementImportResult | null>(null);
  const [tooBig, setTooBig] = useState(false);
  const reading = useAction();
  const importing = useAction();
  // A reply for a file picked before the current one is dropped.
  const pickNo = useRef(0);

  const pick = (chosen: File | null) => {
    const mine = ++pickNo.current;
    setFile(chosen);
    setPreview(null);
    setMapping(null);
    setResult(null);
    setTooBig(false);
    reading.setError(null);
    importing.setError(null);
    if (!chosen) return;
    if (chosen.size > STATEMENT_FILE_MAX_BYTES) {
      setTooBig(true);
      return;
    }
    void reading.run(async () => {
      const read = await previewBankStatement(accountId, chosen);
      if (mine !== pickNo.current) return;
      const start = startingMapping(read);
      setPreview(read);
      setMapping(start.mapping);
      setShape(start.shape);
    });
  };

  const gap = mapping ? mappingGap(mapping, shape) : null;
  const send = () => {
    if (!file || !mapping || gap) return;
    const mine = pickNo.current;
    void importing.run(async () => {
      const done = await importBankStatement(accountId, file, mapping);
      if (mine !== pickNo.current) return;
      setResult(done);
      onChanged();
    });
  };

  const error = tooBig ? translate('That file is bigger than 5 MB. Download a shorter period from the bank.') : reading.error ?? importing.error;
  return (
    <div className="statement-import" style={{ display: 'grid', gridTemplateColumns: 'minmax(0, 1fr)', gap: 10, minWidth: 0 }}>
      <ChooseFile id={`statement-file-${accountId}`} accept=".csv,.xlsx" file={file} onPick={pick}
        label={translate('Bank statement file (CSV or Excel)')} hint={translate('Download it from your net banking. Up to 5 MB.')}
        disabled={reading.busy || importing.busy} />
      {reading.busy && <div className="muted" role="status">{translate('Reading the file…')}</div>}
      {result ? <ImportResultNotice result={result} onGoToMatching={onGoToMatching} /> : preview && mapping && (
        <>
          <div className="notice">{sourceNotice(preview)}</div>
          <MappingEditor key={pickNo.current} id={`statement-map-${accountId}`} preview={preview} mapping={mapping} shape={shape}
            onChange={(m, s) => { setMapping(m); setShape(s); }} />
          {gap && <div className="error" role="alert">{gap}</div>}
          <div>
            <button type="button" className="btn primary" disabled={gap !== null || importing.busy} onClick={send}>
              {importing.busy ? translate('Importing…') : translate('Import these lines')}
            </button>
          </div>
        </>
      )}
      {error && <div className="error" role="alert">{error}</div>}
    </div>
  );
}
