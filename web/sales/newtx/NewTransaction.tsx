// The new-transaction chooser: the voice card first, then a tile per form the trade has, grouped;
// a tile opens its form, and the voice card and the scan tile ask for the AI consent first.
import { AiButton } from '../../assistant/consent';
import { translate } from '../../i18n/translate';
import type { Route, DeskBusiness } from '../../shell/frame/route';
import { tradeHasScreen, tradeWords } from '../../shell/trade/menus';
import { GROUP_TEXT, RETURN_TILE, visibleGroups, type TransactionTile } from './tiles';
import './newtx.css';

export interface NewTransactionProps { go: (r: Route) => void; business?: DeskBusiness | null }

export function NewTransaction({ go, business }: NewTransactionProps) {
  const trade = (business?.industryType as string | null | undefined) ?? null;
  const sections = (business?.sections as string[] | null | undefined) ?? null;
  const words = tradeWords(trade) as unknown as Record<string, string | undefined>;
  const groups = visibleGroups((screen) => tradeHasScreen(trade, screen, sections));
  const labelOf = (t: TransactionTile) => (t.fixedLabel ? t.label : translate(t.label === RETURN_TILE ? words.returnTile ?? 'Credit Note' : t.label));
  const body = (t: TransactionTile) => (
    <>
      <span className="newtx-glyph" aria-hidden="true">{t.glyph}</span>
      <span className="newtx-words"><b>{labelOf(t)}</b><span className="muted">{translate(t.hint)}</span></span>
    </>
  );
  return (
    <div className="sales-desk newtx">
      <h1 style={{ fontSize: 30, margin: 0 }}>{translate('New Transaction')}</h1>
      <div className="muted" style={{ fontSize: 13, marginBottom: 14 }}>{translate('Pick what you want to record and Quorvel opens the right form.')}</div>
      <AiButton className="card newtx-voice" onGo={() => go({ name: 'voice' })}>
        <span className="newtx-mic" aria-hidden="true">
          <svg width="22" height="22" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round">
            <rect x="9" y="3" width="6" height="11" rx="3" /><path d="M5 11a7 7 0 0 0 14 0M12 18v3M8 21h8" />
          </svg>
        </span>
        <span className="newtx-words">
          <b>{translate('Just say what you need')} <span className="pill">{translate('NEW')}</span></b>
          <span className="muted">{translate('“Bill Mehta Caterers for 3 kg Assam tea”')} {translate('in Hindi or English — Quorvel fills the invoice form in for you to check and save.')}</span>
        </span>
      </AiButton>
      {groups.map(({ group, tiles }) => (
        <section key={group} aria-label={translate(GROUP_TEXT[group])}>
          <h2 className="newtx-group">{translate(GROUP_TEXT[group])}</h2>
          <div className="newtx-grid">
            {tiles.map((t) => (t.ai
              ? <AiButton key={t.label} className="card newtx-tile" onGo={() => go(t.route)}>{body(t)}</AiButton>
              : <button key={t.label} type="button" className="card newtx-tile" onClick={() => go(t.route)}>{body(t)}</button>))}
          </div>
        </section>
      ))}
    </div>
  );
}
