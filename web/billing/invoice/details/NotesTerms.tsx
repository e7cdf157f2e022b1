// The notes and terms card of the invoice editor, with reverse charge and the bill's own TCS rate
// where the shop uses them.
import { translate } from '../../../i18n/translate';
import { DocNoteField } from '../../editor/layout';
import type { InvoiceForm } from '../form';
import type { BillFieldSwitches } from './billDetails';

export function NotesTerms({ form, onForm, switches, termsExample }: {
  form: InvoiceForm; onForm: (patch: Partial<InvoiceForm>) => void; switches: Pick<BillFieldSwitches, 'reverseCharge' | 'tcs'>; termsExample: string;
}) {
  return (
    <>
      <DocNoteField id="inv-notes" label={translate('Notes')} value={form.notes} onChange={(v) => onForm({ notes: v })} placeholder={translate('Anything the customer should read on this bill')} />
      <DocNoteField id="inv-terms" label={translate('Terms')} value={form.terms} onChange={(v) => onForm({ terms: v })} placeholder={termsExample || undefined} />
      {switches.reverseCharge && (
        <label className="row" style={{ gap: 6 }}>
          <input type="checkbox" checked={form.reverseCharge} onChange={(e) => onForm({ reverseCharge: e.target.checked })} />
          {translate('Tax on this bill is payable by the customer (reverse charge)')}
        </label>
      )}
      {switches.tcs && (
        <div className="field">
          <label htmlFor="inv-tcs">{translate('TCS on this bill (%)')}</label>
          <input id="inv-tcs" inputMode="decimal" value={form.tcsPct} placeholder={translate('Blank = party or shop rate')} onChange={(e) => onForm({ tcsPct: e.target.value })} />
          <div className="inv-fine">{translate('Income-tax TCS is added to the bill total. It is not GST.')}</div>
        </div>
      )}
    </>
  );
}
