// The shift control of the counter's top bar: open a shift with its cash, close it with the count,
// and the shift report the cloud works out.
import { useEffect, useState, type ReactNode } from 'react';
import { markText, translate, translateWith } from '../i18n/translate';
import { Modal } from '../shell/kit/Modal';
import { dateTimeText, formatMoney, toPaise } from '../shell/format';
import { randomUuid } from '../cloud/ids';
import { counterShiftReport } from '../cloud/endpoints/counter';
import type { CounterRules } from './config';
import { LazyExportButtons } from '../reports/LazyExportButtons';
import { shiftReportTable } from './shiftReportTable';
import {
  discardShift, isShiftClosed, isShiftOpen, onShiftChange, pushShift, readShift, recordShiftClose, shiftWaiting, startShift,
  writeShift, type ShiftReport,
} from './shift';

const TENDER_WORDS: Record<string, string> = {
  CASH: markText('Cash'), UPI: markText('UPI'), CARD: markText('Card'), BANK_TRANSFER: markText('Bank transfer'), BANK: markText('Bank transfer'),
};

const tenderWord = (mode: string): string => (TENDER_WORDS[mode] ? translate(TENDER_WORDS[mode]) : mode);

export function ShiftReportView({ report }: { report: ShiftReport }) {
  const s = report.sales ?? { issuedTotalPaise: 0, issuedCount: 0, cancelledCount: 0 };
  const c = report.cash ?? { openingFloatPaise: 0, cashTakenPaise: 0, expectedPaise: 0, countedPaise: null, differencePaise: null };
  const row = (label: string, value: string, bold = false) => (
    <div className="between pos-shift-row"><span>{label}</span>{bold ? <strong>{value}</strong> : <span>{value}</span>}</div>
  );
  return (
    <div className="pos-shift-report">
      {row(translate('Sales'), formatMoney(s.issuedTotalPaise))}
      <div className="pos-note">
        {translateWith('{0} bills', s.issuedCount)}{s.cancelledCount > 0 ? ` · ${translateWith('{0} cancelled', s.cancelledCount)}` : ''}
      </div>
      {(report.tenders ?? []).filter((t) => t.count > 0 || t.amountPaise !== 0).map((t) => (
        <div key={t.mode} className="between pos-shift-row">
          <span>{TENDER_WORDS[t.mode] ? translate(TENDER_WORDS[t.mode]) : t.mode} · {t.count}</span><span>{formatMoney(t.amountPaise)}</span>
        </div>
      ))}
      {report.refundedPaise > 0 && row(translate('Refunded'), formatMoney(report.refundedPaise))}
      <hr />
      {row(translate('Opening cash'), formatMoney(c.openingFloatPaise))}
      {row(translate('Cash taken'), formatMoney(c.cashTakenPaise))}
      {row(translate('Cash expected'), formatMoney(c.expectedPaise))}
      {c.countedPaise !== null && c.countedPaise !== undefined && row(translate('Cash counted'), formatMoney(c.countedPaise))}
      {c.differencePaise !== null && c.differencePaise !== undefined && row(translate('Difference'), formatMoney(c.differencePaise), true)}
    </div>
  );
}

function CashDialog({ title, field, note, offlineNote, button, onClose, onSave, required, above }: {
  title: string; field: string | null; note?: string | null; offlineNote: string | null; button: string;
  onClose: () => void; onSave: (paise: number) => Promise<void>; required: boolean; above?: ReactNode;
}) {
  const [text, setText] = useState('');
  const [saving, setSaving] = useState(false);
  const paise = text.trim() === '' ? (required ? null : 0) : toPaise(text);
  const ok = !saving && paise !== null && paise >= 0;
  const save = async () => {
    if (!ok) return;
    setSaving(true);
    try { await onSave(paise as number); } finally { setSaving(false); }
  };
  return (
    <Modal title={title} onClose={onClose}>
      <div className="pos-dlg">
        {above}
        {note && <p className="pos-note">{note}</p>}
        {field && (
          <label className="field"><span>{field}</span>
            <input autoFocus inputMode="decimal" aria-label={field} value={text} onChange={(e) => setText(e.target.value)}
              onKeyDown={(e) => { if (e.key === 'Enter') { e.preventDefault(); void save(); } }} />
          </label>
        )}
        {offlineNote && <p className="pos-notice">{offlineNote}</p>}
        <div className="pos-save">
          <button type="button" className="btn primary" disabled={!ok} onClick={() => { void save(); }}>{button}</button>
        </div>
      </div>
    </Modal>
  );
}

export function useShift(shop: string | null) {
  const [, tick] = useState(0);
  useEffect(() => onShiftChange(() => tick((n) => n + 1)), []);
  return readShift(shop);
}

export interface ShiftButtonProps {
  shop: string | null;
  rules: Pick<CounterRules, 'askOpeningCash' | 'blindClose'>;
  online: boolean;
  stationName: string;
  staffId: string | null;
  /** Runs the discard of a refused shift once a manager allows it. */
  askManager: (run: () => void) => void;
  onChanged?: () => void;
}

type Open = 'open' | 'close' | 'report' | null;

export function ShiftButton({ shop, rules, online, stationName, staffId, askManager, onChanged }: ShiftButtonProps) {
  const shift = useShift(shop);
  const [open, setOpen] = useState<Open>(null);
  const [live, setLive] = useState<ShiftReport | null>(null);
  // Catch up when first shown online and each time the computer comes online.
  // The counter hears of it only when the push changed the shift: each news draws the counter again.
  useEffect(() => {
    if (!online) return;
    const before = JSON.stringify(readShift(shop) ?? null);
    void pushShift(shop).then(() => { if (JSON.stringify(readShift(shop) ?? null) !== before) onChanged?.(); });
  }, [online, shop]);
  useEffect(() => {
    setLive(null);
    if (open !== 'close' || rules.blindClose || !online || !shift?.id) return;
    let alive = true;
    counterShiftReport(shift.id).then((r) => { if (alive) setLive(r as ShiftReport); }, () => {});
    return () => { alive = false; };
  }, [open, rules.blindClose, online, shift?.id]);

  const openNow = isShiftOpen(shift);
  let label = translate('Open shift');
  if (openNow) label = shiftWaiting(shift) || shift?.refused ? translate('Shift (waiting for the internet)') : translate('Close shift');
  else if (shift && isShiftClosed(shift)) label = translate('Last shift report');
  const press = () => setOpen(!shift ? 'open' : openNow ? 'close' : 'report');
  const changed = () => onChanged?.();
  const refusal = shift?.refused ? (
    <div className="pos-notice" role="alert">
      <p>{translateWith('Quorvel refused this shift: {0}', shift.refused.message || translate('Could not save'))}</p>
      <button type="button" className="btn" onClick={() => askManager(() => { void discardShift(shop).then(() => { setOpen(null); changed(); }); })}>
        {translate('Discard this shift')}
      </button>
    </div>
  ) : null;

  return (
    <>
      <button type="button" className="btn pos-shift-btn" data-shift-control="true" onClick={press}>{label}</button>
      {open === 'open' && (
        <CashDialog title={translate('Open shift')} button={translate('Open shift')} required={false}
          field={rules.askOpeningCash ? translate('Cash in the drawer now') : null}
          offlineNote={online ? null : translate('No internet. The shift starts on this computer now and is recorded online when the connection is back. You can keep selling.')}
          onClose={() => setOpen(null)}
          onSave={async (paise) => {
            await startShift(shop, stationName, rules.askOpeningCash ? paise : 0, staffId, randomUuid());
            setOpen(null);
            changed();
          }} />
      )}
      {open === 'close' && (
        <CashDialog title={translate('Close shift')} button={translate('Close shift')} required field={translate('Cash counted in the drawer')}
          above={<>{refusal}{live && !rules.blindClose && <ShiftReportView report={live} />}</>}
          note={rules.blindClose ? translate('Count the cash in the drawer. The expected amount is shown after you close.') : null}
          offlineNote={online ? null : translate('No internet. The count is kept on this computer and the shift closes online when the connection is back.')}
          onClose={() => setOpen(null)}
          onSave={async (paise) => {
            const r = await recordShiftClose(shop, paise, staffId);
            changed();
            setOpen(r && isShiftClosed(r) ? 'report' : null);
          }} />
      )}
      {open === 'report' && shift?.report && (
        <Modal title={translate('Shift report')} wide onClose={() => setOpen(null)}>
          <ShiftReportView report={shift.report} />
          <LazyExportButtons table={shiftReportTable(shift.report, tenderWord, `${shift.stationName} · ${dateTimeText(shift.openedAt)}`)} />
          <div className="pos-save">
            <button type="button" className="btn primary" autoFocus
              onClick={() => { void writeShift(shop, null).then(() => { setOpen(null); changed(); }); }}>{translate('Done')}</button>
          </div>
        </Modal>
      )}
    </>
  );
}
