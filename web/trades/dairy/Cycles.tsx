// Payment cycles: the preview of what each farmer is owed up to a day, making the cycles, and the
// cycles to pay, paid and cancelled with their statements and the period's payment sheet.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney, isoDateText, istDay } from '../../shell/format';
import { useOnline } from '../../shell/state/hooks';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { ShareFile } from '../desk/ShareFile';
import {
  CYCLE_STATUSES, PAY_SOURCES, lastCycleRange, litresText, sheetFileName, statementFileName, voidReason,
  type CyclePreviewRow, type CycleStatus, type PaySource, type PaymentCycle,
} from './dairyRules';
import { Field, errorText, type DeskProps } from './parts';

const OFFLINE = markText('Making and paying a cycle needs the internet. Connect and try again.');
const isDay = (d: string) => /^\d{4}-\d{2}-\d{2}$/.test(d);

export function Cycles({ onSignedOut }: DeskProps) {
  const today = istDay();
  const online = useOnline();
  const [range, setRange] = useState(() => lastCycleRange(today));
  const [status, setStatus] = useState<CycleStatus>('MADE');
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const rangeOk = isDay(range.from) && isDay(range.to) && range.from <= range.to && range.to <= today;
  const preview = useLoad(async () => (online && isDay(range.to) && range.to <= today
    ? itemsOf<CyclePreviewRow>(await tradeCalls.getDairyCyclesPreview({ upto: range.to })) : null), [range.to, online], onSignedOut);
  const cycles = useLoad(async () => itemsOf<PaymentCycle>(await tradeCalls.listDairyCycles({ status })), [status], onSignedOut);
  const rows = preview.data ?? [];

  const act = async (fn: () => Promise<unknown>) => {
    setBusy(true); setErr(null);
    try { await fn(); preview.reload(); cycles.reload(); } catch (e) { setErr(errorText(e)); } finally { setBusy(false); }
  };
  const make = () => {
    if (!window.confirm(translateWith('Make {0} payment cycles for milk up to {1}?', rows.length, isoDateText(range.to)))) return;
    void act(() => tradeCalls.createDairyCycle({ from: range.from, to: range.to }));
  };

  return (
    <div>
      {err && <div className="error" role="alert" style={{ marginBottom: 10 }}>{err}</div>}
      <div className="card" style={{ padding: '14px 16px', borderRadius: 14, marginBottom: 14 }}>
        <div style={{ fontWeight: 600, marginBottom: 10 }}>{translate('Make the payment cycle')}</div>
        <div className="row" style={{ gap: 12, flexWrap: 'wrap', alignItems: 'flex-end' }}>
          <Field label={translate('From')}><input type="date" name="from" value={range.from} max={range.to} onChange={(e) => setRange((r) => ({ ...r, from: e.target.value }))} /></Field>
          <Field label={translate('To')}><input type="date" name="to" value={range.to} min={range.from} max={today} onChange={(e) => setRange((r) => ({ ...r, to: e.target.value }))} /></Field>
          <button type="button" className="btn primary" disabled={busy || !online || rows.length === 0 || !rangeOk} onClick={make}>{translate('Make the cycles')}</button>
        </div>
        <div style={{ marginTop: 12 }}>
          {!online ? <div className="notice">{translate(OFFLINE)}</div> : (
            <Loaded load={preview}>{(items) => (!items?.length ? <div className="muted">{translate('No milk is waiting to be paid up to that day.')}</div> : (
              <div style={{ overflowX: 'auto' }}>
                <table className="table dairy-preview">
                  <thead><tr>{[markText('Farmer'), markText('Litres'), markText('Milk value'), markText('Recovered'), markText('Net to pay'), markText('Dues left')].map((h, i) => <th key={h} className={i ? 'num' : undefined}>{translate(h)}</th>)}</tr></thead>
                  <tbody>{items.map((r) => (
                    <tr key={r.farmerContactId} data-farmer={r.farmerContactId}>
                      <td>{r.farmerName ?? '—'}</td><td className="num">{litresText(r.litresMl)}</td><td className="num">{formatMoney(r.milkPaise)}</td>
                      <td className="num">{formatMoney(r.feedPaise + r.otherPaise)}</td><td className="num"><b>{formatMoney(r.netPaise)}</b></td>
                      <td className="num">{r.dueLeftPaise ? formatMoney(r.dueLeftPaise) : ''}</td>
                    </tr>
                  ))}</tbody>
                </table>
              </div>
            ))}</Loaded>
          )}
        </div>
      </div>

      <div className="between" style={{ gap: 10, flexWrap: 'wrap', marginBottom: 10, alignItems: 'flex-start' }}>
        <div className="row" style={{ gap: 6, flexWrap: 'wrap' }} role="tablist" aria-label={translate('Payment cycles')}>
          {CYCLE_STATUSES.map((s) => (
            <button key={s.key} type="button" role="tab" aria-selected={status === s.key} className={`btn${status === s.key ? ' primary' : ''}`}
              onClick={() => setStatus(s.key)}>{translate(s.word)}</button>
          ))}
        </div>
      </div>
      {rangeOk && (
        <div className="card" style={{ padding: '12px 14px', borderRadius: 14, marginBottom: 12 }}>
          <div style={{ fontWeight: 600, marginBottom: 8 }}>{translate('Payment sheet')}</div>
          <ShareFile label={translate('Payment sheet')} subject={translateWith('Milk payment sheet {0} to {1}', range.from, range.to)}
            message={translateWith('Milk payment sheet {0} to {1}.', range.from, range.to)}
            getFile={async () => ({ blob: await tradeCalls.downloadDairyCyclesSheet({ from: range.from, to: range.to }), name: sheetFileName(range.from, range.to) })} />
        </div>
      )}
      <Loaded load={cycles}>{(list) => (list.length === 0 ? <div className="card muted" style={{ padding: '18px 16px', borderRadius: 14 }}>{translate('No cycles here.')}</div> : (
        <div style={{ display: 'grid', gap: 12 }}>
          {list.map((c) => <CycleCard key={c.id} c={c} busy={busy} online={online} act={act} />)}
        </div>
      ))}</Loaded>
    </div>
  );
}

function CycleCard({ c, busy, online, act }: { c: PaymentCycle; busy: boolean; online: boolean; act: (fn: () => Promise<unknown>) => Promise<void> }) {
  const [source, setSource] = useState<PaySource>('CASH');
  const st = CYCLE_STATUSES.find((s) => s.key === c.status);
  const recovered = c.feedPaise + c.otherPaise;
  const pay = () => {
    if (!window.confirm(translateWith('Pay {0} to {1}?', formatMoney(c.netPaise), c.farmerName ?? ''))) return;
    void act(() => tradeCalls.payDairyCycle(c.id, { source }));
  };
  const cancel = () => {
    const reason = voidReason(window.prompt(translate('Why is this cycle cancelled?')));
    if (reason) void act(() => tradeCalls.cancelDairyCycle(c.id, { reason }));
  };
  return (
    <div className="card dairy-cycle" data-cycle={c.id} style={{ padding: '14px 16px', borderRadius: 14 }}>
      <div className="between" style={{ gap: 10, flexWrap: 'wrap' }}>
        <div style={{ fontWeight: 600 }}>{`${c.number} · ${c.farmerName ?? ''}`}</div>
        <span className={`pill ${st?.tone ?? 'neutral'}`}>{translate(st?.word ?? c.status)}{c.status === 'PAID' && c.paidOn ? ` · ${isoDateText(c.paidOn)}` : ''}</span>
      </div>
      <div style={{ fontSize: 12.5, marginTop: 6 }} data-testid="cycle-figures">
        {`${isoDateText(c.periodFrom)}–${isoDateText(c.periodTo)} · ${litresText(c.litresMl)} ${translate('Litres')} · ${translate('Milk value')} ${formatMoney(c.milkPaise)}`}
        {recovered > 0 ? ` · ${translate('Recovered')} ${formatMoney(recovered)}` : ''}
        {' · '}<b>{`${translate('Net to pay')} ${formatMoney(c.netPaise)}`}</b>
      </div>
      <div style={{ marginTop: 10 }}>
        <ShareFile label={translate('Statement')} subject={translateWith('Milk payment statement {0}', c.number)}
          message={translateWith('Namaste {0}, your milk payment statement {1}.', c.farmerName ?? '', c.number)}
          getFile={async () => ({ blob: await tradeCalls.downloadDairyCycleStatement(c.id), name: statementFileName(c.number) })} />
      </div>
      {c.status === 'MADE' && (
        <div className="row" style={{ gap: 10, marginTop: 10, flexWrap: 'wrap', alignItems: 'flex-end' }}>
          <Field label={translate('Paid by')}>
            <select name="source" value={source} onChange={(e) => setSource(e.target.value as PaySource)}>{PAY_SOURCES.map((s) => <option key={s.key} value={s.key}>{translate(s.word)}</option>)}</select>
          </Field>
          <button type="button" className="btn primary" disabled={busy || !online} onClick={pay}>{translate('Mark paid')}</button>
          <button type="button" className="btn danger" disabled={busy || !online} onClick={cancel}>{translate('Cancel the cycle')}</button>
        </div>
      )}
    </div>
  );
}

