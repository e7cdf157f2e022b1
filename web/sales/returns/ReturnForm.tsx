// The return form: a new credit note against one issued bill, or a draft note being changed.
// The lines are the bill's own, never taken back beyond what each billed; the credit itself is
// worked out by the cloud when the note is saved.
import { useEffect, useMemo, useRef, useState } from 'react';
import { documentCalls } from '../../cloud/endpoints/catalogue';
import { tradeCalls } from '../../cloud/endpoints/catalogueTrades';
import { getInvoice, listInvoices } from '../../cloud/endpoints/invoices';
import { itemsOf } from '../../cloud/endpoints/request';
import { ApiError } from '../../cloud/errors';
import { translate, translateWith } from '../../i18n/translate';
import { DocCell, DocEditorHeader, DocLinesCard, DocMain, DocNumberCell, DocStrip, FIELD_LABEL_STYLE, SumCard, SumRow } from '../../billing/editor/layout';
import { formatMoney, istDay, percentText } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { annualReturnFiled } from './annualReturn';
import { useLoad } from '../../shell/state/useLoad';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useLocalRows } from '../../shell/state/hooks';
import { tradeProfile } from '../../trades/tradeProfile';
import { tradeWord } from '../../trades/vocabulary';
import { OnlineDocsNotice, buyerOf, wholePieces, type BuyerSnapshot } from '../kit';
import { checkReturn, mandiProduceAsk, partlyReturnedSerial, returnBody, submissionFor, withMandiSuggestion, type MandiLineQty, type ReturnEntry, type Submission } from './returnForm';
import { billedQuantity, isServiceLine, isServiceOnlyBill, lineName, quantityForAmount, taxCutDeadline, creditAmountProblem, type BillLine } from './returnMath';
import { invoicePicks, type PickRow } from './invoicePicker';
import { OldGoldCard } from './OldGoldCard';
import type { CreditNoteDoc } from './types';

type Bill = {
  id: string; invoiceNumber?: string | null; invoiceDate?: string | null; status?: string; origin?: string | null; lines?: BillLine[];
  buyerSnapshot?: BuyerSnapshot | null; contactId?: string | null;
};

const OTHER = '__other';
// How long the produce quantities rest before the grain-market suggestion is asked for.
const SUGGEST_AFTER_MS = 400;

/**
 * On a grain-market bill, the commission and market fee follow the produce credited: once the clerk
 * has typed in a produce line, the cloud suggests them, written into the charge lines he has not
 * typed himself. A failed suggestion is ignored.
 */
function useMandiSuggestion(on: boolean, invoiceId: string | null, lines: readonly BillLine[], typed: Record<string, string>,
  setTyped: (f: (t: Record<string, string>) => Record<string, string>) => void) {
  const own = useRef(new Set<string>());
  const typedProduce = useRef(false);
  const ask = on ? JSON.stringify(mandiProduceAsk(lines, typed)) : '';
  const latest = useRef(lines);
  latest.current = lines;
  useEffect(() => {
    if (!on || !typedProduce.current || !invoiceId) return;
    const produce = JSON.parse(ask) as MandiLineQty[];
    if (produce.length === 0) { setTyped((t) => withMandiSuggestion(latest.current, t, own.current, null)); return; }
    let live = true;
    const timer = setTimeout(() => {
      (tradeCalls.createMandiCreditSuggest({ invoiceId, lines: produce }) as Promise<{ lines?: MandiLineQty[] } | null>).then((r) => {
        if (live && Array.isArray(r?.lines)) setTyped((t) => withMandiSuggestion(latest.current, t, own.current, r!.lines!));
      }, () => undefined);
    }, SUGGEST_AFTER_MS);
    return () => { live = false; clearTimeout(timer); };
  }, [on, ask, invoiceId, setTyped]);
  return {
    typedIn: (l: BillLine) => { if (l.isCharge) own.current.add(l.id); else typedProduce.current = true; },
    reset: () => { own.current = new Set(); },
  };
}

export function TaxCutNotice({ invoiceDate, judgedOn }: { invoiceDate?: string | null; judgedOn: string }) {
  if (!invoiceDate) return null;
  const deadline = taxCutDeadline(String(invoiceDate).slice(0, 10), annualReturnFiled());
  if (judgedOn <= deadline) return null;
  return <div className="notice" role="status">{translateWith('Credit notes for this bill can reduce its tax only up to {0}. After that the tax stays and the amount is only a refund to your customer. Ask your CA.', deadline)}</div>;
}

function InvoicePicker({ value, onPick, online }: { value: PickRow | null; onPick: (r: PickRow) => void; online: boolean }) {
  const [text, setText] = useState('');
  const [open, setOpen] = useState(false);
  const local = useLocalRows('invoices');
  const server = useLoad(async () => (online ? itemsOf<PickRow>(await listInvoices({ status: 'ISSUED', page: 1, limit: 100 })) : []), [online]);
  const rows = useMemo(() => invoicePicks(local as PickRow[] | undefined, server.data ?? undefined, text), [local, server.data, text]);
  return (
    <div style={{ position: 'relative' }}>
      <input id="cn-invoice" placeholder={translate('Search by invoice number, customer or amount…')} autoComplete="off"
        value={open ? text : value ? `${value.invoiceNumber ?? translate('(unnumbered)')} · ${value.party}` : text}
        onFocus={() => { setText(''); setOpen(true); }} onBlur={() => setTimeout(() => setOpen(false), 150)}
        onChange={(e) => setText(e.target.value)} />
      {open && (
        <div className="card" role="listbox" aria-label={translate('Original invoice')} style={{ position: 'absolute', zIndex: 20, left: 0, right: 0, maxHeight: 280, overflow: 'auto', padding: 4 }}>
          {rows === undefined && server.loading && <div className="muted" style={{ padding: 8 }}>{translate('Loading…')}</div>}
          {rows && rows.length === 0 && <div className="muted" style={{ padding: 8 }}>{translate('No issued invoice matches that.')}</div>}
          {rows?.map((r) => (
            <button key={r.id} type="button" role="option" aria-selected={value?.id === r.id} className="btn ghost" style={{ display: 'block', width: '100%', textAlign: 'left' }}
              onMouseDown={(e) => e.preventDefault()} onClick={() => { onPick(r); setOpen(false); }}>
              <div>{r.invoiceNumber ?? translate('(unnumbered)')} · {r.party}</div>
              <div className="muted" style={{ fontSize: 12 }}>{r.date} · {formatMoney(r.totalPaise)}</div>
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

export function ReturnForm({ note, invoiceId: startInvoice, business, go, onSignedOut, online }: {
  note?: CreditNoteDoc | null; invoiceId?: string | null; business?: { industryType?: string | null; tradeSections?: unknown } | null;
  go: (r: Route) => void; onSignedOut: () => void; online: boolean;
}) {
  const trade = business?.industryType ?? null;
  const restaurant = trade === 'restaurant';
  const reasons = tradeProfile(trade, Array.isArray(business?.tradeSections) ? business!.tradeSections as string[] : null).returnReasons.map((t) => t[0]);
  const savedReason = note?.reason ?? '';
  const [invoiceId, setInvoiceId] = useState<string | null>(note?.originalInvoiceId ?? startInvoice ?? null);
  const [picked, setPicked] = useState<PickRow | null>(null);
  const [reasonPick, setReasonPick] = useState(savedReason ? (reasons.includes(savedReason) ? savedReason : OTHER) : '');
  const [ownReason, setOwnReason] = useState(savedReason && !reasons.includes(savedReason) ? savedReason : '');
  const [date, setDate] = useState(note?.creditNoteDate ?? istDay());
  const [remark, setRemark] = useState(note?.notes ?? '');
  const fromNote = (f: (l: NonNullable<CreditNoteDoc['lines']>[number]) => string | undefined) =>
    Object.fromEntries((note?.lines ?? []).map((l) => [l.originalInvoiceLineId, f(l) ?? '']));
  const [typed, setTyped] = useState<Record<string, string>>(() => fromNote((l) => l.quantity ?? ''));
  const [amounts, setAmounts] = useState<Record<string, string>>({});
  const [descs, setDescs] = useState<Record<string, string>>(() => fromNote((l) => l.description ?? ''));
  const [serials, setSerials] = useState<Record<string, string[]>>(() => Object.fromEntries((note?.lines ?? []).map((l) => [l.originalInvoiceLineId, l.serialNumbers ?? []])));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const submission = useRef<Submission>(null);

  const bill = useLoad<Bill | null>(async () => (invoiceId && online ? (await getInvoice(invoiceId)) as Bill : null), [invoiceId, online], onSignedOut);
  const all = bill.data?.lines ?? [];
  const lines = restaurant ? all.filter((l) => !l.isCharge) : all;
  const reason = reasonPick === OTHER ? ownReason : reasonPick;
  const entry: ReturnEntry = { reason, date, remark, typed, amounts, descs, serials };
  const check = checkReturn(lines, entry, Boolean(invoiceId && bill.data));
  const serviceOnly = isServiceOnlyBill(lines);
  // A jeweller's new return may instead be taken back as old gold on a new bill.
  const [asOldGold, setAsOldGold] = useState(false);
  const oldGoldOffered = trade === 'jewellery' && !note;
  const mandi = bill.data?.origin === 'MANDI';
  const suggestion = useMandiSuggestion(mandi, invoiceId, lines, typed, setTyped);

  const title = note?.status === 'ISSUED' ? translateWith('Edit credit note {0}', note.creditNoteNumber ?? '')
    : note ? translate('Edit draft credit note') : restaurant ? translate('Refund') : translate(tradeWord(trade, 'returnForm'));
  const cancel = () => go(note ? { name: 'creditNote', id: note.id } : { name: 'creditNote' });

  if (note?.status === 'CANCELLED') return <div className="page"><div className="notice">{translate('A cancelled credit note cannot be changed.')}</div></div>;
  if (note?.editLock && !note.editLock.editable) return <div className="page"><div className="notice">{translate(note.editLock.reason ?? 'That did not work')}</div></div>;

  const save = async () => {
    if (!check.canSave || saving) return;
    const body = note ? returnBody(lines, entry, note.lines ?? []) : { ...returnBody(lines, entry), originalInvoiceId: invoiceId };
    const sub = submissionFor(submission.current, body);
    submission.current = sub;
    setSaving(true); setError(null);
    try {
      const saved = (note
        ? await documentCalls.updateCreditNote(note.id, body)
        : await documentCalls.createCreditNote(body, { key: sub.key })) as { id?: string };
      submission.current = null;
      go({ name: 'creditNote', id: String(saved?.id ?? note?.id ?? '') });
    } catch (e) {
      // A refusal is final for this body; a lost reply keeps the key for the retry.
      if (e instanceof ApiError && e.status > 0 && e.status < 500) submission.current = null;
      setError(e instanceof Error && e.message ? e.message : translate('Could not create that credit note'));
    } finally { setSaving(false); }
  };

  const setQty = (l: BillLine, v: string) => { suggestion.typedIn(l); setTyped((t) => ({ ...t, [l.id]: v })); setAmounts((a) => ({ ...a, [l.id]: '' })); };
  const setAmount = (l: BillLine, v: string) => { setAmounts((a) => ({ ...a, [l.id]: v })); setTyped((t) => ({ ...t, [l.id]: quantityForAmount(l, v) ?? '' })); };
  const fillAll = () => { setTyped(Object.fromEntries(lines.map((l) => [l.id, billedQuantity(l)]))); setAmounts({}); };
  const inputHead = mandi ? translate('Crediting') : restaurant ? translate('Refunding') : translate('Returning');
  const railTail = mandi ? translate(' — issuing it later takes the amount off the buyer\'s ledger. The produce is the farmers\', so no stock moves.')
    : restaurant || serviceOnly ? translate(' — issuing it later is what takes the amount off the customer\'s ledger.')
    : translate(' — issuing it later is what puts the goods back on the shelf and the money back on the customer\'s ledger.');

  return (
    <div className="page doc-editor credit-note-form">
      <DocEditorHeader title={title} onCancel={cancel} draft={note?.status !== 'ISSUED'} />
      <OnlineDocsNotice noun={translate('Credit notes')} />
      <DocStrip party={
        <DocCell label={translate('Original invoice')} htmlFor="cn-invoice" required kind="party">
          {note ? <select id="cn-invoice" disabled value="x"><option value="x">{note.originalInvoiceNumber ?? translate('The original invoice')}</option></select>
            : <InvoicePicker online={online} value={picked ?? (invoiceId && bill.data ? { id: invoiceId, invoiceNumber: bill.data.invoiceNumber ?? null, party: buyerOf(bill.data.buyerSnapshot).name, date: '', totalPaise: 0 } : null)}
              onPick={(r) => { setPicked(r); setInvoiceId(r.id); setTyped({}); setAmounts({}); setSerials({}); submission.current = null; }} />}
        </DocCell>
      }>
        <DocCell label={translate('Note No')} kind="no"><DocNumberCell value={note?.creditNoteNumber ?? null} /></DocCell>
        <DocCell label={translate('Note date')} htmlFor="cn-date"><input id="cn-date" type="date" value={date} disabled={note?.status === 'ISSUED'} onChange={(e) => setDate(e.target.value)} /></DocCell>
        <DocCell label={translate('Reason')} htmlFor="cn-reason" required kind="wide">
          <select id="cn-reason" value={reasonPick} title={translate('Recorded on the note itself, not a private memo.')} onChange={(e) => setReasonPick(e.target.value)}>
            <option value="" disabled>{translate('Why is it coming back?')}</option>
            {reasons.map((r) => <option key={r} value={r}>{translate(r)}</option>)}
            <option value={OTHER}>{translate('Other — type your own')}</option>
          </select>
          {reasonPick === OTHER && <input aria-label={translate('Type the reason')} placeholder={translate('Type the reason')} maxLength={120} value={ownReason}
            onChange={(e) => setOwnReason(e.target.value)} style={{ marginTop: 6 }} />}
        </DocCell>
      </DocStrip>
      {bill.data && <TaxCutNotice invoiceDate={bill.data.invoiceDate} judgedOn={istDay()} />}
      <DocMain rail={
        <div className="card" style={{ padding: '14px 16px' }}>
          <p style={{ margin: 0, fontSize: 13 }}>{translate('The credit is worked out by the GST engine when the note is created. Saving makes a')} <strong>{translate('draft')}</strong>{railTail}</p>
          {note?.status === 'ISSUED' && <p className="muted" style={{ fontSize: 12.5 }}>{translate('The number and date of issue stay. You will be asked why, and the change is kept in the note\'s history.')}</p>}
        </div>
      }>
        <DocLinesCard title={mandi ? translate('What the buyer is credited for') : translate('What is coming back')}
          caption={mandi ? translate('You cannot credit more than was billed. The commission and market fee follow the produce you credit; you can change them.')
            : translate('You cannot return more than was billed.')}
          actions={lines.length > 0 && <>
            <button type="button" className="btn" onClick={fillAll}>{mandi ? translate('Credit everything') : translate('Return everything')}</button>
            <button type="button" className="btn" onClick={() => { suggestion.reset(); setTyped({}); setAmounts({}); setSerials({}); }}>{translate('Clear')}</button>
          </>}>
          {!invoiceId && <p className="muted" style={{ padding: 12 }}>{translate('Pick an invoice to see what was billed.')}</p>}
          {invoiceId && !bill.data && bill.loading && <><p className="muted" style={{ padding: '12px 12px 0' }}>{translate('Loading the invoice…')}</p><SkeletonRows count={3} /></>}
          {invoiceId && !bill.data && !bill.loading && bill.error && <div className="error" role="alert" style={{ padding: 12 }}>{bill.error}</div>}
          {restaurant && bill.data && <p className="muted" style={{ padding: '8px 12px 0' }}>{translate('Enter how many of each dish are refunded. The service charge cannot be refunded on its own.')}</p>}
          {lines.length > 0 && (
            <div className="doc-paper-scroll">
              <table className="table" style={{ width: '100%' }}>
                <thead><tr>
                  <th>{translate('Item / Description')}</th><th>{translate('HSN/SAC')}</th><th className="num">{translate('Billed')}</th>
                  <th className="num">{translate('Rate (₹)')}</th><th className="num">{translate('GST')}</th><th>{inputHead}</th>
                </tr></thead>
                <tbody>
                  {lines.map((l) => {
                    const q = typed[l.id] ?? '';
                    const over = check.over.includes(lineName(l)) && q !== '';
                    const free = l.freeQuantity && Number(l.freeQuantity) > 0 ? l.freeQuantity : null;
                    const amountText = amounts[l.id] ?? '';
                    const amountProblem = amountText.trim() ? creditAmountProblem(amountText, l.lineTotalPaise ?? 0) : null;
                    const partial = partlyReturnedSerial(l, q);
                    const chosen = serials[l.id] ?? [];
                    const pieces = wholePieces(q, l.unitFactor);
                    return (
                      <tr key={l.id} data-testid="return-line">
                        <td>
                          <div style={{ fontWeight: 600 }}>{lineName(l)}</div>
                          {l.batchNo && <div className="muted" style={{ fontSize: 12 }}>{translateWith('Batch {0}', l.batchNo)}</div>}
                          {partial && (
                            <div style={{ marginTop: 6 }}>
                              <div style={FIELD_LABEL_STYLE}>{translateWith('Which pieces are coming back? {0} of {1}', chosen.length, pieces ?? '?')}</div>
                              <div className="row" style={{ gap: 4, flexWrap: 'wrap' }}>
                                {(l.serialNumbers ?? []).map((s) => (
                                  <button key={s} type="button" className={`btn${chosen.includes(s) ? ' primary' : ''}`} aria-pressed={chosen.includes(s)}
                                    onClick={() => setSerials((m) => ({ ...m, [l.id]: chosen.includes(s) ? chosen.filter((x) => x !== s) : [...chosen, s] }))}>{s}</button>
                                ))}
                              </div>
                            </div>
                          )}
                          {q.trim() !== '' && <input aria-label={translateWith('Description on the note for {0}', lineName(l))} placeholder={translate('Description on the note')}
                            value={descs[l.id] ?? ''} onChange={(e) => setDescs((d) => ({ ...d, [l.id]: e.target.value }))} style={{ marginTop: 6, width: '100%' }} />}
                        </td>
                        <td>{l.hsnCode || l.sacCode || '—'}</td>
                        <td className="num">{billedQuantity(l)}{l.unit ? ` ${l.unit}` : ''}{free && <div className="muted" style={{ fontSize: 12 }}>{translateWith('incl. {0} free', free)}</div>}</td>
                        <td className="num">{l.unitPricePaise != null ? formatMoney(l.unitPricePaise) : '—'}</td>
                        <td className="num">{l.gstRateBps != null ? percentText(l.gstRateBps) : '—'}</td>
                        <td style={{ minWidth: 120 }}>
                          <input aria-label={translateWith('Quantity coming back: {0}', lineName(l))} inputMode="decimal" value={q} onChange={(e) => setQty(l, e.target.value)}
                            style={{ width: 90, borderColor: over ? 'var(--vq-danger)' : undefined }} aria-invalid={over || undefined} />
                          {isServiceLine(l) && (
                            <div style={{ marginTop: 6 }}>
                              <label style={{ fontSize: 12 }}>{translate('Or credit an amount (GST included)')}
                                <input inputMode="decimal" value={amountText} placeholder={((l.lineTotalPaise ?? 0) / 100).toFixed(2)} onChange={(e) => setAmount(l, e.target.value)} style={{ width: 110 }} />
                              </label>
                              {amountProblem && <div className="error" style={{ fontSize: 12 }}>{translate(amountProblem)}</div>}
                            </div>
                          )}
                        </td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            </div>
          )}
          {check.over.length > 0 && <div className="error" role="alert" style={{ padding: '8px 12px' }}>{translateWith('You cannot return more than was billed on {0}.', check.over.join(', '))}</div>}
        </DocLinesCard>
        <div className="inv-foot">
          <div className="card inv-notes">
            <label htmlFor="cn-remark" style={FIELD_LABEL_STYLE}>{translate('Remark')}</label>
            <textarea id="cn-remark" placeholder={translate('Prints on the note')} value={remark} onChange={(e) => setRemark(e.target.value)} />
          </div>
          <SumCard title={translate('Credit Note Summary')}>
            <SumRow label={translate('Lines coming back')} value={String(check.picks.length)} />
            <SumRow label={translate('Credit')} value={null} />
            <div className="inv-fine">{translate('The GST engine works out the credit when you save. You see it before you issue the note.')}</div>
          </SumCard>
        </div>
        {oldGoldOffered && (
          <OldGoldCard asOldGold={asOldGold} onChoose={setAsOldGold} lines={lines} typed={typed} overBilled={check.over.length > 0}
            invoiceNumber={bill.data?.invoiceNumber ?? ''} contactId={bill.data?.contactId ?? null} go={go} />
        )}
        {!(oldGoldOffered && asOldGold) && <div className="card inv-actions">
          {error && <div className="error" role="alert">{error}</div>}
          <div className="inv-actions-row">
            <button type="button" className="btn primary" disabled={!check.canSave || saving} onClick={() => void save()}>
              {saving ? translate('Saving…') : note?.status === 'ISSUED' ? translate('Save changes') : translate('Save draft note')}</button>
            <button type="button" className="btn" onClick={cancel}>{translate('Cancel')}</button>
          </div>
        </div>}
      </DocMain>
    </div>
  );
}
