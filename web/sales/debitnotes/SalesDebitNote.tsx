// Charging a customer more on an issued bill: the debit notes already made on it, and the form of
// a new one (or of one being changed). The cloud prices the extra and its GST when the draft is
// made; issuing numbers the note and adds it to what the customer owes. Online only.
import { useRef, useState } from 'react';
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import { getInvoice } from '../../cloud/endpoints/invoices';
import { itemsOf } from '../../cloud/endpoints/request';
import { ApiError } from '../../cloud/errors';
import { translate, translateWith } from '../../i18n/translate';
import { DocCell, DocEditorHeader, DocLinesCard, DocMain, DocNumberCell, DocStrip, FIELD_LABEL_STYLE, StatusPill, SumCard, SumRow } from '../../billing/editor/layout';
import { DocActionBar } from '../../print/share/DocActionBar';
import { formatMoney, istDay, percentText, dateText } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { failureText, submissionFor, useDocActions, type Submission } from '../kit';
import {
  DEBIT_LINE_PROBLEM, DEBIT_REASONS, EXTRA_BEFORE_GST, debitLinesFromInputs, debitNoteBody, formOfNote, type DebitForm, type DebitLineInput, type SalesDebitNoteDoc,
} from './debitLines';

interface BillLine {
  id: string; name?: string | null; description?: string | null; quantity?: string | null; unit?: string | null;
  unitPricePaise?: number | null; gstRateBps?: number | null;
}
interface Bill { id: string; invoiceNumber?: string | null; lines?: BillLine[] }

export interface SalesDebitNoteProps { invoiceId?: string; customer?: unknown; go: (r: Route) => void; onSignedOut?: () => void }

const blankForm = (): DebitForm => ({ reason: '', date: istDay(), notes: '', inputs: {} });
const NO_INPUT: DebitLineInput = { extra: '', quantity: '', description: '' };

export function SalesDebitNote({ invoiceId = '', customer, go, onSignedOut }: SalesDebitNoteProps) {
  const who = typeof customer === 'string' && customer.trim() ? customer.trim() : translate('Customer');
  const bill = useLoad<Bill>(async () => (await getInvoice(invoiceId)) as unknown as Bill, [invoiceId], onSignedOut);
  const notes = useLoad(async () => itemsOf<SalesDebitNoteDoc>(await documentCalls.listSalesDebitNotes({ originalInvoiceId: invoiceId })), [invoiceId], onSignedOut);
  const reloadAll = () => { bill.reload(); notes.reload(); };
  const acts = useDocActions<string>(reloadAll);
  const [form, setForm] = useState<DebitForm>(blankForm);
  const [editing, setEditing] = useState<SalesDebitNoteDoc | null>(null);
  const [issued, setIssued] = useState<string | null>(null);
  const [lockNote, setLockNote] = useState<string | null>(null);
  const submission = useRef<Submission>(null);
  const toInvoice = () => go({ name: 'invoice', id: invoiceId });

  const { lines, invalid } = debitLinesFromInputs(form.inputs);
  const canSave = form.reason.trim() !== '' && lines.length > 0 && invalid.length === 0 && !acts.busy;
  const setInput = (id: string, patch: Partial<DebitLineInput>) =>
    setForm((f) => ({ ...f, inputs: { ...f.inputs, [id]: { ...(f.inputs[id] ?? NO_INPUT), ...patch } } }));
  const stopEditing = () => { setEditing(null); setForm(blankForm()); submission.current = null; };

  const save = () => acts.run(async () => {
    setIssued(null);
    const body = debitNoteBody(form, lines, editing ? null : invoiceId);
    if (editing) await documentCalls.updateSalesDebitNote(editing.id, body);
    else {
      const sub = submissionFor(submission.current, body);
      submission.current = sub;
      try {
        await documentCalls.createSalesDebitNote(body, { key: sub.key });
      } catch (e) {
        // A refusal is final for this body; a lost reply keeps the key for the retry.
        if (e instanceof ApiError && e.status > 0 && e.status < 500) submission.current = null;
        throw e;
      }
      submission.current = null;
    }
    stopEditing();
  });
  const edit = (n: SalesDebitNoteDoc) => acts.run(async () => {
    const full = (await documentCalls.getSalesDebitNote(n.id)) as SalesDebitNoteDoc;
    if (full.editLock && !full.editLock.editable) {
      setLockNote(full.editLock.reason || translate('This note can no longer be changed.'));
      return;
    }
    setLockNote(null);
    setIssued(null);
    setEditing(full);
    setForm(formOfNote(full));
  });
  const issue = (id: string) => acts.run(async () => {
    const reply = (await documentCalls.issueSalesDebitNote(id, {}, {})) as SalesDebitNoteDoc;
    setIssued(reply.debitNoteNumber ?? '');
  });
  const cancelDraft = (id: string) => acts.run(() => documentCalls.cancelSalesDebitNote(id));

  const rows = notes.data ?? [];
  const asked = rows.find((n) => n.id === acts.asking) ?? null;
  const editTitle = editing ? translateWith('Edit debit note {0}', editing.debitNoteNumber ?? translate('— draft —')) : translate('Charge more — Debit Note');
  const billLines = bill.data?.lines ?? [];

  return (
    <div className="page doc-editor sales-debit-note">
      {/* The status is the cloud's, of the note being changed; a new note has none until it is made. */}
      <DocEditorHeader title={editTitle} onCancel={toInvoice} draft={false} badge={editing ? <StatusPill status={editing.status} /> : null} />
      {issued !== null && (
        <div className="notice" role="status">
          <div><b>{translateWith('Debit note {0} issued.', issued)}</b></div>
          <div>{translateWith('It is added to what {0} owes on this invoice.', who)}</div>
        </div>
      )}
      {lockNote && <div className="notice" role="status">{lockNote}</div>}
      {rows.length > 0 && (
        <section className="card" aria-label={translate('Debit notes on this invoice')} style={{ marginBottom: 12 }}>
          <div className="inv-lines-head" style={{ padding: '12px 16px 4px' }}><span className="inv-lines-title">{translate('Debit notes on this invoice')}</span></div>
          <div className="doc-paper-scroll">
            <table className="table" style={{ width: '100%' }}>
              <thead><tr>
                <th>{translate('Debit note')}</th><th>{translate('Reason')}</th><th className="num">{translate('Amount')}</th><th>{translate('Status')}</th><th />
              </tr></thead>
              <tbody>
                {rows.map((n) => (
                  <tr key={n.id} data-testid="debit-note-row">
                    <td><b>{n.debitNoteNumber ?? translate('— draft —')}</b><div className="muted" style={{ fontSize: 12 }}>{dateText(n.debitNoteDate ?? null)}</div></td>
                    <td>{n.reason ? translate(n.reason) : ''}</td>
                    <td className="num" title={translateWith('Taxable {0} · GST {1}', formatMoney(n.taxableAmountPaise ?? 0), formatMoney(n.totalTaxPaise ?? 0))}>
                      {formatMoney(n.totalPaise ?? 0)}</td>
                    <td><StatusPill status={n.status} /></td>
                    <td>
                      <div className="row" style={{ gap: 6, flexWrap: 'wrap', justifyContent: 'flex-end' }}>
                        {n.status === 'ISSUED' && n.debitNoteNumber && (
                          <DocActionBar compact id={n.id} output="SALES_DEBIT_NOTE" number={n.debitNoteNumber} totalPaise={n.totalPaise ?? null} party={who} />
                        )}
                        {(n.status === 'ISSUED' || n.status === 'DRAFT') && (
                          <button type="button" className="btn" disabled={acts.busy} onClick={() => void edit(n)}>{translate('Edit')}</button>
                        )}
                        {n.status === 'DRAFT' && <>
                          <button type="button" className="btn danger" disabled={acts.busy} onClick={() => void cancelDraft(n.id)}>{translate('Cancel draft')}</button>
                          <button type="button" className="btn primary" disabled={acts.busy} onClick={() => acts.ask(n.id)}>{translate('Issue debit note')}</button>
                        </>}
                      </div>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
          {asked && (
            <div className="notice" role="alert" style={{ margin: 12 }}>
              <div>{translate('This adds')} <b>{formatMoney(asked.totalPaise ?? 0)}</b> {translateWith('to what {0} owes.', who)}</div>
              <div className="row" style={{ marginTop: 8 }}>
                <button type="button" className="btn primary" disabled={acts.busy} onClick={() => void issue(asked.id)}>{acts.busy ? translate('Issuing…') : translate('Yes, issue it')}</button>
                <button type="button" className="btn" disabled={acts.busy} onClick={() => acts.ask(null)}>{translate('Not yet')}</button>
              </div>
            </div>
          )}
        </section>
      )}
      <DocStrip party={
        <DocCell label={translate('Against invoice')} kind="party">
          <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
            <b>{bill.data?.invoiceNumber || translate('Invoice')}</b><span>· {who}</span>
            <button type="button" className="btn link" onClick={toInvoice}>{translate('Open')}</button>
          </div>
        </DocCell>
      }>
        <DocCell label={translate('Note No')} kind="no"><DocNumberCell value={editing?.debitNoteNumber ?? null} /></DocCell>
        <DocCell label={translate('Note date')} htmlFor="dn-date">
          <input id="dn-date" type="date" value={form.date} onChange={(e) => setForm((f) => ({ ...f, date: e.target.value }))} />
        </DocCell>
        <DocCell label={translate('Reason')} htmlFor="dn-reason" required kind="wide">
          <input id="dn-reason" list="dn-reasons" value={form.reason} placeholder={translate('Why is the customer paying more?')}
            title={translate('Recorded on the note itself, not a private memo.')} maxLength={240}
            onChange={(e) => setForm((f) => ({ ...f, reason: e.target.value }))} />
          <datalist id="dn-reasons">{DEBIT_REASONS.map((r) => <option key={r} value={translate(r)} />)}</datalist>
        </DocCell>
      </DocStrip>
      <DocMain rail={
        <div className="card" style={{ padding: '14px 16px' }}>
          <p style={{ margin: 0, fontSize: 13 }}>{translate('The GST on the extra is worked out when the draft is created. Issuing it is what gives it a number and adds it to the customer\'s balance.')}</p>
        </div>
      }>
        <DocLinesCard title={translate('What was billed short')}
          caption={translate('Type the extra per unit on the lines that change. Leave the rest blank. Quantity defaults to what was invoiced.')}>
          {!bill.data && bill.loading && <><p className="muted" style={{ padding: '12px 12px 0' }}>{translate('Loading the invoice…')}</p><SkeletonRows count={3} /></>}
          {!bill.data && !bill.loading && bill.error && <div className="error" role="alert" style={{ padding: 12 }}>{bill.error}</div>}
          {billLines.length > 0 && (
            <div className="doc-paper-scroll">
              <table className="table" style={{ width: '100%' }}>
                <thead><tr>
                  <th>{translate('Item / Description')}</th><th className="num">{translate('Billed')}</th><th className="num">{translate('Rate (₹)')}</th>
                  <th className="num">{translate('GST')}</th><th>{translate('Extra per unit ₹')}</th><th>{translate('Quantity')}</th>
                </tr></thead>
                <tbody>
                  {billLines.map((l) => {
                    const input = form.inputs[l.id] ?? NO_INPUT;
                    const name = l.name || l.description || translate('Item');
                    const bad = invalid.includes(l.id);
                    return (
                      <tr key={l.id} data-testid="debit-line">
                        <td>
                          <div style={{ fontWeight: 600 }}>{name}</div>
                          {input.extra.trim() !== '' && (
                            <input aria-label={translateWith('Description on the note for {0}', name)} placeholder={translate('Description on the note')} maxLength={500}
                              value={input.description} onChange={(e) => setInput(l.id, { description: e.target.value })} style={{ marginTop: 6, width: '100%' }} />
                          )}
                        </td>
                        <td className="num">{l.quantity ?? ''}{l.unit ? ` ${l.unit}` : ''}</td>
                        <td className="num">{l.unitPricePaise != null ? formatMoney(l.unitPricePaise) : '—'}</td>
                        <td className="num">{l.gstRateBps != null ? percentText(l.gstRateBps) : '—'}</td>
                        <td>
                          <input aria-label={translateWith('Extra per unit for {0}', name)} inputMode="decimal" placeholder="0.00" value={input.extra}
                            onChange={(e) => setInput(l.id, { extra: e.target.value })} aria-invalid={bad || undefined}
                            style={{ width: 100, borderColor: bad ? 'var(--vq-danger)' : undefined }} />
                        </td>
                        <td>
                          <input aria-label={translateWith('Quantity for {0}', name)} inputMode="decimal" placeholder={l.quantity ?? ''} value={input.quantity}
                            onChange={(e) => setInput(l.id, { quantity: e.target.value })} style={{ width: 90 }} />
                        </td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            </div>
          )}
          {billLines.length > 0 && <p className="hint" style={{ padding: '8px 12px 0', margin: 0 }}>{translate(EXTRA_BEFORE_GST)}</p>}
          {invalid.length > 0 && <div className="error" role="alert" style={{ padding: '8px 12px' }}>{translate(DEBIT_LINE_PROBLEM)}</div>}
        </DocLinesCard>
        <div className="inv-foot">
          <div className="card inv-notes">
            <label htmlFor="dn-remark" style={FIELD_LABEL_STYLE}>{translate('Remark')}</label>
            <textarea id="dn-remark" placeholder={translate('Prints on the note')} value={form.notes} onChange={(e) => setForm((f) => ({ ...f, notes: e.target.value }))} />
          </div>
          <SumCard title={translate('Debit Note Summary')}>
            <SumRow label={translate('Lines charged more')} value={String(lines.length)} />
            <SumRow label={translate('Extra to collect')} value={null} />
            <div className="inv-fine">{translate('The GST engine works out the extra and its GST when you create the draft. You see it before you issue the note.')}</div>
          </SumCard>
        </div>
        <div className="card inv-actions">
          {acts.error && <div className="error" role="alert">{acts.error || failureText(null)}</div>}
          <div className="inv-actions-row">
            <button type="button" className="btn primary" disabled={!canSave} onClick={() => void save()}>
              {acts.busy ? translate('Saving…') : editing ? translate('Save changes') : translate('Create draft note')}</button>
            {editing && <button type="button" className="btn" disabled={acts.busy} onClick={stopEditing}>{translate('Stop editing')}</button>}
            <button type="button" className="btn" onClick={toInvoice}>{translate('← Back to invoice')}</button>
          </div>
        </div>
      </DocMain>
    </div>
  );
}
