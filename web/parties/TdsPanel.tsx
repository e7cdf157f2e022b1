// The TDS panel every payment form embeds: it gathers the section, rate and base, asks the cloud
// for a quote and hands the form a finished TDS part, or "pending" while the form must not save.
import { useEffect, useMemo, useRef, useState } from 'react';
import { translate, translateWith } from '../i18n/translate';
import { formatMoney, toPaise } from '../shell/format';
import { currentRole } from '../cloud/session';
import { documentCalls } from '../cloud/endpoints/catalogue';
import { isOwnerOrAdmin, isReasonLongEnough, MAX_OVERRIDE_REASON, MIN_OVERRIDE_REASON, ruleBreachText, type RuleCode } from '../billing/warnings';
import { PAN_PATTERN } from './rules';
import {
  TDS_GST_RATE_CHOICES, TDS_PAYER_LABELS, TDS_SECTIONS, otherTdsSections, percentOfBps, saveTdsPayerType, sectionNotForPayer,
  tdsBaseFromBills, tdsBaseRuleBroken, tdsPayerType, tdsRateFromInput, tdsSectionByCode, tdsSectionNotes, tdsSectionsFor,
  tdsWarningText, type TdsBaseKind, type TdsBillFigures, type TdsPart, type TdsPayerType, type TdsQuote,
} from './tds';

export type TdsResult = null | 'pending' | TdsPart;
export type TdsDirection = 'in' | 'out';
export const QUOTE_WAIT_MS = 400;

export interface TdsInputs {
  grossPaise?: number | null;
  direction: TdsDirection;
  knownBasePaise?: number | null;
  /** True when the form passes a known base at all, even as none. */
  hasKnownBase: boolean;
  allowDeclaration: boolean;
  bills?: readonly TdsBillFigures[] | null;
  shopNoGst?: boolean;
}

export interface TdsChoices {
  on: boolean;
  payer: TdsPayerType;
  section: string;
  rateText: string;
  /** '' (not chosen), 'known', 'bill', 'none', or a GST rate in basis points as text. */
  baseChoice: string | null;
  typedText: string;
  declarationOn: boolean;
  declarationPan: string;
}

export interface TdsDerived {
  knownBase: number | null;
  baseKind: TdsBaseKind;
  choice: string;
  baseParams: Record<string, number>;
  rateBps: number | null;
  typedPaise: number | null;
  typedUnreadable: boolean;
  declarationPossible: boolean;
  declarationOn: boolean;
  declarationPanOk: boolean;
  baseBroken: RuleCode | null;
  overrideCode: RuleCode | null;
}

/** Everything the panel works out from the form's inputs and the user's choices. */
export function deriveTds(i: TdsInputs, c: TdsChoices): TdsDerived {
  const gross = i.grossPaise ?? null;
  const knownBase = i.hasKnownBase && i.knownBasePaise != null && gross != null && i.knownBasePaise < gross ? i.knownBasePaise : null;
  const baseKind: TdsBaseKind = i.hasKnownBase ? { kind: 'ask' } : tdsBaseFromBills(i.bills, !!i.shopNoGst);
  const fallback = i.hasKnownBase ? 'known' : baseKind.kind === 'bill' ? 'bill' : baseKind.kind === 'whole' ? 'none' : '';
  let choice = c.baseChoice ?? fallback;
  if (i.hasKnownBase && knownBase === null) choice = 'none';
  const baseParams: Record<string, number> = {};
  if (choice === 'known' && knownBase !== null) baseParams.basePaise = knownBase;
  else if (choice === 'bill' && baseKind.kind === 'bill') {
    baseParams.billTaxablePaise = baseKind.billTaxablePaise;
    baseParams.billTotalPaise = baseKind.billTotalPaise;
  } else if (TDS_GST_RATE_CHOICES.map(String).includes(choice)) baseParams.gstRateBps = Number(choice);
  const rateBps = tdsRateFromInput(c.rateText);
  const typedRaw = c.typedText.replace(/,/g, '');
  const typedPaise = typedRaw.trim() ? toPaise(typedRaw) : null;
  const typedUnreadable = !!typedRaw.trim() && typedPaise === null;
  const declarationPossible = i.allowDeclaration && tdsSectionByCode(c.section)?.code === '194C';
  const declarationOn = declarationPossible && c.declarationOn;
  const declarationPanOk = PAN_PATTERN.test(c.declarationPan.trim().toUpperCase());
  const baseBroken = i.hasKnownBase || !choice ? null : tdsBaseRuleBroken(baseKind, choice === 'none' ? 'whole' : 'without_gst');
  let overrideCode: RuleCode | null;
  if (declarationOn) overrideCode = null;
  else if (i.direction === 'out' && sectionNotForPayer(c.payer, c.section)) overrideCode = 'TDS_SECTION_PERSON_HUF';
  else overrideCode = baseBroken;
  return { knownBase, baseKind, choice, baseParams, rateBps, typedPaise, typedUnreadable, declarationPossible, declarationOn, declarationPanOk, baseBroken, overrideCode };
}

/** The result before any quote: null, "pending", a declaration, or "ask" (a quote is needed). */
export function immediateTdsResult(i: TdsInputs, c: TdsChoices, d: TdsDerived): TdsResult | 'ask' {
  if (!c.on) return null;
  if (d.declarationOn) {
    return d.declarationPanOk
      ? { tdsPaise: 0, tdsSection: '194C', tdsDeclaration: '194C6', tdsDeclarationPan: c.declarationPan.trim().toUpperCase() }
      : 'pending';
  }
  if (i.grossPaise == null || i.grossPaise <= 0 || d.typedUnreadable || (d.rateBps === null && d.typedPaise === null) || !d.choice) return 'pending';
  return 'ask';
}

/** What the form receives: a part that breaks a rule needs an allowed role and a reason. */
export function tdsHandOver(result: TdsResult, overrideCode: RuleCode | null, role: string | null, reason: string): TdsResult {
  if (!result || result === 'pending' || !overrideCode || result.tdsPaise <= 0) return result;
  if (isOwnerOrAdmin(role) && isReasonLongEnough(reason)) return { ...result, tdsOverrideCode: overrideCode, tdsOverrideReason: reason.trim() };
  return 'pending';
}

export type TdsQuoteAsk = (params: Record<string, string | number>) => Promise<TdsQuote>;
const cloudQuote: TdsQuoteAsk = (params) => documentCalls.getTdsQuote(params) as Promise<TdsQuote>;

export function TdsPanel({ grossPaise, direction, onChange, knownBasePaise, allowDeclaration, bills, shopNoGst, ask = cloudQuote, role = currentRole() }: {
  grossPaise?: number | null;
  direction: TdsDirection;
  onChange: (r: TdsResult) => void;
  knownBasePaise?: number | null;
  allowDeclaration?: boolean;
  bills?: readonly TdsBillFigures[] | null;
  shopNoGst?: boolean;
  ask?: TdsQuoteAsk;
  role?: string | null;
}) {
  const firstPayer = useMemo(() => tdsPayerType(), []);
  const firstSection = direction === 'out' ? tdsSectionsFor(firstPayer)[0] : TDS_SECTIONS[0];
  const [c, setC] = useState<TdsChoices>({
    on: false, payer: firstPayer, section: firstSection.code, rateText: percentOfBps(firstSection.rateBps), baseChoice: null,
    typedText: '', declarationOn: false, declarationPan: '',
  });
  const [showOthers, setShowOthers] = useState(false);
  const [quote, setQuote] = useState<TdsQuote | null>(null);
  const [error, setError] = useState('');
  const [result, setResult] = useState<TdsResult>(null);
  const [reason, setReason] = useState('');
  const inputs: TdsInputs = {
    grossPaise, direction, knownBasePaise, hasKnownBase: knownBasePaise !== undefined,
    allowDeclaration: allowDeclaration ?? direction === 'out', bills, shopNoGst,
  };
  const d = deriveTds(inputs, c);
  const set = (patch: Partial<TdsChoices>) => setC((old) => ({ ...old, ...patch }));
  const asked = useRef(0);
  const askKey = JSON.stringify([c.on, grossPaise, d.rateBps, c.section, d.baseParams, d.typedPaise, d.typedUnreadable, d.declarationOn, c.declarationPan, d.choice]);

  useEffect(() => {
    const mine = ++asked.current;
    setQuote(null);
    setError('');
    const now = immediateTdsResult(inputs, c, d);
    if (now !== 'ask') { setResult(now); return; }
    setResult('pending');
    const timer = setTimeout(() => {
      const params: Record<string, string | number> = { grossPaise: grossPaise as number, rateBps: d.rateBps ?? 0, section: c.section, ...d.baseParams };
      if (d.typedPaise !== null) params.typedTdsPaise = d.typedPaise;
      ask(params).then((q) => {
        if (mine !== asked.current) return;
        setQuote(q);
        const part: TdsPart = { tdsPaise: q.tdsPaise, tdsSection: c.section, tdsBasePaise: q.basePaise };
        if (!q.typed && d.rateBps !== null) part.tdsRateBps = d.rateBps;
        setResult(part);
      }, (e: unknown) => {
        if (mine !== asked.current) return;
        setError(e instanceof Error && e.message ? e.message : translate('Could not work out the TDS'));
      });
    }, QUOTE_WAIT_MS);
    return () => clearTimeout(timer);
    // The key holds every input the quote depends on.
  }, [askKey]);

  const handed = tdsHandOver(result, d.overrideCode, role, reason);
  const handedKey = JSON.stringify(handed);
  const onChangeRef = useRef(onChange);
  onChangeRef.current = onChange;
  useEffect(() => { onChangeRef.current(handed); }, [handedKey]);

  const mayOverride = isOwnerOrAdmin(role);
  const sections = direction === 'in' ? TDS_SECTIONS : [...tdsSectionsFor(c.payer), ...(showOthers ? otherTdsSections(c.payer) : [])];
  const offered = sections.some((s) => s.code === c.section) ? sections : [...sections, tdsSectionByCode(c.section)!];
  const current = tdsSectionByCode(c.section);
  const pickSection = (code: string) => {
    const s = tdsSectionByCode(code);
    if (s) set({ section: s.code, rateText: percentOfBps(s.rateBps) });
  };
  const showBase = !(inputs.hasKnownBase && d.knownBase === null);

  return (
    <fieldset className="tds-panel">
      <label className="switch">
        <input type="checkbox" checked={c.on} onChange={(e) => set({ on: e.target.checked })} />
        {translate(direction === 'in' ? 'Customer deducted TDS' : 'TDS deducted')}
      </label>
      {c.on && (
        <>
          {direction === 'out' && (
            <label className="field">{translate('Who is paying?')}
              <select value={c.payer} onChange={(e) => {
                const payer = e.target.value === 'small' ? 'small' : 'other';
                saveTdsPayerType(payer);
                const first = tdsSectionsFor(payer)[0];
                setShowOthers(false);
                set({ payer, section: first.code, rateText: percentOfBps(first.rateBps) });
              }}>
                {(['small', 'other'] as const).map((p) => <option key={p} value={p}>{translate(TDS_PAYER_LABELS[p])}</option>)}
              </select>
            </label>
          )}
          <label className="field">{translate('TDS section')}
            <select value={c.section} onChange={(e) => pickSection(e.target.value)}>
              {offered.map((s) => <option key={s.code} value={s.code}>{`${s.code} · ${translate(s.label)}`}</option>)}
            </select>
          </label>
          {direction === 'out' && !showOthers && otherTdsSections(c.payer).length > 0 && (
            <button type="button" className="link" onClick={() => setShowOthers(true)}>{translate('Another section…')}</button>
          )}
          {current && <p className="hint">{translate(current.hint)}</p>}
          {direction === 'out' && <ul className="hint">{tdsSectionNotes(c.section).map((n) => <li key={n}>{n}</li>)}</ul>}
          {direction === 'out' && sectionNotForPayer(c.payer, c.section) && <p role="alert">{ruleBreachText('TDS_SECTION_PERSON_HUF')}</p>}
          {!d.declarationOn && (
            <>
              <label className="field">{translate('Rate (%)')}
                <input inputMode="decimal" value={c.rateText} onChange={(e) => set({ rateText: e.target.value })} />
              </label>
              {d.rateBps === null && d.typedPaise === null && <p className="field-error">{translate('Enter a rate like 1, 2 or 0.75.')}</p>}
              <p className="hint">{translate('Section and rate are yours to confirm with your CA.')}</p>
            </>
          )}
          {d.declarationPossible && (
            <label className="switch">
              <input type="checkbox" checked={c.declarationOn} onChange={(e) => set({ declarationOn: e.target.checked })} />
              {translate('Owns up to 10 goods carriages and gave a PAN declaration (194C(6)): no TDS')}
            </label>
          )}
          {d.declarationOn ? (
            <>
              <label className="field">{translate('PAN from the declaration')}
                <input maxLength={10} placeholder="ABCDE1234F" value={c.declarationPan} onChange={(e) => set({ declarationPan: e.target.value.toUpperCase() })} />
              </label>
              {c.declarationPan.trim() !== '' && !d.declarationPanOk && <p className="field-error">{translate('Type the PAN like ABCDE1234F.')}</p>}
              <p className="hint">{translate('No TDS is cut. The declaration is saved and listed in the TDS report for the department.')}</p>
            </>
          ) : (
            <>
              {showBase && (
                <>
                  <label className="field">{translate('TDS is worked on')}
                    <select value={d.choice} onChange={(e) => set({ baseChoice: e.target.value })}>
                      {!d.choice && <option value="">{translate('Choose: does the bill show GST separately?')}</option>}
                      {d.knownBase !== null && <option value="known">{translateWith('Amount without GST ({0})', formatMoney(d.knownBase))}</option>}
                      {d.baseKind.kind === 'bill' && <option value="bill">{translate('Amount without GST (as the bills show it)')}</option>}
                      {d.knownBase === null && d.baseKind.kind !== 'bill' && TDS_GST_RATE_CHOICES.map((r) => (
                        <option key={r} value={String(r)}>{translateWith('Amount without {0}% GST', percentOfBps(r))}</option>
                      ))}
                      <option value="none">{translate('Whole amount (GST not shown separately)')}</option>
                    </select>
                  </label>
                  <p className="hint">{translate(!d.choice
                    ? 'No bill is picked, so choose: when GST is shown separately on the bill, TDS is cut on the amount without GST; if not, on the whole amount.'
                    : d.baseKind.kind === 'bill' ? 'The bills show GST separately, so TDS is cut on the amount without GST.'
                      : d.baseKind.kind === 'whole' ? 'The bills show no GST, so TDS is cut on the whole amount.'
                        : 'When GST is shown separately on the bill, TDS is cut on the amount without GST.')}</p>
                  {d.baseBroken && <p role="alert">{ruleBreachText(d.baseBroken)}</p>}
                </>
              )}
              <label className="field">{translate('TDS amount you want to record (optional)')}
                <input inputMode="decimal" placeholder={translate('Leave empty to use the rate')} value={c.typedText} onChange={(e) => set({ typedText: e.target.value })} />
              </label>
              {d.typedUnreadable && <p className="field-error">{translate('Type the amount in rupees, like 526 or 526.50.')}</p>}
              <dl className="tds-quote">
                {quote && <><dt>{translate('TDS worked on')}</dt><dd>{formatMoney(quote.basePaise)}</dd></>}
                <dt>{translate('TDS amount')}</dt><dd data-testid="tds-amount">{quote ? formatMoney(quote.tdsPaise) : '—'}</dd>
                <dt>{translate(direction === 'in' ? 'Money received' : 'Paid to supplier')}</dt><dd>{quote ? formatMoney(quote.netPaise) : '—'}</dd>
              </dl>
              {(quote?.warnings ?? []).map((w) => tdsWarningText(w)).filter(Boolean).map((t) => <p key={t} className="warning">{t}</p>)}
            </>
          )}
          {d.overrideCode && !d.declarationOn && (mayOverride ? (
            <label className="field">{translate('Why are you doing this? (kept in the audit log, your CA is told)')}
              <textarea maxLength={MAX_OVERRIDE_REASON} placeholder={translateWith('At least {0} letters', MIN_OVERRIDE_REASON)} value={reason} onChange={(e) => setReason(e.target.value)} />
            </label>
          ) : <p role="alert">{translate('Only the owner or an admin can go against this rule. Pick the usual section or base.')}</p>)}
          <p className="hint">{translate(direction === 'in'
            ? 'Type the full amount the bills are settled by. The customer kept the TDS and pays it to the government for you.'
            : 'Type the full amount the bill is settled by. You keep the TDS and pay it to the government.')}</p>
          {error && <p role="alert">{error}</p>}
        </>
      )}
    </fieldset>
  );
}
