// The jewellery counter: today's rate board, the shop's ornaments, and the card where the clerk
// checks the weights and charges of one ornament before it goes on the bill at its own price.
import { useEffect, useMemo, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney, istParts } from '../../shell/format';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { readTagReply } from '../../trades/jewellery/tagReading';
import { billingPrefs } from '../../billing/settings';
import { tradeProfile } from '../../trades/tradeProfile';
import { prefOnWith, readTradePrefs } from '../../trades/tradePrefs';
import type { Product } from '../../items/product';
import { isJewelStaff, parseGramsToMg, staffLockedJewelFields, tagFieldsIntoLine } from '../../trades/jewellery/ornamentPricing';
import type { CartLine } from '../cart';
import { cachedRateBoard, loadRateBoard, type KeptBoard } from '../../trades/jewellery/rateBoard';
import { cardValuesOf, checkCard, isOrnament, MAKING_MODES, ORNAMENT_FIELDS, ornamentLine, ornamentList, type CardValues, type OrnamentLine } from './weightCard';
import './weight.css';

export interface WeightCounterProps {
  shop: string | null;
  items: readonly Product[];
  business: Readonly<Record<string, unknown>> | null;
  trade: string | null;
  sections: readonly string[];
  online: boolean;
  cartLines: readonly CartLine[];
  search: string;
  tagAsk: { code: string; time: number } | null;
  add: (item: Product, line: OrnamentLine) => void;
}

interface Card { item: Product; values: CardValues; grams: string; tag: string | null }

const str = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');

/** The board's time in India, "15:05", whatever the computer's zone. */
function clock(at: number): string {
  const p = istParts(at);
  return p ? `${String(p.hour).padStart(2, '0')}:${String(p.minute).padStart(2, '0')}` : '';
}

export function WeightCounter(props: WeightCounterProps) {
  const { shop, items, business, trade, sections, online, cartLines, search, tagAsk, add } = props;
  const [kept, setKept] = useState<KeptBoard | null>(() => cachedRateBoard(shop));
  const [card, setCard] = useState<Card | null>(null);
  const [warning, setWarning] = useState<string | null>(null);

  useEffect(() => {
    setKept(cachedRateBoard(shop));
    if (!online) return;
    let alive = true;
    void loadRateBoard(shop).then((k) => { if (alive && k) setKept(k); });
    return () => { alive = false; };
  }, [shop, online]);

  const ornaments = useMemo(() => items.filter(isOrnament), [items]);
  const shown = useMemo(() => ornamentList(ornaments, search), [ornaments, search]);

  const isStaff = isJewelStaff(str(business?.role));
  const locked = useMemo(() => {
    const profile = tradeProfile(trade, sections);
    const prefs = readTradePrefs(shop);
    return staffLockedJewelFields((pref) => prefOnWith(profile, prefs, pref), isStaff);
  }, [trade, sections.join(','), shop, isStaff]);
  const capBps = billingPrefs(shop).jewelStaffMakingDiscMaxBps;

  const open = (item: Product) => {
    setWarning(null);
    setCard({ item, values: cardValuesOf(item), grams: '1', tag: null });
  };

  // A scan that matched no item's code is a tag number.
  useEffect(() => {
    if (!tagAsk) return;
    const code = tagAsk.code;
    setWarning(null);
    if (!online) { setWarning(translate('Tag lookup needs a connection. Pick the ornament and type its weights.')); return; }
    let alive = true;
    (async () => {
      let tag: Record<string, unknown>;
      try {
        tag = (await tradeCalls.getJewelleryTagsByNo(code)) as Record<string, unknown>;
      } catch {
        if (alive) setWarning(translateWith('Tag {0} is not in the tag register.', code));
        return;
      }
      if (!alive) return;
      const read = readTagReply(code, tag);
      if (read.kind !== 'found') { setWarning(read.text); return; }
      const { productId, fields } = read;
      const item = ornaments.find((p) => productId && (p.serverId === productId || String(p.id) === productId));
      if (!item) { setWarning(translateWith('Tag {0} is for an item that is not on this computer yet.', fields.tagNo)); return; }
      setCard({ item, values: tagFieldsIntoLine(cardValuesOf(item), fields), grams: '1', tag: read.text });
    })();
    return () => { alive = false; };
  }, [tagAsk?.time]);

  const board = kept?.board ?? null;
  const strip = (
    <div className="wt-board" role="group" aria-label={translate('Today’s rate board')}>
      <span className="wt-head">{translate('Today’s rate board')}</span>
      {board ? (
        <>
          {board.items.map((r) => (
            <span key={`${r.metal}|${r.purity}`} className="wt-rate"><strong>{r.metal} {r.purity}</strong> {formatMoney(r.ratePerGramPaise)}/g</span>
          ))}
          <span className="wt-when">{online ? translateWith('Rate as of {0}', clock(kept!.at)) : translateWith('Offline — rate as of {0}', clock(kept!.at))}</span>
        </>
      ) : <span className="wt-when">{translate('Rate board not read yet — connect once to price an ornament.')}</span>}
    </div>
  );

  let body;
  if (card) {
    const outcome = checkCard({ board, item: card.item, values: card.values, cartLines, isStaff, capBps });
    const byGram = outcome.priced?.byGram === true;
    const gramsOk = !byGram || parseGramsToMg(card.grams) !== null;
    const set = (key: string, value: string) => setCard({ ...card, values: { ...card.values, [key]: value } });
    const lockTitle = translate('Your role cannot change this.');
    body = (
      <section className="wt-card" aria-label={card.item.name}>
        <div className="wt-card-head">
          <strong>{card.item.name}</strong>
          <button type="button" className="btn" onClick={() => setCard(null)}>{translate('Change')}</button>
        </div>
        {card.tag && <div className="wt-tag">{card.tag}</div>}
        <div className="wt-fields">
          {ORNAMENT_FIELDS.map((f) => (
            <label key={f.key} className="field">
              <span>{translate(f.label)}</span>
              <input value={str(card.values[f.key])} readOnly={locked.has(f.key)} title={locked.has(f.key) ? lockTitle : undefined}
                aria-label={translate(f.label)} onChange={(e) => set(f.key, e.target.value)} />
            </label>
          ))}
          <label className="field">
            <span>{translate('Making charge is')}</span>
            <select aria-label={translate('Making charge is')} value={str(card.values.makingMode) || 'FLAT'} disabled={locked.has('makingMode')}
              title={locked.has('makingMode') ? lockTitle : undefined} onChange={(e) => set('makingMode', e.target.value)}>
              {MAKING_MODES.map((m) => <option key={m.value} value={m.value}>{translate(m.label)}</option>)}
            </select>
          </label>
          {byGram && (
            <label className="field">
              <span>{translate('Grams')}</span>
              <input aria-label={translate('Grams')} inputMode="decimal" value={card.grams} onChange={(e) => setCard({ ...card, grams: e.target.value })} />
            </label>
          )}
        </div>
        {outcome.problem !== null ? <p className="wt-problem" role="alert">{outcome.problem}</p> : (
          <p className="wt-price">
            {translateWith('{0} {1} at {2}/g', outcome.priced.metal, outcome.priced.purity, formatMoney(outcome.priced.price.ratePaise))}
            {' '}<strong>{formatMoney(outcome.priced.price.unitPricePaise)}</strong>
          </p>
        )}
        <button type="button" className="btn primary" disabled={outcome.problem !== null || !gramsOk}
          onClick={() => { if (outcome.priced) { add(card.item, ornamentLine(card.values, outcome.priced, card.grams)); setCard(null); } }}>
          {translate('Add to bill')}
        </button>
      </section>
    );
  } else {
    body = (
      <div className="wt-list" role="group" aria-label={translate('Ornaments')}>
        {shown.map((p) => {
          const f = p.tradeFields ?? {};
          const facts = [str(f.netWt) ? translateWith('{0} g', str(f.netWt)) : '', str(f.huid) ? translateWith('HUID {0}', str(f.huid)) : ''].filter(Boolean).join(' · ');
          return (
            <button key={String(p.id)} type="button" className="pos-row-item" onClick={() => open(p)}>
              <span className="pos-name">{p.name}</span>
              <span className="wt-metal">{[str(f.metal), str(f.purity)].filter(Boolean).join(' ')}</span>
              {facts && <span className="pos-facts">{facts}</span>}
            </button>
          );
        })}
        {shown.length === 0 && <p className="pos-empty">{translate('No ornament matches. Scan a tag or type a name or HUID.')}</p>}
      </div>
    );
  }
  return (
    <div className="wt">
      {strip}
      {warning && <div className="pos-notice" role="alert">{warning}</div>}
      {body}
    </div>
  );
}
