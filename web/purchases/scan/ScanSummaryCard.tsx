// The card over a scanned bill's lines: how many rows were read, the printed total against what
// the form adds up to, and what still asks for a look.
import { scanCheckText } from '../../assistant/scan/checkText';
import { plural, translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import type { ScanSummary } from './scanLines';

export function ScanSummaryCard({ s }: { s: ScanSummary }) {
  const list: string[] = [];
  if (s.differs && s.formPaise !== null && s.printedPaise !== null) {
    list.push(translateWith('Rows add up to {0} but the bill says {1} — please check', formatMoney(s.formPaise), formatMoney(s.printedPaise)));
  }
  if (s.linesToCheck > 0) list.push(plural('1 row has a box marked “Please check”.', '{0} rows have a box marked “Please check”.', s.linesToCheck));
  for (const c of s.checks) list.push(scanCheckText(c));
  return (
    <section className={`card pb-scan-summary${list.length ? ' pb-scan-warn' : ''}`} data-testid="scan-summary">
      <div>
        <b>{plural('1 row read from the bill', '{0} rows read from the bill', s.rows)}</b>
        {s.pages !== null && s.pages > 1 && <> · {translateWith('{0} pages', s.pages)}</>}
      </div>
      <div className="row" style={{ gap: 16, flexWrap: 'wrap' }}>
        {s.printedPaise !== null && <span>{translate('Printed total')}: <b className="num">{formatMoney(s.printedPaise)}</b></span>}
        {s.formPaise !== null && <span>{translate('This form adds up to')}: <b className="num">{formatMoney(s.formPaise)}</b></span>}
        {s.same && <span className="g-ok">{translate('Same as the paper')}</span>}
      </div>
      {list.length > 0 && <ul className="pb-scan-list" role="status">{list.map((t) => <li key={t}>{t}</li>)}</ul>}
    </section>
  );
}
