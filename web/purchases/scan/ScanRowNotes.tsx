// Under a scanned row: what item it matched and how sure the reader was, the bill's unit and row
// total, a discount to check, the boxes to check, the reader's own notes, and the pack size.
import { packConversion, type MatchConfidence } from '../../assistant/scan/draft';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import type { PurchaseLineForm } from '../model/lineForm';
import type { PurchaseCatalogItem } from '../model/work';
import { checkFieldLabel } from './scanLines';

const CONFIDENCE: Readonly<Record<string, string>> = { high: markText('Sure match'), medium: markText('Probable match') };
export const matchConfidenceText = (c: MatchConfidence | string | null | undefined): string =>
  translate(CONFIDENCE[c ?? ''] ?? markText('Unsure match — please check'));

const ask = (l: PurchaseLineForm, k: string) => Boolean(l.check?.includes(k));

export function ScanRowNotes({ line, item, tradeFieldsTaken }: { line: PurchaseLineForm; item: PurchaseCatalogItem | null; tradeFieldsTaken: boolean }) {
  const row = line.scanned;
  if (!row) return null;
  const parts: Array<{ text: string; warn?: boolean }> = [];
  if (line.productId && item) {
    parts.push({ text: `${translateWith('Matched to “{0}”', item.name)} · ${matchConfidenceText(row.confidence)}`, warn: ask(line, 'item') });
  } else if (!line.productId) {
    parts.push({ text: translate('None of your items matched this row — search for one, or add it as a new item.') });
  }
  if (row.unit) parts.push({ text: translateWith('Unit on the bill: {0}', row.unit) });
  if (row.lineTotalPaise !== null) parts.push({ text: translateWith('The bill\'s row total: {0}', formatMoney(row.lineTotalPaise)) });
  if (ask(line, 'discount') && row.discountPaise) {
    const off = formatMoney(row.discountPaise);
    parts.push({ text: tradeFieldsTaken ? translateWith('The bill gives {0} off this row. It is in the Disc ₹ box — please check it.', off)
      : translateWith('The bill gives {0} off this row. Your server cannot take a discount yet — type the rate after the discount.', off), warn: true });
  }
  const boxes = (line.check ?? []).filter((k) => k !== 'item' || !line.productId);
  if (boxes.length) parts.push({ text: `${translate('Please check:')} ${boxes.map((k) => translate(checkFieldLabel(k))).join(', ')}`, warn: true });
  for (const n of row.notes) parts.push({ text: n });
  return (
    <div className="pb-scan-notes muted" data-testid="scan-notes">
      {parts.map((p, i) => <span key={i} className={p.warn ? 'g-warn' : undefined}>{i > 0 ? ' · ' : ''}{p.text}</span>)}
    </div>
  );
}

/** The pack size of a scanned row, and whether the item keeps the same conversion. */
export function PackSizeRow({ line, item, change, onKeepUnit }: {
  line: PurchaseLineForm; item: PurchaseCatalogItem | null; change: (patch: Partial<PurchaseLineForm>) => void;
  onKeepUnit: (unit: { unit: string; factor: number; baseUnit: string }) => void;
}) {
  const row = line.scanned;
  if (!row || !row.unit || !(row.packQty || line.pack || row.review.includes('packQty'))) return null;
  const packUnit = (row.packUnit || 'PCS').toUpperCase();
  const conv = packConversion({ unit: row.unit, packQty: line.pack ?? '', packUnit });
  const id = `pb-pack-${line.key}`;
  let sayItem: React.ReactNode = null;
  if (conv && item) {
    const rate = (item.unitRates ?? []).find((r) => String(r.unit ?? '').trim().toUpperCase() === conv.unit);
    const theirs = rate ? Number(rate.factor) : null;
    if (theirs === null) {
      sayItem = <button type="button" className="btn link" onClick={() => onKeepUnit(conv)}>
        {translateWith('Keep “1 {0} = {1} {2}” on this item', conv.unit, conv.factor, conv.baseUnit)}</button>;
    } else if (theirs === conv.factor) {
      sayItem = <span className="muted">{translateWith('This item already has 1 {0} = {1} {2}.', conv.unit, conv.factor, conv.baseUnit)}</span>;
    } else {
      sayItem = <span className="g-warn">{translateWith('Your item says 1 {0} = {1} {2}, not {3}. Check which is right.', conv.unit, theirs, conv.baseUnit, conv.factor)}</span>;
    }
  } else if (conv) {
    sayItem = <span className="muted">{translateWith('As a new item it will count in {0} and also sell by the {1}. You set the {1} selling rate.', conv.baseUnit, conv.unit)}</span>;
  }
  return (
    <div className="row pb-pack" style={{ gap: 6, alignItems: 'center', flexWrap: 'wrap' }} data-testid="pack-row">
      <label htmlFor={id}>{translateWith('1 {0} =', row.unit)}</label>
      <input id={id} aria-label={translate('Pieces in one pack')} inputMode="decimal" value={line.pack ?? ''} style={{ width: 70 }}
        className={ask(line, 'packQty') ? 'pb-ask' : undefined} onChange={(e) => change({ pack: e.target.value.replace(/[^\d.]/g, '') })} />
      <span>{packUnit}</span>
      {sayItem}
    </div>
  );
}
