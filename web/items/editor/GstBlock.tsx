// The HSN and GST rate block of the item editor: suggestions while the name or code is typed, the
// statutory rate of the code, the question of a code with several rates, liquor and exempt.
import { useEffect, useRef, useState } from 'react';
import { lookupGstRate, resolveGstRate } from '../../cloud/endpoints/lookups';
import { searchGstRates } from '../../cloud/endpoints/releases';
import { markText, translate, translateWith } from '../../i18n/translate';
import type { GstQuestion } from '../../cloud/cache/shopLookups';
import { autoVariant, hsnOrSac, packedLooseTwin, hsnTooShort, notExemptText, percentText, rateChoiceRuleFor, restaurantVariant } from './formPlan';
import { GST_RATE_SLABS, guessAnswerFromName, optionRateText, type GstRateOption } from './gstRates';
import { RateQuestionCard } from './RateQuestionCard';
import type { ItemFormState } from './itemForm';

export interface RateRecord {
  kind: 'HSN' | 'SAC'; matchedPrefix?: string; description?: string; rateBps: number | null; exempt: boolean;
  options: GstRateOption[]; question?: string; source?: string; verified?: boolean; notification?: string | null;
}
interface Suggestion { kind: string; code: string; description: string; rateBps: number | null; exempt: boolean }

const MULTI_TEXT = markText('Answer the GST question below to save — this HSN has more than one rate.');
export const SIX_DIGIT_TEXT = markText('Your turnover is above ₹5 crore — the law needs at least 6 digits of HSN on every invoice (Notification 78/2020-CT).');
const lookupShape = (h: string) => /^(\d{4}|\d{6}|\d{8})$/.test(h);

function asRecord(v: unknown): RateRecord | null {
  if (!v || typeof v !== 'object') return null;
  const r = v as Partial<RateRecord>;
  if (r.kind !== 'HSN' && r.kind !== 'SAC') return null;
  return { ...r, kind: r.kind, rateBps: typeof r.rateBps === 'number' ? r.rateBps : null, exempt: r.exempt === true, options: Array.isArray(r.options) ? r.options : [] };
}

/** Why saving waits on this block ('' when it does not). */
export function gstBlockProblem(s: { answers: readonly GstRateOption[]; variant: string | null; hsn: string; hsnDigits: number | null }): string {
  if (s.answers.length > 1 && !s.answers.some((a) => a.variant === s.variant)) return translate(MULTI_TEXT);
  if (hsnTooShort(s.hsn, s.hsnDigits)) return translate(SIX_DIGIT_TEXT);
  return '';
}

/** The other way of selling an item whose code asks packed or loose: its name and answer; null when none. */
export function twinOf(name: string, answers: readonly GstRateOption[], variant: string | null): { name: string; variant: string } | null {
  const t = name.trim() ? packedLooseTwin({ options: answers as never }, variant) : null;
  return t ? { name: `${name.trim()} (${t.word})`, variant: t.option.variant } : null;
}

export function GstBlock({ form, set, online, trade, rules, isNew, atDishRate, barMode, hsnDigits, bad, onProblem, offerTwin = false }: {
  form: ItemFormState; set: (p: Partial<ItemFormState>) => void; online: boolean; trade: string | null;
  rules: readonly GstQuestion[] | null; isNew: boolean; atDishRate: boolean; barMode: boolean; hsnDigits: number | null;
  bad: ReadonlySet<string>; onProblem: (text: string) => void;
  /** A new item not opened for a picker: offer to make its packed/loose twin after saving. */
  offerTwin?: boolean;
}) {
  const [typed, setTyped] = useState<'name' | 'hsn' | null>(null);
  const [suggest, setSuggest] = useState<Suggestion[]>([]);
  const [record, setRecord] = useState<RateRecord | null>(null);
  const [missing, setMissing] = useState<string | null>(null);
  const [fromName, setFromName] = useState(false);
  const [tradeAnswered, setTradeAnswered] = useState(false);
  const [asking, setAsking] = useState(false);
  const hsn = form.hsnCode.trim();
  const lastName = useRef(form.name);

  // Suggestions 300 ms after the name or the code was typed.
  useEffect(() => {
    if (!online || !typed) return;
    const text = typed === 'name' ? form.name.trim() : hsn;
    if ((typed === 'name' && text.length < 3) || (typed === 'hsn' && text.length < 2)) { setSuggest([]); return; }
    let live = true;
    const t = setTimeout(() => {
      const kind = typed === 'hsn' ? hsnOrSac(text) : undefined;
      searchGstRates(text, 20, kind)
        .then((r) => { if (live) setSuggest((((r as { items?: Suggestion[] } | null)?.items ?? [])).slice(0, 8)); })
        .catch(() => { if (live) setSuggest([]); });
    }, 300);
    return () => { live = false; clearTimeout(t); };
  }, [online, typed, typed === 'name' ? form.name : hsn]); // eslint-disable-line react-hooks/exhaustive-deps

  // The statutory rate 300 ms after the code reaches 4, 6 or 8 digits.
  useEffect(() => {
    if (!online || !lookupShape(hsn)) { setRecord(null); return; }
    let live = true;
    const t = setTimeout(() => {
      void (async () => {
        let r = asRecord(await lookupGstRate(hsn).catch(() => null));
        if (!r) r = asRecord(await resolveGstRate(hsn).catch(() => null));
        if (!live) return;
        setRecord(r);
        setMissing(r ? null : hsn);
      })();
    }, 300);
    return () => { live = false; clearTimeout(t); };
  }, [online, hsn]);

  const rule = !record && lookupShape(hsn) ? rateChoiceRuleFor(rules, hsn) : null;
  const answers: GstRateOption[] = record && record.options.length > 1 ? record.options
    : rule ? rule.options.map((o) => ({ variant: o.variant, label: String(o.label ?? o.variant), rateBps: o.rateBps ?? null, exempt: o.exempt === true })) : [];
  const chosen = answers.find((a) => a.variant === form.gstVariant) ?? null;

  const choose = (a: GstRateOption, extra: Partial<ItemFormState> = {}) => {
    const fill = !form.rate.trim() ? (a.exempt ? { exempt: true, rate: '0' } : typeof a.rateBps === 'number' ? { rate: String(a.rateBps / 100) } : {}) : {};
    set({ gstVariant: a.variant, ...fill, ...extra });
  };

  // An answer from the name, or from the trade, once the answers are known.
  useEffect(() => {
    if (answers.length < 2 || chosen) return;
    const byName = guessAnswerFromName(answers, form.name);
    if (byName) { setFromName(true); choose(byName); return; }
    if (isNew) {
      const auto = autoVariant(trade, hsn, { options: answers as never }) ?? restaurantVariant(trade, atDishRate, { options: answers as never });
      const a = auto ? answers.find((x) => x.variant === auto) : null;
      if (a) { setTradeAnswered(true); choose(a); }
    }
  }, [answers.map((a) => a.variant).join(','), chosen?.variant]); // eslint-disable-line react-hooks/exhaustive-deps

  const twin = offerTwin ? twinOf(form.name, answers, form.gstVariant) : null;
  // A tick given for another name or answer is dropped with it.
  useEffect(() => {
    if (form.twin && (!twin || twin.name !== form.twin.name || twin.variant !== form.twin.variant)) set({ twin: null });
  }, [twin?.name, twin?.variant]); // eslint-disable-line react-hooks/exhaustive-deps

  const problem = gstBlockProblem({ answers, variant: form.gstVariant, hsn, hsnDigits });
  useEffect(() => { onProblem(problem); }, [problem, onProblem]);
  useEffect(() => { lastName.current = form.name; }, [form.name]);

  const applicable = record ? (answers.length > 1 ? chosen : { exempt: record.exempt, rateBps: record.rateBps }) : null;
  const unverified = record?.source === 'gsp' && !record.verified;
  const locked = !!record && !!applicable && !applicable.exempt && typeof applicable.rateBps === 'number' && !unverified;
  useEffect(() => {
    if (locked && applicable && String((applicable.rateBps ?? 0) / 100) !== form.rate) set({ rate: String(applicable.rateBps! / 100), exempt: false });
  }, [locked, applicable?.rateBps]); // eslint-disable-line react-hooks/exhaustive-deps

  const kind = record?.kind ?? hsnOrSac(hsn);
  const notExempt = applicable && !applicable.exempt ? notExemptText(kind, hsn, applicable.rateBps) : null;
  const typedBps = form.rate.trim() ? Math.round(Number(form.rate) * 100) : null;
  const mismatch = !!applicable && !unverified && (applicable.exempt ? !form.exempt : form.exempt || typedBps !== applicable.rateBps);

  const slabs = GST_RATE_SLABS;
  return (
    <div className="stack" style={{ display: 'grid', gap: 8 }}>
      <label className="field">{translate('HSN / SAC code')}
        <input id="item-hsn" inputMode="numeric" maxLength={8} placeholder={translate('4, 6 or 8 digits')} value={form.hsnCode}
          className={bad.has('hsnCode') ? 'invalid' : undefined} aria-invalid={bad.has('hsnCode') || undefined}
          onChange={(e) => { setTyped('hsn'); setFromName(false); setTradeAnswered(false); set({ hsnCode: e.target.value.replace(/\D/g, ''), gstVariant: null }); }} />
      </label>
      <div className="muted small">{translate('Every GST invoice line needs one. An item without it can still be billed, and the invoice will be flagged.')}</div>
      {hsnTooShort(hsn, hsnDigits) && <div className="error">{translate(SIX_DIGIT_TEXT)}</div>}
      {suggest.length > 0 && (
        <div className="card" role="listbox" aria-label={translate('HSN suggestions')} style={{ padding: 8 }}>
          <div className="between">
            <span className="small">{translateWith(markText('Matching {0} — pick one to fill HSN and rate'), translate(typed === 'hsn' ? markText('codes') : markText('items')))}</span>
            <button type="button" className="btn link" onClick={() => setSuggest([])}>{translate('Close')}</button>
          </div>
          {suggest.map((s) => (
            <button key={`${s.kind}${s.code}`} type="button" role="option" aria-selected={false} className="btn link" style={{ display: 'block', textAlign: 'left' }}
              onClick={() => { setSuggest([]); setTyped(null); set({ hsnCode: s.code, gstVariant: null, ...(s.exempt ? { exempt: true, rate: '0' } : typeof s.rateBps === 'number' ? { exempt: false, rate: String(s.rateBps / 100) } : {}) }); }}>
              {`${s.kind} ${s.code} · ${s.description} · ${s.exempt ? translate('Exempt') : percentText(s.rateBps ?? 0)}`}
            </button>
          ))}
        </div>
      )}
      {answers.length > 1 && (fromName && chosen ? (
        <div className="notice">
          {translateWith(markText('Answered from the item name: {0}.'), `${translate(chosen.label)} · ${optionRateText(chosen, translate('Nil'))}`)}{' '}
          <button type="button" className="btn link" onClick={() => { setFromName(false); set({ gstVariant: null }); }}>{translate('Not right? Choose again')}</button>
        </div>
      ) : (
        <>
          {tradeAnswered && chosen && <div className="notice small">{translate(trade === 'restaurant'
            ? markText('Answered for a restaurant: on a table bill this item is billed at the dish rate whatever you pick here. The answer matters only when it is sold on its own. Tap the other answer if it is.')
            : markText('Answered for a motor-spares shop: not a bicycle part or tyre. Tap the other answer if it is one.'))}</div>}
          <RateQuestionCard question={record?.question ?? String(rule?.question ?? '') ?? ''}
            options={answers} chosen={form.gstVariant} itemName={form.name}
            onChoose={(a) => { setTradeAnswered(false); choose(a); }} />
          {!record?.question && !rule?.question && <div className="small">{translateWith(markText('{0} {1} has more than one rate — which is this item?'), kind, record?.matchedPrefix ?? hsn)}</div>}
        </>
      ))}
      {twin && (
        <label className="row" style={{ gap: 6 }}>
          <input type="checkbox" checked={!!form.twin} onChange={(e) => set({ twin: e.target.checked ? twin : null })} />
          {translateWith(markText('Sell this both ways? Also add “{0}” — after saving, its form opens with the same HSN and the other answer; you type its price.'), twin.name)}
        </label>
      )}
      <label className="field">{translate('GST rate (%)')}
        <input id="item-rate" inputMode="decimal" placeholder={translate('from the HSN code')} value={form.rate} readOnly={locked || form.exempt}
          className={bad.has('rate') ? 'invalid' : undefined} aria-invalid={bad.has('rate') || undefined}
          onChange={(e) => set({ rate: e.target.value })} />
      </label>
      {locked && (
        <div className="small">
          {translateWith(markText('Set by law for HSN {0}.'), hsn)}{' '}
          <button type="button" className="btn link" onClick={() => { setAsking(true); set({ askCa: form.askCa ?? { reason: '', rate: '' } }); }}>{translate('Think it\'s different? Ask my CA')}</button>
        </div>
      )}
      {unverified && <div className="small muted">{translate('Rate from GST provider — awaiting CA check')}</div>}
      {asking && form.askCa && (
        <div className="card" style={{ padding: 10 }}>
          <b>{translate('Ask my CA')}</b>
          <div className="small">{translate('The item is saved at the legal rate. Your CA sees this question in their review list and answers it.')}</div>
          <textarea rows={2} maxLength={500} placeholder={translate('Why you think the rate is different')} value={form.askCa.reason}
            onChange={(e) => set({ askCa: { ...form.askCa!, reason: e.target.value } })} />
          {form.askCa.reason.trim().length > 0 && form.askCa.reason.trim().length < 3 && <div className="error small">{translate('A few words, please — your CA reads this.')}</div>}
          <input inputMode="decimal" aria-label={translate('The rate you think applies (%)')} placeholder={translate('Your rate % (optional)')}
            value={form.askCa.rate} onChange={(e) => set({ askCa: { ...form.askCa!, rate: e.target.value } })} />
          <button type="button" className="btn" onClick={() => { setAsking(false); set({ askCa: null }); }}>{translate('Don\'t ask')}</button>
        </div>
      )}
      {missing === hsn && lookupShape(hsn) && !record && (
        <div className="small muted">{translateWith(markText('HSN {0} is not in our GST rate book yet. Type its rate once - your CA will confirm it. Rates: {1}.'), hsn, slabs.map(percentText).join(', '))}</div>
      )}
      {mismatch && applicable && (
        <div className="warning small" role="status">
          {translateWith(markText('The statutory rate for {0} {1} ({2}) is '), kind, hsn, record?.description ?? '')}
          {applicable.exempt ? translate('exempt') : percentText(applicable.rateBps ?? 0)}
          {translateWith(markText('{0} — you have {1}. The GST engine decides the rate on a bill, so a bill may charge the statutory rate whatever is typed here. '),
            record?.notification ? translateWith(markText(' under notification {0}'), record.notification) : '',
            form.exempt ? translate('marked it exempt') : `${form.rate.trim() || '—'}%`)}
          <button type="button" className="btn small" onClick={() => set(applicable.exempt ? { exempt: true, rate: '0' } : { exempt: false, rate: String((applicable.rateBps ?? 0) / 100) })}>
            {applicable.exempt ? translate('Mark exempt') : translateWith(markText('Use {0}'), percentText(applicable.rateBps ?? 0))}
          </button>
        </div>
      )}
      {!locked && !form.exempt && (
        <div className="row" role="group" aria-label={translate('GST rates')} style={{ gap: 6, flexWrap: 'wrap' }}>
          {slabs.map((b) => (
            <button key={b} type="button" className={`chip${form.rate === String(b / 100) ? ' on' : ''}`} aria-pressed={form.rate === String(b / 100)}
              onClick={() => set({ rate: String(b / 100) })}>{percentText(b)}</button>
          ))}
        </div>
      )}
      {trade === 'restaurant' && (barMode || form.liquor) && (
        <label className="row" style={{ gap: 6 }}>
          <input type="checkbox" checked={form.liquor} disabled={!barMode && !form.liquor}
            onChange={(e) => set(e.target.checked ? { liquor: true, hsnCode: '', exempt: true, rate: '0', gstVariant: null } : { liquor: false })} />
          <span>{translate('This item is liquor (outside GST)')}
            <span className="muted small" style={{ display: 'block' }}>{translate(barMode ? markText('Liquor has no GST. It is billed in its own section and the state VAT or excise applies.') : markText('Liquor items need bar mode. Switch it on in the restaurant setup first.'))}</span></span>
        </label>
      )}
      <label className="row" style={{ gap: 6 }}>
        <input type="checkbox" checked={form.exempt && !notExempt} disabled={!!notExempt}
          onChange={(e) => { if (form.liquor) return; set(e.target.checked ? { exempt: true, rate: '0' } : { exempt: false, rate: '' }); }} />
        {translate('This item is GST exempt — no rate applies (different from a 0% rate on a return).')}
      </label>
      {notExempt && <div className="small muted">{notExempt}</div>}
    </div>
  );
}
