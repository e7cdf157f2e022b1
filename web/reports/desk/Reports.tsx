// The reports screen: every report the shop can read, in groups fitted to its trade, with a search,
// pinned shortcuts kept on this computer per shop, and each card opening its runner or its desk.
import { useEffect, useMemo, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { useTrade } from '../../trades/useTrade';
import { getRegistrationType, getTrade } from '../../trades/tradeStore';
import { tradeProfile } from '../../trades/tradeProfile';
import { batchesAllowed } from '../../trades/trades';
import { tradeOffers } from '../../shell/trade/menus';
import { SkeletonRows } from '../../shell/state/Skeleton';
import type { Route } from '../../shell/frame/route';
import {
  REPORT_GROUP_LOOKS, readReportPins, reportEntryId, reportMatches, runnerOf, saveReportPins, shownPins, togglePin, visibleReportGroups,
  type ReportEntry, type ReportGroup, type ReportGroupId,
} from '../catalogue';
import { BuiltInReport } from './BuiltInReport';
import { ExpenseCategoryReport, HsnSummaryReport, PartyBalancesReport, PartyStatementReport, PartyTotalsReport } from './OwnRunners';
import { TradeReportDispatch } from './TradeReport';
import { InsightReport } from './Insights';
import { GroupIcon } from './icons';
import './reports.css';

export type ReportsBusiness = {
  id?: string | null; industryType?: string | null; tradeSections?: string[] | null; registrationType?: string | null;
  tradeName?: string | null; legalName?: string | null;
};

export function Reports({ go, business, onSignedOut, deskOpens }: {
  go?: (r: Route) => void; business?: ReportsBusiness | null; onSignedOut?: () => void;
  /** Whether this build has the desk a card opens; a card of a missing one says so. */
  deskOpens?: (name: string) => boolean;
}) {
  const ctx = useTrade();
  const trade = business?.industryType ?? getTrade();
  const sections = business?.tradeSections ?? ctx.sections;
  const registrationType = business?.registrationType ?? getRegistrationType();
  const shopId = business?.id ?? null;
  const groups = useMemo(() => visibleReportGroups({
    offers: (need) => tradeOffers(trade, need, sections),
    registrationType,
    tradeReports: tradeProfile(trade, sections).reports,
    batchesAllowed: batchesAllowed(trade, true, sections, ctx.prefOn('item.batch'), false),
  }), [trade, sections, registrationType, ctx]);
  const [stored, setStored] = useState<string[] | null>(() => readReportPins(shopId));
  useEffect(() => setStored(readReportPins(shopId)), [shopId]);
  const [search, setSearch] = useState('');
  const [chosen, setChosen] = useState<ReportEntry | null>(null);
  const [missing, setMissing] = useState<string | null>(null);
  const shop = business?.tradeName || business?.legalName || translate('this business');

  const pins = shownPins(stored, groups);
  const pinIds = pins.map((p) => reportEntryId(p.entry)!);
  const star = (id: string) => {
    const next = togglePin(pinIds, id);
    setStored(next);
    saveReportPins(shopId, next);
  };
  const open = (e: ReportEntry) => {
    if (e.key) { setChosen(e); return; }
    if (!e.open) return;
    if (deskOpens && !deskOpens(e.open.name)) { setMissing(reportEntryId(e)); return; }
    go?.(e.open as Route);
  };

  if (chosen && chosen.key) {
    return (
      <div className="rp-screen">
        <header className="rp-head rp-head-run">
          <button type="button" className="btn" onClick={() => setChosen(null)}>{`← ${translate('All reports')}`}</button>
          <div>
            <h1>{translate(chosen.label)}</h1>
            <div className="muted" style={{ fontSize: 13 }}>{translate(chosen.hint)}</div>
          </div>
        </header>
        <div className="rp-body rp-running">
          <RunnerOf entryKey={chosen.key} shop={shop} go={go} onSignedOut={onSignedOut} business={business ?? null} />
        </div>
      </div>
    );
  }

  const lowered = search.trim().toLowerCase();
  const shown: ReportGroup[] = lowered
    ? groups.map((g) => ({ ...g, entries: g.entries.filter((e) => reportMatches(e, lowered, translate)) })).filter((g) => g.entries.length > 0)
    : groups;
  return (
    <div className="rp-screen">
      <header className="rp-head">
        <div>
          <h1>{translate('Reports')}</h1>
          <div className="muted" style={{ fontSize: 13 }}>{translate('How your shop is doing. Pick a report, or search for one.')}</div>
        </div>
        <div className="rp-search">
          <input type="search" aria-label={translate('Search reports')} value={search} onChange={(e) => setSearch(e.target.value)}
            placeholder={translate('Search reports — try “GSTR”, “profit”, “stock”')} />
          {search && <button type="button" className="btn link" aria-label={translate('Clear search')} onClick={() => setSearch('')}>×</button>}
        </div>
      </header>
      <div className="rp-body" role="region" aria-label={translate('All Reports')}>
        {!ctx.ready ? <SkeletonRows count={8} /> : (
          <>
            {!lowered && pins.length > 0 && (
              <section className="rp-pins" aria-label={translate('Your shortcuts')}>
                <div className="rp-sec-head"><h2>{translate('Your shortcuts')}</h2><span className="muted">{translate('Tap the star on any report to pin it here')}</span></div>
                <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
                  {pins.map(({ entry, group }) => (
                    <button key={reportEntryId(entry)} type="button" className={`btn rp-pin rp-t-${REPORT_GROUP_LOOKS[group.id].tint}`} onClick={() => open(entry)}>
                      <GroupIcon group={group.id} /> {translate(entry.label)}
                    </button>
                  ))}
                </div>
              </section>
            )}
            {shown.length === 0 && lowered && (
              <div className="empty" role="status">
                <b>{translateWith('No report matches “{0}”', search.trim())}</b>
                <div className="muted">{translate('Try a simpler word, or look under another heading.')}</div>
              </div>
            )}
            {shown.map((g) => (
              <section key={g.id} className="rp-sec" aria-label={translate(g.group)}>
                <div className="rp-sec-head"><h2>{translate(g.group)}</h2><span className="muted">{translate(g.about)}</span></div>
                <div className="rp-grid">
                  {g.entries.map((e) => (
                    <ReportCardTile key={reportEntryId(e) ?? e.label} entry={e} group={g.id} pinned={pinIds.includes(reportEntryId(e) ?? '')}
                      missing={missing !== null && missing === reportEntryId(e)} onOpen={() => open(e)} onStar={star} />
                  ))}
                </div>
              </section>
            ))}
          </>
        )}
      </div>
    </div>
  );
}

function ReportCardTile({ entry, group, pinned, missing, onOpen, onStar }: {
  entry: ReportEntry; group: ReportGroupId; pinned: boolean; missing: boolean; onOpen: () => void; onStar: (id: string) => void;
}) {
  const id = reportEntryId(entry);
  const label = translate(entry.label);
  return (
    <div className={`rp-card rp-t-${REPORT_GROUP_LOOKS[group].tint}`}>
      <button type="button" className="rp-card-open" onClick={onOpen}>
        <span className="rp-tile" aria-hidden="true"><GroupIcon group={group} /></span>
        <span className="rp-card-text">
          <span className="rp-card-label">{label}</span>
          <span className="rp-card-hint">{translate(entry.hint)}</span>
          {entry.where && <span className="rp-card-where">{translate(entry.where)}</span>}
          {missing && <span className="rp-card-where" role="status">{translate('This screen is not in this build yet.')}</span>}
        </span>
      </button>
      {id && (
        <button type="button" className="rp-star" aria-pressed={pinned} aria-label={pinned ? translateWith('Unpin {0}', label) : translateWith('Pin {0}', label)}
          onClick={() => onStar(id)}>{pinned ? '★' : '☆'}</button>
      )}
    </div>
  );
}

function RunnerOf({ entryKey, shop, go, onSignedOut, business }: {
  entryKey: string; shop: string; go?: (r: Route) => void; onSignedOut?: () => void; business: ReportsBusiness | null;
}) {
  const runner = runnerOf(entryKey);
  if (runner.kind === 'trade') return <TradeReportDispatch reportKey={runner.id} go={go} onSignedOut={onSignedOut} />;
  if (runner.kind === 'insight') {
    const insightShop = business?.tradeName || business?.legalName || translate('our shop');
    return <InsightReport report={runner.key} shop={insightShop} onSignedOut={onSignedOut} />;
  }
  if (runner.kind === 'category') {
    return (
      <div className="card" style={{ padding: 16 }}>
        <button type="button" className="btn primary" onClick={() => go?.({ name: 'itemCategories' })}>{translate('Open item categories')}</button>
      </div>
    );
  }
  switch (runner.key) {
    case 'hsn-summary': return <HsnSummaryReport onSignedOut={onSignedOut} />;
    case 'expense-category': return <ExpenseCategoryReport onSignedOut={onSignedOut} />;
    case 'all-parties': return <PartyBalancesReport shop={shop} onSignedOut={onSignedOut} />;
    case 'party-statement': return <PartyStatementReport shop={shop} onSignedOut={onSignedOut} />;
    case 'party-totals': return <PartyTotalsReport shop={shop} onSignedOut={onSignedOut} />;
    default: return <BuiltInReport report={runner.key} shop={shop} onSignedOut={onSignedOut} />;
  }
}
