// The bill's header facts, read-only, and their correction: supplier name, number, due date and the
// input-credit choice. Everything else is frozen once the goods are in stock.
import { useState } from 'react';
import { markText, translate } from '../../i18n/translate';
import { dateText } from '../../shell/format';
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import { ItcOverrideField } from '../ItcOverrideField';
import type { PurchaseBill } from '../model/bill';
import { correctionBody, correctionFormOf, type CorrectionForm } from './rules';

export type RunSave = (fallback: string, action: () => Promise<unknown>) => Promise<boolean>;

function Fact({ label, value }: { label: string; value: string }) {
  return <div className="between pbv-fact"><span className="muted">{label}</span><b>{value}</b></div>;
}

export function BillCard({ bill, running, run }: { bill: PurchaseBill; running: string | null; run: RunSave }) {
  const [form, setForm] = useState<CorrectionForm | null>(null);
  const set = <K extends keyof CorrectionForm>(k: K, v: CorrectionForm[K]) => setForm((f) => (f ? { ...f, [k]: v } : f));
  const save = async () => {
    if (!form || running) return;
    const body = correctionBody(form, bill.reverseCharge === true);
    if (await run(markText('Could not correct that bill'), () => documentCalls.updatePurchasesBill(bill.id, body))) setForm(null);
  };
  return (
    <section className="card pbv-card" aria-label={translate('The bill')}>
      <div className="between">
        <h2 className="pbv-h">{translate('The bill')}</h2>
        <button type="button" className="btn" disabled={running !== null && !form}
          onClick={() => setForm((f) => (f ? null : correctionFormOf(bill)))}>{form ? translate('Cancel') : translate('Correct')}</button>
      </div>
      {!form && (
        <>
          <Fact label={translate('Supplier')} value={bill.vendorName?.trim() || translate('No vendor')} />
          <Fact label={translate('GSTIN')} value={bill.vendorGstin?.trim() || translate('Unregistered')} />
          <Fact label={translate('Bill number')} value={bill.billNumber?.trim() || translate('Not numbered')} />
          <Fact label={translate('Bill date')} value={dateText(bill.billDate)} />
          <Fact label={translate('Due')} value={bill.dueDate ? dateText(bill.dueDate) : translate('No due date on it')} />
          {bill.notes?.trim() && <Fact label={translate('Note')} value={bill.notes.trim()} />}
        </>
      )}
      {form && (
        <form className="pbv-form" onSubmit={(e) => { e.preventDefault(); void save(); }}>
          <label>{translate('Supplier')}
            <input className="input" value={form.vendorName} autoFocus onChange={(e) => set('vendorName', e.target.value)} /></label>
          <label>{translate('Bill number')}
            <input className="input" value={form.billNumber} onChange={(e) => set('billNumber', e.target.value)} /></label>
          <label>{translate('Payment due')}
            <input className="input" type="date" value={form.dueDate} onChange={(e) => set('dueDate', e.target.value)} /></label>
          {!bill.reverseCharge && (
            <ItcOverrideField id="pbv-itc" choice={form.itcChoice} clause={form.itcClause}
              onChange={(choice, clause) => setForm((f) => (f ? { ...f, itcChoice: choice, itcClause: clause } : f))} />
          )}
          <div className="row" style={{ gap: 8 }}>
            <button type="submit" className="btn primary" disabled={running !== null}>{running === 'save' ? translate('Saving…') : translate('Save the correction')}</button>
          </div>
        </form>
      )}
      {form && <p className="muted pbv-fine">{translate('Items, quantities, rates and batches are frozen once the goods are in stock. If one of those is wrong, withdraw the bill — that reverses the receipt — and enter it again.')}</p>}
    </section>
  );
}
