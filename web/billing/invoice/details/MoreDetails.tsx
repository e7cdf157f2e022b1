// "More details" of a bill: one chip under the party strip opens a dialog with the price list, the
// delivery address, export and transport, each only where the shop uses it or the bill already
// carries it. Every control writes one field of the form.
import { useState, type ReactNode } from 'react';
import './details.css';
import { useActivePriceLists } from '../../editor/priceLists';
import { markText, translate, translateWith } from '../../../i18n/translate';
import { Modal } from '../../../shell/kit/Modal';
import { GST_STATES, stateName, stateOptionText } from '../../settings';
import type { ShipTo } from '../../invoiceDraft';
import { HEADER_FIELDS, blankHeader, type ExportInfo, type HeaderFields, type InvoiceForm } from '../form';
import {
  blankExport, blankShipTo, countryName, ewayBad, exportComplete, exportCountries, hasMoreDetails, pinCodeOf, portCodeOf, shipToComplete, transportFieldOf, transportParts,
  type BillFieldSwitches,
} from './billDetails';

export interface MoreDetailsProps {
  form: InvoiceForm;
  onForm: (patch: Partial<InvoiceForm>) => void;
  switches: BillFieldSwitches;
  online: boolean;
  /** The state the bill's tax follows (the chosen place, else the customer's). */
  placeCode: string | null;
  /** The salesperson select and the trade's header fields, when the bill has them. */
  extra?: ReactNode;
}

type Sub = 'ship' | 'export' | 'transport' | null;

const Field = ({ label, id, children }: { label: string; id: string; children: ReactNode }) => (
  <div className="field"><label htmlFor={id}>{label}</label>{children}</div>
);

export function MoreDetails({ form, onForm, switches, online, placeCode, extra }: MoreDetailsProps) {
  const [open, setOpen] = useState(false);
  const [sub, setSub] = useState<Sub>(null);
  const lists = useActivePriceLists(open && switches.priceList, online);
  const listName = lists?.find((l) => l.id === form.priceListId)?.name;
  const transportTyped = HEADER_FIELDS.some((k) => form.header[k].trim() !== '');
  const parts = [
    form.priceListId ? listName ?? translate('Price list') : null,
    form.shipTo ? translate('Delivery address') : null,
    form.exportInfo ? translate('Export') : null,
    form.transportOn || transportTyped ? translate('Transport') : null,
    form.tradeHdr && Object.values(form.tradeHdr).some((v) => v !== '' && v !== null && v !== undefined) ? translate('Other details') : null,
  ].filter(Boolean);
  const chipTitle = translate('Price list, delivery address, transport and other details for this bill');
  // A shop that uses none of them gets no chip, rather than an empty dialog.
  if (!hasMoreDetails(switches) && !extra) return null;

  return (
    <>
      <button type="button" className="btn inv-chip inv-more" title={chipTitle} onClick={() => setOpen(true)}>
        {translate('+ More details')}{parts.length > 0 && <span className="muted">{` · ${parts.join(' · ')}`}</span>}
      </button>
      {open && (
        <Modal title={translate('More details for this bill')} onClose={() => setOpen(false)} wide>
          <p className="muted">{translate('All optional. Open only what this bill needs; everything else stays as it is.')}</p>
          <div className="inv-more-body">
            {switches.priceList && (
              <Field id="inv-pl" label={translate('Price list')}>
                <select id="inv-pl" value={form.priceListId} disabled={!online || lists === null} onChange={(e) => onForm({ priceListId: e.target.value })}
                  title={!online ? translate('Needs a connection — offline bills use catalogue prices.')
                    : lists?.length === 0 ? translate('No active price lists yet.') : translate('Prices on each line come from this list. A price typed on a line still wins.')}>
                  <option value="">{translate('Catalogue prices')}</option>
                  {(lists ?? []).map((l) => <option key={l.id} value={l.id}>{l.name}</option>)}
                  {form.priceListId && !lists?.some((l) => l.id === form.priceListId) && <option value={form.priceListId}>{translate('Price list')}</option>}
                </select>
                <div className="inv-fine">{translate('Which rates fill the lines.')}</div>
              </Field>
            )}
            {extra}
            {switches.shipTo && (
              <div className="inv-more-part">
                <div className="inv-fine">{translate('Where the goods go. Switch off to print a different delivery address on this bill.')}</div>
                {form.shipTo ? (
                  <button type="button" className="btn inv-chip" onClick={() => setSub('ship')}>
                    {form.shipTo.line1.trim() || form.shipTo.city.trim()
                      ? translateWith('Delivery address: {0}', [form.shipTo.line1.trim(), form.shipTo.city.trim()].filter(Boolean).join(', '))
                      : translate('Delivery address — not filled yet')}
                  </button>
                ) : (
                  <label className="row" style={{ gap: 6 }}>
                    <input type="checkbox" checked onChange={() => { onForm({ shipTo: blankShipTo() }); setSub('ship'); }} />
                    {translate("Deliver to the customer's address")}
                  </label>
                )}
              </div>
            )}
            {switches.exportInfo && (
              <div className="inv-more-part">
                <div className="inv-fine">{translate('Only for goods sent outside India.')}</div>
                {form.exportInfo ? (
                  <button type="button" className="btn inv-chip" onClick={() => setSub('export')}>
                    {exportComplete(form.exportInfo)
                      ? translateWith('Export to {0} · {1}', countryName(form.exportInfo.destinationCountryCode),
                        translate(form.exportInfo.exportType === 'WITH_IGST' ? 'with IGST' : 'under LUT'))
                      : translate('Export details — not filled yet')}
                  </button>
                ) : (
                  <button type="button" className="btn link" onClick={() => { onForm({ exportInfo: blankExport() }); setSub('export'); }}>{translate('+ This is an export')}</button>
                )}
              </div>
            )}
            {switches.transport && (
              <div className="inv-more-part">
                <div className="inv-fine">{translate('Vehicle, transporter, e-way bill, PO and delivery date — printed on the bill.')}</div>
                {form.transportOn || transportTyped ? (
                  <button type="button" className={`btn inv-chip${ewayBad(form.header) ? ' bad' : ''}`} onClick={() => setSub('transport')}>
                    {transportTyped
                      ? translateWith('Transport: {0}', transportParts(form.header).map(([t, v]) => translateWith(t, v)).join(' · ') || translate('details added'))
                      : translate('Transport details — not filled yet')}
                  </button>
                ) : (
                  <button type="button" className="btn link" onClick={() => { onForm({ transportOn: true }); setSub('transport'); }}>{translate('+ Transport & order details')}</button>
                )}
              </div>
            )}
          </div>
          <div className="row" style={{ justifyContent: 'flex-end' }}>
            <button type="button" className="btn primary" onClick={() => setOpen(false)}>{translate('Done')}</button>
          </div>
        </Modal>
      )}
      {sub === 'ship' && form.shipTo && <ShipToDialog value={form.shipTo} placeCode={form.exportInfo ? null : placeCode}
        onChange={(s) => onForm({ shipTo: s })} onClose={() => setSub(null)} />}
      {sub === 'export' && form.exportInfo && <ExportDialog value={form.exportInfo} onChange={(x) => onForm({ exportInfo: x })} onClose={() => setSub(null)} />}
      {sub === 'transport' && <TransportDialog value={form.header} onChange={(h) => onForm({ header: h })}
        onOff={() => { onForm({ header: blankHeader(), transportOn: false }); setSub(null); }} onClose={() => setSub(null)} />}
    </>
  );
}

function ShipToDialog({ value, placeCode, onChange, onClose }: { value: ShipTo; placeCode: string | null; onChange: (s: ShipTo | null) => void; onClose: () => void }) {
  const set = (patch: Partial<ShipTo>) => onChange({ ...value, ...patch });
  const done = shipToComplete(value);
  return (
    <Modal title={translate('Delivery address for this bill')} onClose={onClose}>
      <div className="inv-more-body">
        <label className="row" style={{ gap: 6 }}>
          <input type="checkbox" checked={false} onChange={() => { onChange(null); onClose(); }} />{translate("Deliver to the customer's address")}
        </label>
        <Field id="st-name" label={translate('Consignee name (optional)')}><input id="st-name" value={value.name ?? ''} onChange={(e) => set({ name: e.target.value })} /></Field>
        <Field id="st-l1" label={translate('Address line 1')}><input id="st-l1" value={value.line1} onChange={(e) => set({ line1: e.target.value })} /></Field>
        <Field id="st-l2" label={translate('Address line 2 (optional)')}><input id="st-l2" value={value.line2 ?? ''} onChange={(e) => set({ line2: e.target.value })} /></Field>
        <Field id="st-city" label={translate('City')}><input id="st-city" value={value.city} onChange={(e) => set({ city: e.target.value })} /></Field>
        <Field id="st-pin" label={translate('PIN code (optional)')}>
          <input id="st-pin" inputMode="numeric" value={value.pincode ?? ''} onChange={(e) => set({ pincode: pinCodeOf(e.target.value) })} />
        </Field>
        <Field id="st-state" label={translate('State')}>
          <select id="st-state" value={value.stateCode} onChange={(e) => set({ stateCode: e.target.value, state: e.target.value ? stateName(e.target.value) : '' })}>
            <option value="">{translate('Choose the state')}</option>
            {GST_STATES.map(([code]) => <option key={code} value={code}>{stateOptionText(code)}</option>)}
          </select>
        </Field>
        <div className={done ? 'inv-fine' : 'g-warn'}>{done
          ? translate('Printed on the bill as the delivery address. It does not change the tax — Place of Supply above decides that.')
          : translate('Needs an address line, a city and a state before it can go on the bill.')}</div>
        {placeCode && value.stateCode && value.stateCode !== placeCode && (
          <div className="notice">{translate('Delivery is to another state. GST follows the bill-to state here; check with your CA.')}</div>
        )}
      </div>
      <div className="row" style={{ justifyContent: 'flex-end' }}><button type="button" className="btn primary" onClick={onClose}>{translate('Done')}</button></div>
    </Modal>
  );
}

function ExportDialog({ value, onChange, onClose }: { value: ExportInfo; onChange: (x: ExportInfo | null) => void; onClose: () => void }) {
  const set = (patch: Partial<ExportInfo>) => onChange({ ...value, ...patch });
  return (
    <Modal title={translate('Export details')} onClose={onClose}>
      <div className="inv-more-body">
        <Field id="ex-type" label={translate('How is it going out? —')}>
          <select id="ex-type" value={value.exportType} onChange={(e) => set({ exportType: e.target.value })}>
            <option value="">—</option>
            <option value="WITHOUT_IGST_LUT">{translate('Under bond or LUT — no IGST charged')}</option>
            <option value="WITH_IGST">{translate('With payment of IGST — refunded later')}</option>
          </select>
        </Field>
        <Field id="ex-country" label={translate('Country of destination —')}>
          <select id="ex-country" value={value.destinationCountryCode} onChange={(e) => set({ destinationCountryCode: e.target.value })}>
            <option value="">—</option>
            {exportCountries().map((c) => <option key={c.code} value={c.code}>{c.name}</option>)}
          </select>
        </Field>
        <div className="inv-fine">{translate('Customs details — add them now if you have them, or later once customs issues them.')}</div>
        <Field id="ex-sb" label={translate('Shipping bill number')}><input id="ex-sb" value={value.shippingBillNumber} onChange={(e) => set({ shippingBillNumber: e.target.value })} /></Field>
        <Field id="ex-sbd" label={translate('Shipping bill date')}><input id="ex-sbd" type="date" value={value.shippingBillDate} onChange={(e) => set({ shippingBillDate: e.target.value })} /></Field>
        <Field id="ex-port" label={translate('Port code')}><input id="ex-port" value={value.portCode} onChange={(e) => set({ portCode: portCodeOf(e.target.value) })} /></Field>
        <div className={exportComplete(value) ? 'inv-fine' : 'g-warn'}>{exportComplete(value)
          ? translate('The bill will carry the export endorsement the law prescribes, and Place of Supply is set to Outside India.')
          : translate('Needs how it is going out and the country before the bill can be issued.')}</div>
      </div>
      <div className="row" style={{ justifyContent: 'space-between' }}>
        <button type="button" className="btn" onClick={() => { onChange(null); onClose(); }}>{translate('Not an export')}</button>
        <button type="button" className="btn primary" onClick={onClose}>{translate('Done')}</button>
      </div>
    </Modal>
  );
}

const TRANSPORT_LABELS: ReadonlyArray<readonly [keyof HeaderFields, string, 'date' | 'text']> = [
  ['poNumber', markText('PO number'), 'text'], ['poDate', markText('PO date'), 'date'], ['vehicleNumber', markText('Vehicle number'), 'text'], ['transporterName', markText('Transporter'), 'text'],
  ['ewayBillNumber', markText('E-way bill no. (12 digits)'), 'text'], ['dispatchNumber', markText('LR / dispatch no.'), 'text'], ['deliveryDate', markText('Delivery date'), 'date'],
];

function TransportDialog({ value, onChange, onOff, onClose }: { value: HeaderFields; onChange: (h: HeaderFields) => void; onOff: () => void; onClose: () => void }) {
  return (
    <Modal title={translate('Transport & order details')} onClose={onClose}>
      <div className="inv-more-body inv-more-grid">
        {TRANSPORT_LABELS.map(([k, label, type]) => (
          <Field key={k} id={`tr-${k}`} label={translate(label)}>
            <input id={`tr-${k}`} type={type} value={value[k]} inputMode={k === 'ewayBillNumber' ? 'numeric' : undefined}
              className={k === 'ewayBillNumber' && ewayBad(value) ? 'bad' : undefined}
              onChange={(e) => onChange({ ...value, [k]: type === 'date' ? e.target.value : transportFieldOf(k, e.target.value) })} />
          </Field>
        ))}
      </div>
      <div className="inv-fine">{translate('Printed on the bill. Leave blank what you do not have.')}</div>
      <div className="inv-fine">{translate('E-way bill: type it if you made one on the portal. Making it from here and filling it in by itself is coming soon.')}</div>
      <div className="inv-fine">{translate("LR / dispatch no.: the transporter's number. Filling it from their live delivery details is coming soon.")}</div>
      <div className="row" style={{ justifyContent: 'space-between' }}>
        <button type="button" className="btn" onClick={onOff}>{translate('No transport')}</button>
        <button type="button" className="btn primary" onClick={onClose}>{translate('Done')}</button>
      </div>
    </Modal>
  );
}
