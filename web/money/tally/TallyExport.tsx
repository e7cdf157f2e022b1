// The Tally tab of the financial statements desk: pick the masters and the periods of vouchers,
// fetch each file the cloud renders, and hand them over as one XML file or one stored ZIP.
import { useRef, useState } from 'react';
import { markText, translate, translateServer, translateWith } from '../../i18n/translate';
import { todayLocal } from '../../shell/format';
import { Card } from '../../shell/kit/Card';
import { ShareFile } from '../../trades/desk/ShareFile';
import { downloadTallyPart } from './api';
import {
  TALLY_PERIODS, storedZip, tallyFileName, tallyParts, type TallyPartKind, type TallyPeriod, type TallyRange,
} from './tallyFiles';
import './tally.css';

const PERIOD_LABELS: Readonly<Record<TallyPeriod, string>> = {
  month: markText('This month'),
  lastMonth: markText('Last month'),
  quarter: markText('This quarter'),
  lastQuarter: markText('Last quarter'),
  fy: markText('This financial year'),
  lastFy: markText('Last financial year'),
};

export type MadeFile = { blob: Blob; name: string; count: number };

const toggled = <T,>(list: readonly T[], item: T): T[] => (list.includes(item) ? list.filter((x) => x !== item) : [...list, item]);
const kb = (bytes: number) => Math.max(1, Math.round(bytes / 1024));

export function TallyExport() {
  const [kinds, setKinds] = useState<TallyPartKind[]>(['masters', 'vouchers']);
  const [periods, setPeriods] = useState<TallyPeriod[]>(['fy']);
  const [added, setAdded] = useState<TallyRange[]>([]);
  const [from, setFrom] = useState('');
  const [to, setTo] = useState('');
  const [made, setMade] = useState<MadeFile | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // A change while files are being fetched makes that run's result stale.
  const runId = useRef(0);

  const today = todayLocal();
  const parts = tallyParts(kinds, periods, today, added);
  const vouchers = kinds.includes('vouchers');
  const canAdd = from !== '' && to !== '' && from <= to && to <= today;

  const changed = () => { runId.current += 1; setMade(null); setBusy(false); };
  const toggleKind = (k: TallyPartKind) => { setKinds((l) => toggled(l, k)); changed(); };
  const togglePeriod = (p: TallyPeriod) => { setPeriods((l) => toggled(l, p)); changed(); };
  const addRange = () => {
    if (!canAdd) return;
    setAdded((l) => [...l, { from, to }]);
    setFrom(''); setTo('');
    changed();
  };
  const removeRange = (i: number) => { setAdded((l) => l.filter((_, j) => j !== i)); changed(); };

  const make = async () => {
    if (parts.length === 0 || busy) return;
    const id = ++runId.current;
    setBusy(true); setError(null); setMade(null);
    try {
      const files: { name: string; data: Uint8Array; blob: Blob }[] = [];
      for (const p of parts) {
        const blob = await downloadTallyPart(p.part, p.range);
        if (id !== runId.current) return;
        files.push({ name: p.name, blob, data: new Uint8Array(await blob.arrayBuffer()) });
      }
      if (id !== runId.current) return;
      const file: MadeFile = files.length === 1
        ? { blob: new Blob([files[0].data as BlobPart], { type: 'application/xml' }), name: files[0].name, count: 1 }
        : { blob: new Blob([storedZip(files, new Date()) as BlobPart], { type: 'application/zip' }), name: tallyFileName(parts, today), count: files.length };
      setMade(file);
    } catch (e) {
      if (id !== runId.current) return;
      setError(e instanceof Error && e.message ? translateServer(e.message) : translate('Download failed'));
    } finally {
      if (id === runId.current) setBusy(false);
    }
  };

  const buttonText = busy ? translate('Making the file…')
    : parts.length > 1 ? translateWith('Make {0} files in one', parts.length) : translate('Make the file');
  const aside = parts.length === 0 ? translate('Pick masters, or vouchers with at least one period.')
    : parts.length === 1 ? parts[0].name : translateWith('{0} files, sent together as one ZIP', parts.length);

  return (
    <Card title={translate('Send to Tally')}>
      <div className="tally-export">
        <p className="muted tally-how">{translate('In TallyPrime: Gateway → Import → Masters first, then Import → Transactions for the vouchers.')}</p>
        <div className="tally-label">{translate('What to send')}</div>
        <div className="row tally-toggles">
          <button type="button" className="btn tally-toggle" aria-pressed={kinds.includes('masters')} onClick={() => toggleKind('masters')}>
            {translate('Masters (import first)')}
          </button>
          <button type="button" className="btn tally-toggle" aria-pressed={vouchers} onClick={() => toggleKind('vouchers')}>
            {translate('Vouchers')}
          </button>
        </div>
        {vouchers && (
          <>
            <div className="tally-label">{translate('Which periods (pick as many as you want)')}</div>
            <div className="row tally-toggles">
              {TALLY_PERIODS.map((p) => (
                <button key={p} type="button" className="btn tally-toggle" aria-pressed={periods.includes(p)} onClick={() => togglePeriod(p)}>
                  {translate(PERIOD_LABELS[p])}
                </button>
              ))}
            </div>
            <div className="row tally-range">
              <label>{translate('From')}{' '}
                <input type="date" value={from} max={to && to < today ? to : today} onChange={(e) => setFrom(e.target.value)} />
              </label>
              <label>{translate('To')}{' '}
                <input type="date" value={to} min={from || undefined} max={today} onChange={(e) => setTo(e.target.value)} />
              </label>
              <button type="button" className="btn" disabled={!canAdd} onClick={addRange}>{translate('Add these dates')}</button>
            </div>
            {added.length > 0 && (
              <div className="row tally-pills">
                {added.map((r, i) => (
                  <span key={`${r.from}|${r.to}|${i}`} className="pill neutral tally-pill">
                    {r.from}{' → '}{r.to}
                    <button type="button" className="btn link tally-pill-x" aria-label={translate('Remove')} onClick={() => removeRange(i)}>×</button>
                  </span>
                ))}
              </div>
            )}
          </>
        )}
        <div className="row tally-make">
          <button type="button" className="btn primary" disabled={parts.length === 0 || busy} onClick={() => void make()}>{buttonText}</button>
          <span className="muted tally-aside">{aside}</span>
        </div>
        {error && <div className="error" role="alert">{error}</div>}
        {made && (
          <div className="tally-made">
            <div><b>{made.name}</b></div>
            <div className="muted tally-size">{translateWith('{0} file(s), {1} KB', made.count, kb(made.blob.size))}</div>
            <ShareFile getFile={async () => ({ blob: made.blob, name: made.name })} subject={made.name}
              message={translateWith('Tally import files from my books: {0}. (Attached.)', made.name)} />
          </div>
        )}
      </div>
    </Card>
  );
}
