// Goods going back to a supplier: the list of supplier debit notes, and the form that makes one
// draft per returned line of a purchase bill, within what the bill still has. The cloud works out
// the GST of each draft; the clerk checks it and issues it, or cancels the draft.
import { useEffect, useMemo, useRef, useState } from 'react';
import { getLang, translate, translateWith } from '../../i18n/translate';
import { ConfirmNotice, DocCell, DocEditorHeader, DocLinesCard, DocNumberCell, DocStrip, DocActions, StatusPill, SumCard, SumRow } from '../../billing/editor/layout';
import { SerialEntry } from '../../counter/lineParts';
import { useSerialItemIds } from '../../items/serials/trackedItems';
import { DocActionBar } from '../../print/share/DocActionBar';
import { formatMoney, isoDateText, percentText, todayLocal } from '../../shell/format';
import type { DeskBusiness, Route } from '../../shell/frame/route';
import { useOnline } from '../../shell/state/hooks';
import { useLoad } from '../../shell/state/useLoad';
import { returnPicks, serialCountMismatches, wholePieces, type ReturnPick } from '../../sales/kit/returns';
import { submissionFor, type Submission } from '../../sales/kit/submission';
import { byLang } from '../../trades/langTriple';
import { supplierReturnReasons } from '../../trades/tradeProfile';
import { useTrade } from '../../trades/useTrade';
import { isRefusal } from '../editor/submit';
import { PublisherReturn } from './PublisherReturn';
import { cancelNote, createNote, getBill, issueNote, listBillChoices, listBillNotes, listNotes } from './notesApi';
import {
  MAX_OTHER_REASON, MIN_REASON, NOTE_STATUSES, NOTE_STATUS_LABELS, OTHER_REASON, draftsErrorText, leftToReturn, makeDrafts, noteBody, overReturns,
  type DebitNote, type NoteStatus,
} from './returns';

export interface SupplierDebitNoteProps {
  go: (r: Route) => void; onSignedOut?: () => void; business?: DeskBusiness | null; billId?: string; billLabel?: string;
}

const errText = (e: unknown) => (e instanceof Error && e.message ? e.message : translate('That did not work'));

export function SupplierDebitNote({ go, onSignedOut, billId, billLabel }: SupplierDebitNoteProps) {
  const [mode, setMode] = useState<{ kind: 'list' } | { kind: 'form'; billId: string | null }>(billId ? { kind: 'form', billId } : { kind: 'list' });
  const [issued, setIssued] = useState<string | null>(null);
  return (
    <div className="doc-editor sdn-desk">
      <DocEditorHeader title={translate('Return to supplier — Debit Note')} draft={false} onCancel={() => go({ name: 'purchases' })} />
      {issued && (
        <div className="notice" role="status"><b>{translateWith('Debit note {0} issued.', issued)}</b> {translate('The stock goes back and the payable comes down.')}</div>
      )}
      {mode.kind === 'list'
        ? <NoteList onSignedOut={onSignedOut} onNew={() => setMode({ kind: 'form', billId: null })} onOpen={(id) => setMode({ kind: 'form', billId: id })} />
        : <NoteForm key={mode.billId ?? ''} fixedBill={billId ?? null} fixedLabel={billLabel ?? null} startBill={mode.billId} go={go}
            onSignedOut={onSignedOut} onIssued={setIssued} onBack={() => setMode({ kind: 'list' })} />}
    </div>
  );
}

function NoteList({ onSignedOut, onNew, onOpen }: { onSignedOut?: () => void; onNew: () => void; onOpen: (billId: string) => void }) {
  const online = useOnline();
  const trade = useTrade();
  const schoolKits = trade.profile.settings.includes('schoolKits');
  const [status, setStatus] = useState<NoteStatus>('ALL');
  const [books, setBooks] = useState(false);
  const [tick, setTick] = useState(0);
  const list = useLoad(() => listNotes(status), [status, online, tick], onSignedOut);
  const notes = list.data;
  return (
    <section className="card" style={{ padding: 12 }}>
      <div className="row" style={{ gap: 6, flexWrap: 'wrap', marginBottom: 8 }}>
        {NOTE_STATUSES.map((s) => (
          <button key={s} type="button" className={`btn${s === status ? ' on' : ''}`} aria-pressed={s === status} onClick={() => setStatus(s)}>{translate(NOTE_STATUS_LABELS[s])}</button>
        ))}
        <span style={{ flex: 1 }} />
        {schoolKits && <button type="button" className="btn" onClick={() => setBooks(true)}>{translate('Return unsold books')}</button>}
        <button type="button" className="btn primary" onClick={onNew}>{translate('New debit note')}</button>
      </div>
      {books && <PublisherReturn onClose={() => setBooks(false)} onMade={() => { setStatus('DRAFT'); setTick((t) => t + 1); }} />}
      <div className="muted" style={{ fontSize: 12, marginBottom: 8 }}>{translate('A draft has not gone back to the supplier yet. Open it to check it, then issue it.')}</div>
      {list.error !== null && <div className="error" role="alert">{list.error}</div>}
      {!notes && list.loading && <div className="muted">{translate('Loading the returns…')}</div>}
      {notes && notes.length === 0 && (
        <div className="muted">{status === 'ALL' ? translate('No returns to a supplier yet. Make one with New debit note, or from Expiry returns in Pharmacy.') : translate('Nothing here.')}</div>
      )}
      {notes && notes.map((n) => (
        <div key={n.id} className="row sdn-row" data-testid="sdn-row" style={{ gap: 8, padding: '6px 0', borderTop: '1px solid var(--border)', alignItems: 'center', flexWrap: 'wrap' }}>
          <b>{n.vendorName || translate('Supplier')}</b> <StatusPill status={n.status} />
          <span className="muted" style={{ flex: 1 }}>{n.debitNoteNumber ? `${n.debitNoteNumber} · ` : ''}{n.debitNoteDate ? isoDateText(n.debitNoteDate) : ''} · {n.reason ?? ''}</span>
          <span className="num">{formatMoney(n.totalPaise ?? 0)}</span>
          {n.originalPurchaseBillId && <button type="button" className="btn" onClick={() => onOpen(n.originalPurchaseBillId!)}>{translate('Open')}</button>}
        </div>
      ))}
    </section>
  );
}

type Ask = { kind: 'issue'; note: DebitNote } | null;

function NoteForm({ fixedBill, fixedLabel, startBill, go, onSignedOut, onIssued, onBack }: {
  fixedBill: string | null; fixedLabel: string | null; startBill: string | null; go: (r: Route) => void; onSignedOut?: () => void;
  onIssued: (number: string) => void; onBack: () => void;
}) {
  const online = useOnline();
  const trade = useTrade();
  const serialItems = useSerialItemIds();
  const [billId, setBillId] = useState<string>(startBill ?? '');
  const [date, setDate] = useState(todayLocal());
  const [reasonPick, setReasonPick] = useState('');
  const [otherReason, setOtherReason] = useState('');
  const [typed, setTyped] = useState<Record<string, string>>({});
  const [serials, setSerials] = useState<Record<string, string[]>>({});
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [made, setMade] = useState(false);
  const [highlight, setHighlight] = useState<string | null>(null);
  const [ask, setAsk] = useState<Ask>(null);
  const [tick, setTick] = useState(0);
  const keys = useRef<Record<string, Submission>>({});
  const choices = useLoad(() => (fixedBill ? Promise.resolve([]) : listBillChoices()), [fixedBill, online], onSignedOut);
  const bill = useLoad(() => (billId ? getBill(billId) : Promise.resolve(null)), [billId, online], onSignedOut);
  const billNotes = useLoad(() => (billId ? listBillNotes(billId) : Promise.resolve([] as DebitNote[])), [billId, tick, online], onSignedOut);
  const lines = useMemo(() => (bill.data?.id === billId ? bill.data?.lines ?? [] : []), [bill.data, billId]);
  const notes = billNotes.data ?? [];
  const left = useMemo(() => leftToReturn(lines, notes), [lines, notes]);
  const reasons = supplierReturnReasons(trade.profile);
  const reason = reasonPick === OTHER_REASON ? otherReason : reasonPick;
  const { picks, bad } = returnPicks(lines, typed);
  const over = overReturns(picks, lines, left);
  const serialHeld = serialCountMismatches(picks, lines, serialItems, serials);
  const ready = !!billId && picks.length > 0 && bad.length === 0 && over.size === 0 && serialHeld.length === 0 && reason.trim().length >= MIN_REASON && !busy;

  useEffect(() => {
    if (!highlight) return;
    const el = [...document.querySelectorAll<HTMLElement>('[data-note]')].find((e) => e.dataset.note === highlight);
    el?.scrollIntoView?.({ block: 'center' });
  }, [highlight, billNotes.data]);

  const chooseBill = (id: string) => { setBillId(id); setTyped({}); setSerials({}); };
  const run = async (action: () => Promise<unknown>) => {
    setBusy(true); setError(null);
    try { await action(); } catch (e) { setError(errText(e)); }
    setAsk(null); setBusy(false); setTick((t) => t + 1);
  };
  const create = async () => {
    if (!ready) return;
    setBusy(true); setError(null);
    const post = async (p: ReturnPick) => {
      const body = noteBody(billId, p, reason, date, serials[p.id]);
      const s = submissionFor(keys.current[p.id] ?? null, body);
      keys.current[p.id] = s;
      try { return await createNote(body, s.key); } catch (e) { if (isRefusal(e)) keys.current[p.id] = null; throw e; }
    };
    const result = await makeDrafts(picks, post, (p, note) => {
      keys.current[p.id] = null;
      setHighlight(note.id);
      setTyped((t) => { const n = { ...t }; delete n[p.id]; return n; });
      setSerials((s) => { const n = { ...s }; delete n[p.id]; return n; });
    });
    if (result.made > 0) setMade(true);
    if (result.error) setError(draftsErrorText(result.made, picks.length, errText(result.error)));
    setBusy(false); setTick((t) => t + 1);
  };

  const choiceList = choices.data ?? [];
  const missing = billId && !fixedBill && !choiceList.some((b) => b.id === billId);
  const lineName = (l: (typeof lines)[number]) => l.description || translateWith('Item {0}', l.lineNumber ?? '');
  return (
    <>
      {error && <div className="error" role="alert">{error}</div>}
      {made && <div className="notice" role="status"><b>{translate('Draft debit note made.')}</b> {translate('Check it below, then issue it.')}</div>}
      <DocStrip>
        <DocCell label={translate('Purchase bill')} htmlFor="sdn-bill" required kind="wide">
          {fixedBill ? <div className="inv-no">{fixedLabel || translate('This bill')}</div> : (
            <select id="sdn-bill" value={billId} onChange={(e) => chooseBill(e.target.value)}>
              <option value="">{choices.loading && !choices.data ? translate('Loading bills…') : translate('Pick a purchase bill…')}</option>
              {missing && <option value={billId}>{bill.data?.billNumber || translate('This bill')}</option>}
              {choiceList.map((b) => (
                <option key={b.id} value={b.id}>{`${b.billNumber || translate('(no number)')} · ${b.vendorName || translate('No vendor')} · ${formatMoney(b.totalPaise ?? 0)}`}</option>
              ))}
            </select>
          )}
        </DocCell>
        <DocCell label={translate('Note No')} kind="no"><DocNumberCell value={null} /></DocCell>
        <DocCell label={translate('Note date')} htmlFor="sdn-date"><input id="sdn-date" type="date" value={date} onChange={(e) => setDate(e.target.value)} /></DocCell>
        <DocCell label={translate('Reason')} htmlFor="sdn-reason" required>
          <select id="sdn-reason" value={reasonPick} onChange={(e) => setReasonPick(e.target.value)}>
            <option value="">{translate('Why is it going back?')}</option>
            {reasons.map((r) => <option key={r[0]} value={r[0]}>{byLang(r, getLang())}</option>)}
            <option value={OTHER_REASON}>{translate('Other — type your own')}</option>
          </select>
          {reasonPick === OTHER_REASON && (
            <input aria-label={translate('Reason')} maxLength={MAX_OTHER_REASON} placeholder={translate('Damaged in transit')} value={otherReason}
              onChange={(e) => setOtherReason(e.target.value)} style={{ marginTop: 6 }} />
          )}
        </DocCell>
      </DocStrip>
      <DocLinesCard title={translate('What is going back')}
        caption={!billId ? translate('Pick a purchase bill to see what was billed.') : bill.loading && lines.length === 0 ? translate('Loading the bill…')
          : lines.length > 1 ? translate('Type the quantity against each item that went back.') : undefined}>
        {lines.length > 0 && (
          <div className="doc-paper-scroll">
            <table className="table" style={{ width: '100%' }}>
              <thead><tr>{['Item / Description', 'HSN/SAC', 'Billed', 'Rate (₹)', 'GST', 'Returning'].map((h) => <th key={h}>{translate(h)}</th>)}</tr></thead>
              <tbody>
                {lines.map((l) => {
                  const pick = picks.find((p) => p.id === l.id);
                  const problem = over.get(l.id);
                  const isBad = bad.includes(l.id) || !!problem;
                  const tracked = !!l.productId && serialItems.has(l.productId) && !!pick;
                  return (
                    <tr key={l.id} data-testid="sdn-line">
                      <td>{lineName(l)}
                        {tracked && <SerialEntry productId={l.productId!} need={wholePieces(pick!.quantity, l.unitFactor)} value={serials[l.id] ?? []} mode="sell"
                          onChange={(list) => setSerials((s) => ({ ...s, [l.id]: list }))} />}
                      </td>
                      <td>{l.hsnCode || '—'}</td>
                      <td>{[l.quantity, l.unit].filter(Boolean).join(' ')}</td>
                      <td className="num">{typeof l.unitCostPaise === 'number' ? formatMoney(l.unitCostPaise) : '—'}</td>
                      <td>{typeof l.gstRateBps === 'number' ? percentText(l.gstRateBps) : '—'}</td>
                      <td>
                        <input inputMode="decimal" placeholder="0" aria-label={translateWith('Quantity returning of {0}', l.description || translate('this line'))}
                          className={isBad ? 'bad' : undefined} style={{ maxWidth: 140 }} value={typed[l.id] ?? ''} onChange={(e) => setTyped((t) => ({ ...t, [l.id]: e.target.value }))} />
                        {problem && <div className="g-danger" role="alert" style={{ fontSize: 12 }}>{problem}</div>}
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
        )}
      </DocLinesCard>
      <div className="inv-foot">
        <SumCard title={translate('Debit Note Summary')}>
          <SumRow label={translate('Items going back')} value={String(picks.length)} />
          <div className="inv-fine">{translate('The GST engine works out the return when you create the draft. You see it before you issue the note.')}</div>
        </SumCard>
        <section className="card" aria-label={translate('Debit notes on this bill')} style={{ padding: 12 }}>
          <div style={{ fontWeight: 600, marginBottom: 6 }}>{translate('Debit notes on this bill')}</div>
          {!billId ? '—' : billNotes.loading && !billNotes.data ? translate("Loading this bill's debit notes…") : notes.length === 0 ? translate('None yet.') : notes.map((n) => (
            <div key={n.id} data-note={n.id} className={`sdn-note${n.id === highlight ? ' on' : ''}`} style={{ padding: '6px 0', borderTop: '1px solid var(--border)' }}>
              <div className="row" style={{ gap: 6, alignItems: 'center', flexWrap: 'wrap' }}>
                <b>{n.debitNoteNumber || translate('— draft —')}</b> <StatusPill status={n.status} />
                {/* Its own line in the narrow side card rather than a column of single words. */}
                <span className="muted" style={{ flex: '1 1 140px' }}>{n.debitNoteDate ? isoDateText(n.debitNoteDate) : ''} · {n.reason ?? ''}{n.requiresReview ? translate(' · GST rate flagged for CA review') : ''}</span>
                <span className="num" title={translateWith('Taxable {0} · GST {1}', formatMoney(n.taxableAmountPaise ?? 0), formatMoney(n.totalTaxPaise ?? 0))}>{formatMoney(n.totalPaise ?? 0)}</span>
                {n.debitNoteNumber && <DocActionBar compact id={n.id} number={n.debitNoteNumber} totalPaise={n.totalPaise} party={n.vendorName}
                  output={n.status === 'ISSUED' ? 'SUPPLIER_DEBIT_NOTE' : null} text={n.reason} />}
              </div>
              {n.status === 'DRAFT' && (
                <div className="row" style={{ gap: 6, marginTop: 4 }}>
                  <button type="button" className="btn primary" disabled={busy} onClick={() => setAsk({ kind: 'issue', note: n })}>{translate('Issue debit note')}</button>
                  <button type="button" className="btn" disabled={busy} onClick={() => void run(() => cancelNote(n.id))}>{translate('Cancel draft')}</button>
                </div>
              )}
              {ask?.note.id === n.id && (
                <ConfirmNotice busy={busy} yes={busy ? translate('Issuing…') : translate('Yes, issue it')} onNo={() => setAsk(null)}
                  question={`${translate('This takes')} ${formatMoney(n.totalPaise ?? 0)} ${translateWith('off what you owe {0} and moves the stock out.', n.vendorName || translate('the supplier'))}`}
                  onYes={() => void run(async () => {
                    const done = await issueNote(n.id);
                    setMade(false);
                    onIssued(done?.debitNoteNumber ?? n.debitNoteNumber ?? '');
                  })} />
              )}
            </div>
          ))}
        </section>
      </div>
      <DocActions note={translate('The GST on the return is set by the GST engine when the draft is created. You cannot return more than the bill still has.')}>
        {!fixedBill && <button type="button" className="btn" onClick={onBack}>{translate('← Debit notes')}</button>}
        <button type="button" className="btn" onClick={() => go({ name: 'purchases' })}>{translate('← Purchases')}</button>
        <button type="button" className="btn primary" disabled={!ready} onClick={() => void create()}>
          {busy ? translate('Saving…') : picks.length > 1 ? translateWith('Create {0} draft notes', picks.length) : translate('Create draft note')}</button>
      </DocActions>
    </>
  );
}
