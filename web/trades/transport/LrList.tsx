// The list of lorry receipts: status tabs, search (a scanned LR link opens the LR), filters, the
// spreadsheet, ticks for one freight bill, and the truck sheet and branch panels above it.
import { useEffect, useMemo, useState } from 'react';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney, istDay } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { toCsv, saveTextFile } from '../../shell/kit/csv';
import type { Route } from '../../shell/frame/route';
import { mixedBillTo } from '../rules/lorry';
import { OfflineNotice } from '../desk/OfflineNotice';
import { useKeepStatus } from '../../shell/kit/KeepPanel';
import { currentBusinessId } from '../../cloud/session';
import { getFreightService, listConsignmentNotes, makeFreightBill, setFreightService } from './api';
import {
  LR_LATE_AFTER_DAYS, PAYMENT_LABELS, billToName, canBillLr, isBilled, lrCsvRows, lrDaysLate, lrFilterParams, parseLrScan,
  type LorryReceipt, type LrFilters,
} from './lrRules';
import { LR_NOUN, StatusPill } from './parts';
import { BranchesPanel } from './BranchesPanel';
import { TruckSheetsPanel } from './TruckSheetsPanel';

const TABS = [
  ['all', markText('All')], ['unbilled', markText('Not billed')], ['BOOKED', markText('Booked')], ['IN_TRANSIT', markText('In transit')], ['overdue', markText('Overdue for delivery')],
  ['DELIVERED', markText('Delivered')], ['CANCELLED', markText('Cancelled')],
] as const;
const NO_FILTERS: LrFilters = { from: '', to: '', vehicleNo: '', fromPlace: '', toPlace: '' };

export function LrList({ open, go }: { open: (r: Partial<Route>) => void; go: (r: Route) => void }) {
  const [tab, setTab] = useState<string>('all');
  const [typed, setTyped] = useState('');
  const [search, setSearch] = useState('');
  const [filters, setFilters] = useState<LrFilters>(NO_FILTERS);
  const [ticked, setTicked] = useState<Record<string, LorryReceipt>>({});
  const [panel, setPanel] = useState<{ trucks: boolean; branches: boolean }>({ trucks: false, branches: false });
  const [billing, setBilling] = useState<{ busy: boolean; error: string | null }>({ busy: false, error: null });
  const [serviceNote, setServiceNote] = useState<string | null>(null);

  useEffect(() => { const t = setTimeout(() => setSearch(typed.trim()), 300); return () => clearTimeout(t); }, [typed]);

  const query = useMemo(() => ({
    ...(tab !== 'all' && tab !== 'overdue' ? { status: tab } : {}),
    ...(search ? { search } : {}),
    ...lrFilterParams({ ...filters, overdue: tab === 'overdue' }),
  }), [tab, search, filters]);
  // A booking kept offline is listed once it has been sent: the list is read again as the queue empties.
  const waiting = useKeepStatus(currentBusinessId())?.waiting.length ?? 0;
  const list = useLoad(() => listConsignmentNotes(query), [JSON.stringify(query), waiting]);
  const service = useLoad(() => getFreightService(), []);
  const today = istDay();
  const rows = list.data ?? [];
  const tickedList = Object.values(ticked);
  const filtered = Object.values(filters).some((v) => typeof v === 'string' && v.trim());

  const onEnter = () => {
    const scan = parseLrScan(typed);
    if (scan && 'id' in scan) { setTyped(''); open({ id: scan.id }); }
  };
  const bill = async () => {
    setBilling({ busy: true, error: null });
    try {
      const invoiceId = await makeFreightBill(tickedList.map((r) => r.id));
      go({ name: 'invoice', id: invoiceId });
    } catch (e) {
      setBilling({ busy: false, error: e instanceof Error && e.message ? e.message : translate('Could not make the freight bill') });
      return;
    }
    setBilling({ busy: false, error: null });
  };
  const exportCsv = () => saveTextFile(`lorry-receipts-${today}.csv`, `\uFEFF${toCsv(lrCsvRows(rows, today))}`, 'text/csv');
  const setFilter = (k: keyof LrFilters, v: string) => setFilters((f) => ({ ...f, [k]: v }));

  return (
    <div className="lr-desk">
      <div className="lr-head">
        <div>
          <h2>{translate('Lorry receipts')}</h2>
          <div className="muted">{translate('Every consignment you carry: who sent it, to whom, on which truck, and the freight. Make the freight bill from one or more of them.')}</div>
        </div>
        <div className="lr-actions">
          <button type="button" className="btn" onClick={() => setPanel((p) => ({ ...p, trucks: !p.trucks }))}>
            {panel.trucks ? translate('Hide truck sheets') : translate('Truck sheets')}
          </button>
          <button type="button" className="btn" onClick={() => setPanel((p) => ({ ...p, branches: !p.branches }))}>
            {panel.branches ? translate('Hide branches') : translate('Branches')}
          </button>
          <button type="button" className="btn primary" onClick={() => open({ mode: 'new' })}>{translate('+ New LR')}</button>
        </div>
      </div>
      <OfflineNotice what={translate(LR_NOUN)} />
      {panel.trucks && <TruckSheetsPanel />}
      {panel.branches && <BranchesPanel />}

      <div className="card lr-billbar" style={{ padding: '10px 14px' }}>
        <div className="between" style={{ gap: 10, flexWrap: 'wrap' }}>
          <span>{tickedList.length === 0 ? translate('Tick the LRs of one party to bill their freight together.')
            : translateWith('{0} LR(s) ticked for one freight bill.', tickedList.length)}</span>
          <button type="button" className="btn primary" disabled={tickedList.length === 0 || billing.busy || mixedBillTo(tickedList)} onClick={() => void bill()}>
            {billing.busy ? translate('Working…') : translate('Make freight bill')}
          </button>
        </div>
        {mixedBillTo(tickedList) && <div className="lr-warn">{translate('These LRs are billed to different parties. One freight bill is for one party.')}</div>}
        {billing.error && <div className="error" role="alert">{billing.error}</div>}
      </div>

      {service.data && service.data.items.length >= 2 && (
        <label className="lr-field" style={{ maxWidth: 420 }}>
          <span className="lr-label">{translate('Freight bills use this service')}</span>
          <select value={service.data.serviceItemId ?? ''} onChange={(e) => {
            const v = e.target.value || null;
            setFreightService(v).then(() => { setServiceNote(translate('Saved. New freight bills use it; bills already made keep theirs.')); service.reload(); },
              (err: unknown) => setServiceNote(err instanceof Error && err.message ? err.message : translate('Could not save that choice')));
          }}>
            <option value="">{translate('The oldest one')}</option>
            {service.data.items.map((s) => <option key={s.id} value={s.id}>{s.sacCode ? `${s.name} · ${s.sacCode}` : s.name}</option>)}
          </select>
          {serviceNote && <span className="muted lr-hint">{serviceNote}</span>}
        </label>
      )}

      <div className="lr-tabs" role="group">
        {TABS.map(([k, label]) => <button key={k} type="button" className="btn" aria-pressed={tab === k} onClick={() => setTab(k)}>{translate(label)}</button>)}
      </div>
      {tab === 'overdue' && <div className="muted">{translateWith('Still booked or on the road more than {0} days after the LR date. The oldest is first.', LR_LATE_AFTER_DAYS)}</div>}
      <input type="search" value={typed} placeholder={translate('LR no., party, place, vehicle, driver, goods or e-way no.')}
        aria-label={translate('LR no., party, place, vehicle, driver, goods or e-way no.')}
        onChange={(e) => setTyped(e.target.value)} onKeyDown={(e) => { if (e.key === 'Enter') onEnter(); }} />
      <div className="lr-filters">
        <label className="lr-field"><span className="lr-label">{translate('From date')}</span><input type="date" value={filters.from} onChange={(e) => setFilter('from', e.target.value)} /></label>
        <label className="lr-field"><span className="lr-label">{translate('To date')}</span><input type="date" value={filters.to} onChange={(e) => setFilter('to', e.target.value)} /></label>
        <label className="lr-field"><span className="lr-label">{translate('Vehicle no.')}</span><input maxLength={20} value={filters.vehicleNo} onChange={(e) => setFilter('vehicleNo', e.target.value)} /></label>
        <label className="lr-field"><span className="lr-label">{translate('From place')}</span><input maxLength={80} value={filters.fromPlace} onChange={(e) => setFilter('fromPlace', e.target.value)} /></label>
        <label className="lr-field"><span className="lr-label">{translate('To place')}</span><input maxLength={80} value={filters.toPlace} onChange={(e) => setFilter('toPlace', e.target.value)} /></label>
        <div className="lr-actions">
          {filtered && <button type="button" className="btn" onClick={() => setFilters(NO_FILTERS)}>{translate('Clear filters')}</button>}
          <button type="button" className="btn" disabled={rows.length === 0} onClick={() => void exportCsv()}>{translate('Download as spreadsheet')}</button>
        </div>
      </div>

      {list.error && !list.data && <div className="error" role="alert">{list.error}</div>}
      {list.data && rows.length === 0 && (
        search ? <div className="muted">{translateWith('No LR matches "{0}".', search)}</div>
          : filtered || tab !== 'all' ? <div className="muted">{translate('No lorry receipts here.')}</div>
            : (
              <div className="card empty" style={{ padding: 24, textAlign: 'center' }}>
                <div style={{ fontSize: 32 }} aria-hidden>🚚</div>
                <div style={{ fontWeight: 600 }}>{translate('No lorry receipts yet')}</div>
                <div className="muted">{translate('Book an LR when you take goods to carry: the sender, the receiver, the route, the truck and the freight. Bill the freight from it later.')}</div>
                <div className="muted">{translate('e.g. Ahmedabad → Surat · 40 bags of cement')}</div>
                <button type="button" className="btn primary" onClick={() => open({ mode: 'new' })}>{translate('+ New LR')}</button>
              </div>
            )
      )}
      {rows.length > 0 && (
        <div className="lr-table-wrap card" style={{ padding: 0 }}>
          <table className="table lr-table" style={{ width: '100%' }}>
            <thead>
              <tr><th /><th>{translate('LR')}</th><th>{translate('From → To')}</th><th>{translate('Bill to')}</th><th>{translate('Vehicle no.')}</th>
                <th className="num">{translate('Freight')}</th><th>{translate('Status')}</th></tr>
            </thead>
            <tbody>
              {rows.map((r) => {
                const late = lrDaysLate(r, today);
                return (
                  <tr key={r.id} className="lr-row" data-testid={`lr-row-${r.number ?? r.id}`} onClick={() => open({ id: r.id })}>
                    <td onClick={(e) => e.stopPropagation()}>
                      <input type="checkbox" aria-label={translateWith('Pick {0} for a freight bill', r.number ?? '')} disabled={!canBillLr(r)}
                        checked={!!ticked[r.id]} onChange={(e) => setTicked((t) => {
                          const next = { ...t };
                          if (e.target.checked) next[r.id] = r; else delete next[r.id];
                          return next;
                        })} />
                    </td>
                    <td><strong>{r.number}</strong><span className="lr-sub">{(r.lrDate ?? '').slice(0, 10)}</span></td>
                    <td>{r.fromPlace} → {r.toPlace}</td>
                    <td>{billToName(r)}<span className="lr-sub">{r.paymentBasis ? translate(PAYMENT_LABELS[r.paymentBasis]) : ''}</span></td>
                    <td>{r.vehicleNo ?? ''}</td>
                    <td className="num">{formatMoney(r.totalPaise ?? r.freightPaise ?? 0)}</td>
                    <td>
                      <StatusPill status={r.status} />
                      {late > 0 && <span className="lr-late">{translateWith('{0} days late', late)}</span>}
                      {isBilled(r) && <span className="lr-sub">{translate('Billed')}</span>}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      )}
    </div>
  );
}
