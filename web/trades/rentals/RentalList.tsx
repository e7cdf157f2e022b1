// The list of rental bookings: the tabs with their open counts, the search (sent 300 ms after the
// last key), Enter looking the text up as a booking's tag, and one row per booking.
import { useState } from 'react';
import { markText, translate, translateWith } from '../../i18n/translate';
import type { Route } from '../../shell/frame/route';
import { EmptyState } from '../../shell/kit/EmptyState';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { ListTabs } from '../../billing/editor/layout';
import { OfflineNotice } from '../desk/OfflineNotice';
import { useSettledText } from '../tickets/TicketList';
import { listRentals, type ListTab } from './api';
import { failureText, momentText, StatusPill } from './parts';
import { bookingOfTag, cleanTag } from './rentalRules';

const TABS: readonly { value: ListTab; word: string; count?: 'BOOKED' | 'OUT' }[] = [
  { value: 'open', word: markText('Open') }, { value: 'BOOKED', word: markText('Booked ({0})'), count: 'BOOKED' },
  { value: 'OUT', word: markText('Out ({0})'), count: 'OUT' }, { value: 'RETURNED', word: markText('Returned') },
  { value: 'CANCELLED', word: markText('Cancelled') }, { value: 'all', word: markText('All') },
];

export function RentalList({ dueBack, open }: { dueBack: boolean; open: (r: Partial<Route>) => void }) {
  const [tab, setTab] = useState<ListTab>(dueBack ? 'OUT' : 'open');
  const [search, setSearch] = useState('');
  const [tagLine, setTagLine] = useState<string | null>(null);
  const asked = useSettledText(search);
  const load = useLoad(() => listRentals(tab, asked), [tab, asked]);
  const counts = load.data?.openCounts;
  const rows = load.data?.items;
  const lookUp = async () => {
    const tag = cleanTag(search);
    if (!tag) return;
    try {
      const hit = bookingOfTag((await listRentals('all', tag)).items, tag);
      if (hit) open({ id: hit.id });
      else setTagLine(translateWith('No booking has the tag {0}.', tag));
    } catch (e) {
      setTagLine(failureText(e));
    }
  };
  const tabs = TABS.map((t) => ({
    value: t.value,
    label: t.count ? (counts ? translateWith(t.word, counts[t.count] ?? 0) : translate(t.word).replace(/\s*\(\{0\}\)/, '')) : translate(t.word),
  }));
  return (
    <div className="tk-desk" data-rentals>
      <div className="between" style={{ gap: 12, flexWrap: 'wrap', alignItems: 'flex-start' }}>
        <div>
          <h2 style={{ margin: '0 0 4px' }}>{translate('Rental bookings')}</h2>
          <div className="muted" style={{ maxWidth: 720 }}>{translate('What goes out, when it comes back, the deposit and the rent.')}</div>
        </div>
        <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
          <button type="button" className="btn" onClick={() => { setTab('OUT'); open({ tab: 'due' }); }}>{translate('Due back')}</button>
          <button type="button" className="btn primary" onClick={() => open({ mode: 'new' })}>{translate('+ New booking')}</button>
        </div>
      </div>
      <OfflineNotice what={translate('Rental bookings')} />
      <div className="card tk-card">
        <div className="between" style={{ gap: 10, flexWrap: 'wrap', marginBottom: 10 }}>
          <ListTabs options={tabs} value={tab} onChange={setTab} />
          <input type="search" aria-label={translate('Booking no., customer or venue')} placeholder={translate('Booking no., customer or venue')}
            value={search} style={{ flex: '0 1 320px', minWidth: 0 }}
            onChange={(e) => { setSearch(e.target.value); setTagLine(null); }}
            onKeyDown={(e) => { if (e.key === 'Enter') { e.preventDefault(); void lookUp(); } }} />
        </div>
        {tagLine && <div className="error" role="alert">{tagLine}</div>}
        {load.slow && !rows && <SlowBanner />}
        {rows ? (rows.length === 0 ? (
          asked.trim() ? <div className="muted">{translateWith('No booking matches "{0}".', asked.trim())}</div>
            : tab !== 'open' ? <div className="muted">{translate('No bookings here.')}</div>
              : <EmptyState glyph="⛺" title={translate('No open bookings')}
                body={translate('Write down what goes out, to whom and when it comes back. Take a deposit, record the return, and make the bill from the booking.')}
                example={translate('e.g. Shamiyana 20x20 for a wedding, 2 days')}
                cta={translate('+ New booking')} onCta={() => open({ mode: 'new' })} />
        ) : (
          <div className="tk-scroll">
            <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
              <thead>
                <tr>{[translate('Booking'), translate('Customer'), translate('Goes out'), translate('Due back'), translate('Status')]
                  .map((h) => <th key={h} style={{ textAlign: 'left' }}>{h}</th>)}</tr>
              </thead>
              <tbody>
                {rows.map((r) => (
                  <tr key={r.id} className="tk-row" tabIndex={0} onClick={() => open({ id: r.id })} onKeyDown={(e) => { if (e.key === 'Enter') open({ id: r.id }); }}>
                    <td><div style={{ fontWeight: 600 }}>{r.number}</div>{r.siteAddress && <div className="muted">{r.siteAddress}</div>}</td>
                    <td>{r.customerName}</td>
                    <td>{momentText(r.wentOutAt ?? r.outAt)}</td>
                    <td>{momentText(r.dueBackAt)}{r.overdue && <> <span className="pill danger">{translate('Overdue')}</span></>}</td>
                    <td><StatusPill status={r.status} /></td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )) : load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <SkeletonRows count={5} />}
      </div>
    </div>
  );
}
