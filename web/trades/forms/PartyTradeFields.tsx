// The trade block of a party form: the party's trade fields, its earlier prescriptions, its price
// level and the mechanic and mason flags (kept among its tags), with the first problem.
import { useMemo, useState } from 'react';
import { hasTagWord, setTagWord } from '../../parties/rules';
import { useActivePriceLists } from '../../billing/editor/priceLists';
import { getLang, markText, translate } from '../../i18n/translate';
import { useOnline } from '../../shell/state/hooks';
import { partyTradeFieldsToSave, partyTradePlan, type PartyTradePlan } from '../../parties/partyTradePlan';
import { byLang } from '../langTriple';
import type { PartySide } from '../fieldLevels';
import { tradeField } from '../fieldSchema';
import { isPlainObject, problemText, tradeFieldsProblem, type TradeFieldValues } from '../fieldValues';
import { rxHistoryOf } from '../fieldRules';
import { useTrade, type TradeContext } from '../useTrade';
import { TradeFieldGrid } from './TradeFieldGrid';
import { EARLIER_RX_TEXT, earlierRxLine } from './PrescriptionChip';

export const NORMAL_PRICES_TEXT = markText('Normal prices');
export const LEVELS_OFFLINE_TEXT = markText('Price levels load when you are online.');
export const LEVEL_SET_TEXT = markText('Price level set');

/** What a party form edits of the trade block. */
export interface PartyTradeForm {
  tradeFields: TradeFieldValues | null;
  /** The party's price level; "" for normal prices. */
  priceListId: string;
}

export function partyTradeForm(party: { tradeFields?: unknown; priceListId?: unknown } | null | undefined): PartyTradeForm {
  const fields = party?.tradeFields;
  return {
    tradeFields: isPlainObject(fields) && Object.keys(fields).length ? fields : null,
    priceListId: typeof party?.priceListId === 'string' ? party.priceListId : '',
  };
}

export interface PartyTradePlanState {
  trade: TradeContext;
  plan: PartyTradePlan;
  /** The first problem of the values the form would save (English), once the context is read. */
  problem: string | null;
  /** The same problem in the current language. */
  problemText: string | null;
}

export function usePartyTradePlan(type: PartySide, form: PartyTradeForm): PartyTradePlanState {
  const trade = useTrade();
  const plan = useMemo(() => partyTradePlan(trade.profile, trade.fieldOn, type), [trade, type]);
  const found = trade.ready ? tradeFieldsProblem(trade.profile, 'party', null, partyTradeFieldsToSave(plan, form.tradeFields)) : null;
  return { trade, plan, problem: found?.message ?? null, problemText: found ? problemText(found) : null };
}

export interface PartyTradeFieldsProps {
  type: PartySide;
  form: PartyTradeForm;
  onChange: (next: PartyTradeForm) => void;
  /** The party's comma-separated tags. */
  tags: string;
  onTagsChange: (next: string) => void;
  idPrefix?: string;
}

export function PartyTradeFields({ type, form, onChange, tags, onTagsChange, idPrefix = 'pt' }: PartyTradeFieldsProps) {
  const { trade, plan, problemText: problem } = usePartyTradePlan(type, form);
  const online = useOnline();
  const levels = useActivePriceLists(trade.ready && plan.priceLevel, online);
  if (!trade.ready) return <div className="tf-party" aria-busy="true"><span className="tf-skeleton" /></div>;
  if (plan.none) return null;
  const lang = getLang();
  const label = (key: string) => {
    const def = tradeField('party', key);
    return def ? byLang(def.label, lang) : key;
  };
  const history = rxHistoryOf(form.tradeFields);
  const set = form.priceListId;
  const flag = (key: 'isMechanic' | 'isMason', word: string) => (
    <label className="tf-check" key={key}>
      <input type="checkbox" id={`${idPrefix}-${key}`} checked={hasTagWord(tags, word)}
        onChange={(e) => onTagsChange(setTagWord(tags, word, e.target.checked))} />
      {' '}{label(key)}
    </label>
  );
  return (
    <div className="tf-party">
      {plan.fields.length > 0 && (
        <TradeFieldGrid fields={plan.fields} value={form.tradeFields} idPrefix={idPrefix}
          onChange={(next) => onChange({ ...form, tradeFields: next })} />
      )}
      {history.length > 0 && (
        <div className="tf-rx-history">
          <strong>{translate(EARLIER_RX_TEXT)}</strong>
          <ul>
            {history.map((h, i) => <li key={i}>{earlierRxLine(h.rx, h.replacedOn)}</li>)}
          </ul>
        </div>
      )}
      {plan.priceLevel && (
        <label className="tf-field">
          <span className="tf-label">{label('priceListId')}</span>
          {!online && !set ? <span className="muted">{translate(LEVELS_OFFLINE_TEXT)}</span> : !online ? <span className="tf-readonly">{translate(LEVEL_SET_TEXT)}</span> : (
            <select id={`${idPrefix}-priceListId`} value={set} onChange={(e) => onChange({ ...form, priceListId: e.target.value })}>
              <option value="">{translate(NORMAL_PRICES_TEXT)}</option>
              {(levels ?? []).map((l) => <option key={l.id} value={l.id}>{l.name}</option>)}
              {set && !(levels ?? []).some((l) => l.id === set) && <option value={set}>{translate(LEVEL_SET_TEXT)}</option>}
            </select>
          )}
        </label>
      )}
      {plan.mechanic && flag('isMechanic', 'mechanic')}
      {plan.mason && flag('isMason', 'mason')}
      {problem && <div className="error" role="alert">{problem}</div>}
    </div>
  );
}
