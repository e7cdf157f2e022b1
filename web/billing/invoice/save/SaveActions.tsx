// The editor's actions card: the "This bill" ticks (don't send, paid now with its tenders) and the
// save buttons, each of which saves the bill and says where the clerk goes next.
import { useState } from 'react';
import './save.css';
import { translate } from '../../../i18n/translate';
import { Modal } from '../../../shell/kit/Modal';
import { addTender, amountBad, MORE_TENDERS_MAX, PAY_MODES, payNowChip, payNowValid, type PayNow, type PayNowTender } from './payNow';
import type { SaveAction } from './saveBill';

export interface SaveActionsProps {
  isNew: boolean;
  online: boolean;
  /** The save gate holds, no save is under way and a reopened bill has loaded. */
  ready: boolean;
  busy: SaveAction | null;
  ewayOn: boolean;
  dontSend: boolean;
  onDontSend: (v: boolean) => void;
  payNow: PayNow;
  onPayNow: (p: PayNow) => void;
  totalPaise: number | null;
  note?: string;
  onSave: (a: SaveAction) => void;
}

function ModeSelect({ t, label, onChange }: { t: PayNowTender; label: string; onChange: (t: PayNowTender) => void }) {
  return (
    <select aria-label={label} value={t.source} onChange={(e) => onChange({ ...t, source: e.target.value })}>
      {PAY_MODES.map((m) => <option key={m.source} value={m.source}>{translate(m.label)}</option>)}
    </select>
  );
}

function PayNowDialog({ p, onChange, totalPaise, onClose }: { p: PayNow; onChange: (p: PayNow) => void; totalPaise: number | null; onClose: () => void }) {
  const firstBad = p.first.amount.trim() !== '' && amountBad(p.first.amount, totalPaise);
  return (
    <Modal title={translate('Paid now')} onClose={onClose}>
      <div className="row" style={{ alignItems: 'flex-end', flexWrap: 'wrap' }}>
        <ModeSelect t={p.first} label={translate('Payment type')} onChange={(first) => onChange({ ...p, first })} />
        <div className="field" style={{ flex: 1 }}>
          <label htmlFor="pn-first">{translate('Amount paid now, blank for the whole bill')}</label>
          <input id="pn-first" inputMode="decimal" value={p.first.amount} className={firstBad ? 'bad' : undefined}
            placeholder={p.more.length ? undefined : translate('All of it')} title={translate('Leave blank if the customer paid the whole bill')}
            onChange={(e) => onChange({ ...p, first: { ...p.first, amount: e.target.value } })} />
        </div>
      </div>
      {p.more.map((t, i) => (
        <div key={t.key} className="row" style={{ alignItems: 'flex-end', flexWrap: 'wrap' }}>
          <ModeSelect t={t} label={translate('Payment type')} onChange={(n) => onChange({ ...p, more: p.more.map((x, j) => (j === i ? n : x)) })} />
          <div className="field" style={{ flex: 1 }}>
            <label htmlFor={`pn-more-${t.key}`}>{translate('Amount paid')}</label>
            <input id={`pn-more-${t.key}`} inputMode="decimal" value={t.amount} className={amountBad(t.amount, totalPaise) ? 'bad' : undefined}
              onChange={(e) => onChange({ ...p, more: p.more.map((x, j) => (j === i ? { ...x, amount: e.target.value } : x)) })} />
          </div>
          <button type="button" className="btn" aria-label={translate('Remove')} onClick={() => onChange({ ...p, more: p.more.filter((_, j) => j !== i) })}>×</button>
        </div>
      ))}
      <div className="row" style={{ marginTop: 8 }}>
        {p.more.length < MORE_TENDERS_MAX && <button type="button" className="btn link" onClick={() => onChange(addTender(p))}>{translate('+ Add payment type')}</button>}
        <span style={{ flex: 1 }} />
        <button type="button" className="btn primary" onClick={onClose}>{translate('Done')}</button>
      </div>
    </Modal>
  );
}

export function SaveActions(props: SaveActionsProps) {
  const { isNew, online, ready, busy, payNow, onPayNow, totalPaise, onSave } = props;
  const [dialog, setDialog] = useState(false);
  const payOk = payNowValid(payNow, totalPaise);
  const can = ready && busy === null && payOk;
  const button = (a: SaveAction, label: string, opts: { primary?: boolean; needsNet?: boolean } = {}) => (
    <button type="button" className={`btn${opts.primary ? ' primary' : ''}`} disabled={!can || (opts.needsNet && !online)}
      title={opts.needsNet && !online ? translate('Needs the internet') : undefined} onClick={() => onSave(a)}>
      {busy === a ? translate('Saving…') : label}
    </button>
  );
  return (
    <div className="card inv-actions">
      {/* One row where the desk is wide enough: the bar stays low so the lines above it show. */}
      <div className="inv-actions-main">
        <div className="row inv-this-bill" style={{ flexWrap: 'wrap', gap: 12 }}>
          <b>{translate('This bill')}</b>
          {isNew && (
            <label className="row" style={{ gap: 6 }} title={translate("Don't send this bill to the customer on its own")}>
              <input type="checkbox" checked={props.dontSend} onChange={(e) => props.onDontSend(e.target.checked)} />{translate("Don't send")}
            </label>
          )}
          <label className="row" style={{ gap: 6 }}>
            <input type="checkbox" checked={payNow.on} onChange={(e) => onPayNow({ ...payNow, on: e.target.checked })} />{translate('Paid now')}
          </label>
          {payNow.on && (
            <button type="button" className="btn chip" title={translate('Payment type')} onClick={() => setDialog(true)}
              style={payOk ? undefined : { borderColor: 'var(--vq-danger)' }}>{payNowChip(payNow)}</button>
          )}
        </div>
        <div className="inv-actions-row" style={{ flexWrap: 'wrap' }}>
          {button('review', isNew ? translate('Review & Save') : translate('Save & review'), { primary: true })}
          {button('list', isNew ? translate('Save as Draft') : translate('Save changes'))}
          <span className="muted">{translate('Save, issue, then')}</span>
          {props.ewayOn && button('eway', translate('Generate e-way bill'), { needsNet: true })}
          {button('whatsapp', translate('Send on WhatsApp'), { needsNet: true })}
          {button('email', translate('Email'), { needsNet: true })}
        </div>
      </div>
      {props.note && <div className="inv-actions-note">{props.note}</div>}
      <div className="inv-actions-note inv-actions-std">
        {online ? translate('Each one saves the bill and opens it to check and issue. Nothing goes to the customer until you press Send.')
          : translate('Offline: the bill is saved here and sent when the internet is back. E-way bill and sending need the internet.')}
      </div>
      {dialog && <PayNowDialog p={payNow} onChange={onPayNow} totalPaise={totalPaise} onClose={() => setDialog(false)} />}
    </div>
  );
}
