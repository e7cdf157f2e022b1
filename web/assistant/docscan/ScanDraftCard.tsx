// The line-by-line draft on the scan screen: its short questions, then the figures read and the
// way into the purchase bill or expense form. Nothing here saves anything.
import { useState } from 'react';
import { markText, plural, translate, translateWith } from '../../i18n/translate';
import {
  applyAnswers, nextQuestion, packConversion, packWord, parsePackQty, rowNeedsCheck, rupeeText, scanChecks, scanDestination, scanHeader,
  scanQuestions, scanRows, type ScanAnswers, type ScanCheck, type ScanDraft, type ScanRecord,
} from '../scan/draft';
import { expenseRoute, purchaseBillRoute } from '../scan/handover';
import { scanCheckText } from '../scan/checkText';

export { scanCheckText };

type Go = (route: { name: string; [k: string]: unknown }) => void;

const PACK_WORDS = { box: markText('box'), carton: markText('carton'), case: markText('case'), strip: markText('strip'), dozen: markText('dozen'), pack: markText('pack') } as const;
const packWordText = (w: keyof typeof PACK_WORDS) => translate(PACK_WORDS[w]);
const KIND_TEXT: Readonly<Record<string, string>> = {
  SUPPLIER_CREDIT_NOTE: markText('a supplier credit note'), SUPPLIER_DEBIT_NOTE: markText('a supplier debit note'),
  DELIVERY_CHALLAN: markText('a delivery challan'), EWAY_BILL: markText('an e-way bill'), SUPPLIER_QUOTATION: markText('a supplier quotation'),
};

export function ScanDraftCard({ scan, draft, go, onClose, onErase }: { scan: ScanRecord; draft: ScanDraft; go: Go; onClose: () => void; onErase: () => void }) {
  const [answers, setAnswers] = useState<ScanAnswers>({ pack: {} });
  const [skipped, setSkipped] = useState(false);
  const [purchaseAnyway, setPurchaseAnyway] = useState(false);
  const [dismissed, setDismissed] = useState(false);
  const [pieces, setPieces] = useState('');
  const [piecesError, setPiecesError] = useState(false);
  const q = skipped ? null : nextQuestion(draft, answers);
  const answered = applyAnswers(draft, answers);
  let dest = scanDestination(draft, answers.what);
  if (purchaseAnyway) dest = 'purchaseBill';

  if (q) {
    const asked = scanQuestions(draft).filter((x) => x.code === 'WHAT_IS_THIS' || x.code === 'PACK_SIZE');
    const total = asked.length + (answers.what === 'expense' ? 1 : 0);
    const number = (answers.what ? 1 : 0) + Object.keys(answers.pack).length + 1;
    const line = q.lineIndex !== undefined ? draft.lines?.[q.lineIndex] : undefined;
    const answerPack = (v: string | null) => {
      setAnswers((a) => ({ ...a, pack: { ...a.pack, [q.lineIndex!]: v } }));
      setPieces(''); setPiecesError(false);
    };
    return (
      <section className="card doc-scan-question" aria-label={translate('A quick question')}>
        <h3>{translate('A quick question')}</h3>
        <div className="muted">{translateWith('Question {0} of {1}', number, total)}</div>
        {q.code === 'WHAT_IS_THIS' ? (
          <>
            <p><b>{translate('What is this bill for?')}</b></p>
            <p className="muted">{translate('It does not look like an ordinary supplier bill, so we ask before filling anything in.')}</p>
            <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
              <button type="button" className="btn" onClick={() => setAnswers((a) => ({ ...a, what: 'goods' }))}>{translate('Goods for the shop')}</button>
              <button type="button" className="btn" onClick={() => setAnswers((a) => ({ ...a, what: 'expense' }))}>{translate('Company expense')}</button>
              <button type="button" className="btn" onClick={() => setAnswers((a) => ({ ...a, what: 'skip' }))}>{translate('Something else — don’t add it')}</button>
            </div>
          </>
        ) : (
          <>
            <p><b>{translateWith('How many pieces are in one {0} of {1}?', packWordText(packWord(line?.unit)), line?.description?.trim() || translate('this item'))}</b></p>
            {line?.packQty != null && String(line.packQty).trim() !== '' && <p className="muted">{translate('Read from the bill. Change it if it is wrong.')}</p>}
            <label>{translate('Pieces in one pack')}{' '}
              <input value={pieces || (line?.packQty != null ? String(line.packQty) : '')} inputMode="decimal"
                onChange={(e) => { setPieces(e.target.value); setPiecesError(false); }}
                onKeyDown={(e) => { if (e.key === 'Enter') { const v = pieces || String(line?.packQty ?? ''); if (parsePackQty(v) === null) setPiecesError(true); else answerPack(v.trim()); } }} />
              {' '}{translate('pieces')}</label>
            {piecesError && <div className="error" role="alert">{translate('Type a number like 12 or 24.')}</div>}
            <div className="row" style={{ gap: 8 }}>
              <button type="button" className="btn primary" onClick={() => { const v = pieces || String(line?.packQty ?? ''); if (parsePackQty(v) === null) setPiecesError(true); else answerPack(v.trim()); }}>{translate('Next')}</button>
              <button type="button" className="btn" onClick={() => answerPack(null)}>{translate('Not sure — skip')}</button>
            </div>
          </>
        )}
        <button type="button" className="btn link" onClick={() => setSkipped(true)}>{translate('Skip the questions')}</button>
      </section>
    );
  }

  if (dest === 'close') {
    return (
      <section className="card">
        <h3>{translate('Okay — nothing was added.')}</h3>
        <p className="muted">{translate('Nothing from this paper was saved.')}</p>
        <div className="row" style={{ gap: 8 }}>
          <button type="button" className="btn" onClick={onClose}>{translate('Scan another')}</button>
          <button type="button" className="btn" onClick={() => { onErase(); onClose(); }}>{translate('Erase this scan')}</button>
        </div>
      </section>
    );
  }

  const head = scanHeader(answered);
  const rows = scanRows(answered);
  const checks = scanChecks(answered);
  const unsure = rows.filter(rowNeedsCheck).length;
  const field = (label: string, value: string) => (
    <div className="doc-scan-field"><span className="muted">{translate(label)}</span> <b>{value || translate('not read')}</b></div>
  );
  return (
    <section className="card doc-scan-draft" data-testid="scan-draft">
      <h3>{dest === 'expense' ? translate('Draft expense') : translate('Draft purchase bill')} <span className="pill draft">{translate('NOT SAVED')}</span></h3>
      <p className="muted">{translate('Read from')} <b>{scan.sourceName}</b> {translateWith('by {0}. Nothing has been saved — check every figure against the paper before entering it.', scan.provider ?? '')}</p>
      {(checks.length > 0 || unsure > 0) && (
        <div className="doc-scan-checks" role="note">
          <b>{translate('Please check before you save:')}</b>
          <ul>
            {unsure > 0 && <li>{plural('1 row has something the reader was not sure of.', '{0} rows have something the reader was not sure of.', unsure)}</li>}
            {checks.map((c) => <li key={`${c.code}/${c.message}`}>{scanCheckText(c)}</li>)}
          </ul>
        </div>
      )}
      {field(markText('Vendor'), head.supplierName)}
      {field(markText('Vendor GSTIN'), head.supplierGstin)}
      {field(markText('Bill number'), head.billNumber)}
      {field(markText('Bill date'), head.billDate)}
      {field(markText('Due date'), head.dueDate)}
      {field(markText('Total printed on the bill'), rupeeText(answered.totals?.totalPaise))}
      <div style={{ marginTop: 8 }}><b>{plural('1 row read', '{0} rows read', rows.length)}</b></div>
      <ol className="doc-scan-rows">
        {rows.map((r, i) => {
          const pack = packConversion(r);
          return (
            <li key={i} data-testid="scan-row">
              {r.description || translate('not read')} · {r.quantity || '—'} {r.unit}
              {pack ? ` · 1 ${pack.unit} = ${pack.factor} ${pack.baseUnit}` : ''} · {r.unitCost ? `₹${r.unitCost}` : '—'} · {r.gstRate ? `${r.gstRate}%` : '—'}
              {rowNeedsCheck(r) && <> <span className="pill warn">{translate('Please check')}</span></>}
            </li>
          );
        })}
      </ol>
      {dest === 'ask' && !dismissed && (
        <div className="doc-scan-ask">
          <p>{translateWith('This looks like {0}. Make a purchase bill from it?', translate(KIND_TEXT[draft.documentKind ?? ''] ?? markText('a paper that is not a bill')))}</p>
          <div className="row" style={{ gap: 8 }}>
            <button type="button" className="btn primary" onClick={() => setPurchaseAnyway(true)}>{translate('Yes, make a purchase bill')}</button>
            <button type="button" className="btn" onClick={() => setDismissed(true)}>{translate('Not now')}</button>
          </div>
        </div>
      )}
      <div className="row" style={{ gap: 8, marginTop: 12, flexWrap: 'wrap' }}>
        {dest === 'purchaseBill' && <button type="button" className="btn primary" onClick={() => go(purchaseBillRoute(answered))}>{translate('Check it and save')}</button>}
        {dest === 'expense' && (
          <>
            <button type="button" className="btn primary" onClick={() => go(expenseRoute(answered))}>{translate('Open the expense form')}</button>
            <button type="button" className="btn" onClick={() => setPurchaseAnyway(true)}>{translate('Make a purchase bill instead')}</button>
          </>
        )}
        <button type="button" className="btn" onClick={onErase}>{translate('Erase this scan')}</button>
      </div>
      <p className="muted" style={{ fontSize: 12 }}>{translate('Opens the form with these figures filled in. You check them and press Save — the reader never writes a bill itself.')}</p>
    </section>
  );
}
