// How a jeweller's return is valued: a credit note at the price it was sold, or the ornaments
// weighed and taken back as old gold at today's rate on a new bill for the same customer.
import { useState } from 'react';
import { getContact } from '../../cloud/endpoints/contacts';
import { currentBusinessId } from '../../cloud/session';
import { markText, translate, translateWith } from '../../i18n/translate';
import type { Route } from '../../shell/frame/route';
import type { Party } from '../../billing/invoice/form';
import { METAL_NAMES, exchangeNote, parkOldGoldBill } from './oldGold';
import { oldGoldFromReturn, type BillLine } from './returnMath';

const PROBLEMS = {
  nothing: markText('Type how many of each ornament are coming back.'),
  mixed: markText('Gold of different purities, or different metals, cannot go in one old-gold entry. Take them back one purity at a time.'),
  unweighable: markText('An ornament with no metal, purity and net weight cannot be taken back as old gold. Use a credit note for it.'),
};

export function OldGoldCard({ asOldGold, onChoose, lines, typed, overBilled, invoiceNumber, contactId, go }: {
  asOldGold: boolean; onChoose: (v: boolean) => void; lines: readonly BillLine[]; typed: Readonly<Record<string, string>>;
  overBilled: boolean; invoiceNumber: string; contactId: string | null; go: (r: Route) => void;
}) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const weighed = oldGoldFromReturn(lines, typed);
  const ready = weighed.ok && !overBilled && Boolean(contactId) && !busy;
  const start = async () => {
    if (!weighed.ok || !contactId) return;
    setBusy(true); setError(null);
    try {
      const contact = (await getContact(contactId)) as unknown as Party;
      const note = exchangeNote(weighed.metal, weighed.purity, weighed.weight, invoiceNumber);
      const kept = await parkOldGoldBill(currentBusinessId(), { ...contact, id: String(contact.id ?? contactId) },
        { oldMetal: weighed.metal, oldPurity: weighed.purity, oldWt: weighed.weight }, note);
      if (!kept) throw new Error(translate('Could not start the new bill'));
      go({ name: 'newInvoice' });
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : translate('Could not start the new bill'));
      setBusy(false);
    }
  };
  return (
    <section className="card" aria-label={translate('How is the return valued?')} style={{ padding: '14px 18px', borderRadius: 14 }}>
      <h3 style={{ marginTop: 0 }}>{translate('How is the return valued?')}</h3>
      <div role="radiogroup" aria-label={translate('How is the return valued?')} style={{ display: 'grid', gap: 6 }}>
        <label className="row" style={{ gap: 8, alignItems: 'baseline' }}>
          <input type="radio" name="cn-value" checked={!asOldGold} onChange={() => onChoose(false)} />
          <span><strong>{translate('At the price it was sold')}</strong> — {translate('a credit note for the bill\'s own value and GST. Stock goes back on the shelf.')}</span>
        </label>
        <label className="row" style={{ gap: 8, alignItems: 'baseline' }}>
          <input type="radio" name="cn-value" checked={asOldGold} onChange={() => onChoose(true)} />
          <span><strong>{translate('Take it back as old gold at today\'s rate')}</strong> — {translate('an exchange: no credit note, and the new bill opens with this old gold already filled in.')}</span>
        </label>
      </div>
      {asOldGold && (
        <>
          <p data-testid="old-gold-weighing" className={weighed.ok ? 'notice' : 'muted'} role="status" style={{ marginBottom: 8 }}>
            {weighed.ok
              ? translateWith('Taken back as old gold: {0} {1}, {2} g. Its value is the rate board\'s, less the melting deduction you type on the new bill.',
                translate(METAL_NAMES[weighed.metal]), weighed.purity, weighed.weight)
              : translate(PROBLEMS[weighed.problem])}
          </p>
          <button type="button" className="btn primary" disabled={!ready} onClick={() => void start()}>
            {busy ? translate('Opening…') : translate('Make the new bill')}</button>
          {error && <div className="error" role="alert">{error}</div>}
        </>
      )}
    </section>
  );
}
