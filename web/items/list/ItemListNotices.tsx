// The item list's notices that ask for an answer: whether the shop scans barcodes, and the GST
// answer of items whose HSN has more than one rate.
import { useMemo, useState } from 'react';
import type { GstQuestion } from '../../cloud/cache/shopLookups';
import { markText, translate, translateWith } from '../../i18n/translate';
import { useAsk } from '../../stock/Ask';
import { openRateQuestion } from '../editor/formPlan';
import { LISTED_VARIANTS, optionRateText, type GstRateOption } from '../editor/gstRates';
import { RateQuestionCard } from '../editor/RateQuestionCard';
import { gstRateFields } from '../payload';
import { saveEdit } from '../editor/saveItem';
import type { BarcodeQuestion } from './barcodeAnswer';
import { groupByHsn, isMedicineHsn } from './itemListRules';

export function BarcodeNotice({ q }: { q: BarcodeQuestion }) {
  if (!q.due) return null;
  return (
    <div className="notice" role="group" aria-label={translate('Do you scan barcodes on your items?')} style={{ marginBottom: 12 }}>
      <div style={{ fontWeight: 600 }}>{translate('Do you scan barcodes on your items?')}</div>
      <div className="muted">{translate('Your answer was not saved when you set up the shop. Say it once and the barcode box on an item follows it.')}</div>
      <div className="row" style={{ gap: 6, marginTop: 8 }}>
        <button type="button" className="btn" disabled={q.busy} onClick={() => void q.answer(true)}>{translate('Yes')}</button>
        <button type="button" className="btn" disabled={q.busy} onClick={() => void q.answer(false)}>{translate('No')}</button>
      </div>
      {q.error && <div className="error" role="alert" style={{ marginTop: 6 }}>{q.error}</div>}
    </div>
  );
}

export type AnswerItem = { id: string; name?: string; hsnCode?: string | null; gstVariant?: string | null; isActive?: boolean; deletedAt?: unknown };
type Open = { item: AnswerItem; rule: GstQuestion };

const answersOf = (rule: GstQuestion): GstRateOption[] =>
  rule.options.map((o) => ({ variant: o.variant, label: String(o.label ?? o.variant), rateBps: o.rateBps ?? null, exempt: o.exempt === true,
    ...(typeof o.explain === 'string' ? { explain: o.explain } : {}) }));

/** The kept active items whose HSN asks a question their answer does not settle. */
export function itemsToAnswer(items: readonly AnswerItem[] | undefined, rules: readonly GstQuestion[] | null): Open[] {
  if (!items || !rules) return [];
  const out: Open[] = [];
  for (const item of items) {
    if (item.isActive === false || item.deletedAt) continue;
    const rule = openRateQuestion(rules, item);
    if (rule) out.push({ item, rule });
  }
  return out;
}

/** Records an answer as the item's GST variant with its rate, sent now or kept to send. */
export function saveGstAnswer(productId: string, answer: GstRateOption, online: boolean) {
  return saveEdit(productId, {
    gstVariant: answer.variant, ...gstRateFields(answer.exempt ? { exempt: true } : { exempt: false, rateBps: answer.rateBps ?? null }),
  }, online);
}

const errText = (e: unknown) => (e instanceof Error && e.message ? e.message : translate(markText('Could not save the item')));

export function GstAnswersNotice({ items, rules, online }: { items: readonly AnswerItem[] | undefined; rules: readonly GstQuestion[] | null; online: boolean }) {
  const open = useMemo(() => itemsToAnswer(items, rules), [items, rules]);
  const [opened, setOpened] = useState(false);
  const [saving, setSaving] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [asking, ask] = useAsk();
  if (open.length === 0) return null;
  const n = open.length;
  const head = n === 1 ? translate('1 item needs one GST answer') : translateWith('{0} items need one GST answer', n);
  const why = open.every((o) => isMedicineHsn(o.item.hsnCode))
    ? translate('nearly every medicine is 5%. Only the 37 drugs named in Annexure I of Notification 10/2025 are nil. Answer once for a whole HSN here — a bill with one of them asks on the line before it saves.')
    : translate('their HSN has two rates (loose or packed, and the like). Answer once here — a bill with one of them asks on the line before it saves.');
  const nil = translate('Nil');

  const run = async (key: string, list: readonly Open[], answer: GstRateOption) => {
    setSaving(key);
    setError(null);
    try {
      for (const o of list) await saveGstAnswer(o.item.id, answer, online);
    } catch (e) {
      setError(errText(e));
    } finally {
      setSaving(null);
    }
  };
  const markAll = async (hsn: string, list: readonly Open[], answer: GstRateOption) => {
    const label = `${translate(answer.label)} · ${optionRateText(answer, nil)}`;
    if (!(await ask(translateWith('Mark all {0} items with HSN {1} as: {2}?', list.length, hsn, label)))) return;
    await run('all', list, answer);
  };

  return (
    <div className="notice" style={{ marginBottom: 12 }} data-testid="gst-answers">
      <div className="between" style={{ gap: 8, flexWrap: 'wrap' }}>
        <span>{`${head} — ${why}`}</span>
        <button type="button" className="btn small" onClick={() => setOpened((v) => !v)}>{opened ? translate('Close') : translate('Answer now')}</button>
      </div>
      {opened && (
        <div style={{ display: 'grid', gap: 8, marginTop: 10 }}>
          {groupByHsn(open).map(({ hsn, rows }) => (
            <div key={hsn} style={{ display: 'grid', gap: 6 }}>
              {rows.length > 1 && (
                <div className="row" style={{ gap: 6, flexWrap: 'wrap', alignItems: 'center' }}>
                  <span>{translateWith('All {0} items with HSN {1}:', rows.length, hsn)}</span>
                  {answersOf(rows[0]!.rule).filter((a) => !(LISTED_VARIANTS as readonly string[]).includes(a.variant)).map((a) => (
                    <button key={a.variant} type="button" className="btn small" disabled={saving !== null} onClick={() => void markAll(hsn, rows, a)}>
                      {`${translate(a.label)} · ${optionRateText(a, nil)}`}
                    </button>
                  ))}
                </div>
              )}
              {rows.map(({ item, rule }) => (
                <RateQuestionCard key={item.id} compact itemName={item.name ?? ''} options={answersOf(rule)} chosen={item.gstVariant ?? null}
                  busy={saving !== null}
                  question={translateWith('{0} (HSN {1}): {2}', item.name ?? '', item.hsnCode ?? '', translate(String(rule.question ?? '')))}
                  onChoose={(a) => void run(item.id, [{ item, rule }], a)} />
              ))}
            </div>
          ))}
          {error && <div className="error" role="alert">{error}</div>}
        </div>
      )}
      {asking}
    </div>
  );
}
