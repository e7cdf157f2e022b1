// The payment dialog: one mode or a split, cash change, the UPI code of the issued bill, credit, and
// the prescription of scheduled medicines; saving hands the cart to the sale flow.
import { useEffect, useMemo, useRef, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { Modal } from '../../shell/kit/Modal';
import { currencySymbol, formatMoney } from '../../shell/format';
import { previewDocument } from '../../print/delivery';
import { chosenName, partyName, type PartyRow } from '../../parties/CustomerPicker';
import { shopStateCode } from '../../cloud/endpoints/businesses';
import type { PricedBill } from '../../billing/arithmetic';
import type { CounterCart, CounterPriceContext } from '../cart';
import type { CounterRules, PayMode } from '../config';
import { counterTags } from '../staff';
import { istDayOf } from '../../billing/day';
import { prefOnWith, readTradePrefs } from '../../trades/tradePrefs';
import { tradeProfile } from '../../trades/tradeProfile';
import { postPayCode, safeQr, upiScreenLines } from '../customerFeed';
import type { OnlineBill } from '../../cloud/sync/online';
import { cashOnBill, cashTender, creditRestPaise, isRealCustomer, partPaise, scheduleClass, scheduleProblem, drugLicenceOf, splitProblem, type RxFields, type SplitParts, type SplitProblem } from './tender';
import { cashDayNote, jewelleryCashRefusal } from '../../billing/warnings';
import { completeSale, issuedBillFor, receiveUpi, SaleRefused, SAVE_FAILED_TEXT, type SaleResult } from './sale';
import { AT_PRICE_TEXT, REG_NO_TEXT, atPriceProblem } from '../../trades/pharmacy/medicineRules';
import { ADVICE_TEXT, drugWarningText, drugWarnings } from '../../trades/pharmacy/drugWarnings';
import { cachedRateBoard } from '../../trades/jewellery/rateBoard';
import { METAL_WORDS, OLD_GOLD_NOTE } from '../../trades/jewellery/billRules';
import { cartWithOldGold, oldGoldAtCounter, oldGoldTypedOn, type OldGoldFields } from './oldGold';

export function payModeWord(mode: PayMode): string {
  switch (mode) {
    case 'CASH': return translate('Cash');
    case 'UPI': return translate('UPI');
    case 'CARD': return translate('Card');
    case 'BANK': return translate('Bank transfer');
    case 'CREDIT': return translate('On credit');
  }
}

function splitText(p: SplitProblem | null): string | null {
  if (p === 'CREDIT_NOTHING_LEFT') return translate('The parts already cover the total, so nothing is left for credit.');
  if (p === 'CREDIT_CUSTOMER') return translate('Pick the customer who will pay the rest later. A walk-in cannot take credit.');
  if (p === 'SUM') return translate('The parts must add up to the total.');
  return null;
}

function limitText(key: string | null): string | null {
  if (key === 'Cash of ₹2,00,000 or more on one bill is not allowed (Income-tax section 269ST). Take the rest by UPI, card, cheque or bank transfer.') {
    return translate('Cash of ₹2,00,000 or more on one bill is not allowed (Income-tax section 269ST). Take the rest by UPI, card, cheque or bank transfer.');
  }
  if (key) return translate('Cash of ₹2,00,000 or more from one customer in a day is not allowed (Income-tax section 269ST). This is a warning; take it by bank, UPI or cheque. Ask your CA.');
  return null;
}

function rxText(key: string | null): string | null {
  switch (key) {
    case 'Schedule H1 / X medicine needs the patient name, doctor name and registration no.':
      return translate('Schedule H1 / X medicine needs the patient name, doctor name and registration no.');
    case 'Schedule H medicine needs the patient name, doctor name and registration no.':
      return translate('Schedule H medicine needs the patient name, doctor name and registration no.');
    case 'Schedule H / H1 / X medicine needs the patient address too.':
      return translate('Schedule H / H1 / X medicine needs the patient address too.');
    case 'The buyer\'s drug licence has expired. Update it on the customer, or add the patient and the doctor.':
      return translate('The buyer\'s drug licence has expired. Update it on the customer, or add the patient and the doctor.');
    case REG_NO_TEXT: return translate(REG_NO_TEXT);
    default: return null;
  }
}

const COLUMN = { display: 'flex', flexDirection: 'column', gap: 8 } as const;
const ROW = { display: 'flex', flexWrap: 'wrap', gap: 8 } as const;

type UpiState = { bill: OnlineBill; reading: boolean; qr: { size: number; path: string } | null; lines: string[] };

export interface TakePaymentProps {
  cart: CounterCart;
  priced: PricedBill;
  ctx: CounterPriceContext;
  rules: CounterRules;
  trade: string | null;
  online: boolean;
  contacts: PartyRow[] | undefined;
  storeId?: string | null;
  shiftId?: string | null;
  /** The shift's local id while the cloud has none yet. */
  shiftLocalId?: string | null;
  askScheduleH?: boolean;
  shop?: string | null;
  sections?: readonly string[];
  setCustomer: (id: string | null) => void;
  /** Keeps the bill's own trade fields on the cart (old gold typed here lives there, not in this dialog). */
  setTradeFields: (fields: Record<string, unknown>) => void;
  close: () => void;
  done: (r: SaleResult) => void;
}

export function TakePayment(props: TakePaymentProps) {
  const { cart, priced, ctx, rules, trade, online, contacts } = props;
  const billTotal = priced.bill.totalPaise;
  const modes = rules.payModes.length ? rules.payModes : (['CASH'] as PayMode[]);
  const [mode, setMode] = useState<PayMode>(modes[0]);
  const [split, setSplit] = useState(false);
  const [parts, setParts] = useState<SplitParts>({});
  const [credit, setCredit] = useState(false);
  const [given, setGiven] = useState('');
  const [find, setFind] = useState('');
  const [chose, setChose] = useState(cart.customerId !== null);
  const [rx, setRx] = useState<RxFields>({ patientName: '', patientAddress: '', doctorName: '', doctorRegNo: '' });
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [upi, setUpi] = useState<UpiState | null>(null);
  const cashBox = useRef<HTMLInputElement>(null);
  const practice = rules.practiceMode;

  const customer = useMemo(() => (contacts ?? []).find((c) => c.id === cart.customerId) ?? null, [contacts, cart.customerId]);
  const real = isRealCustomer(customer);
  const found = useMemo(() => {
    const q = find.trim().toLowerCase();
    if (!q) return [];
    return (contacts ?? []).filter((c) => `${c.displayName || c.name || ''} ${c.phone ?? ''}`.toLowerCase().includes(q)).slice(0, 5);
  }, [contacts, find]);

  const askH = useMemo(() => props.askScheduleH
    ?? prefOnWith(tradeProfile(trade, props.sections ?? []), readTradePrefs(props.shop ?? null), 'bill.scheduleHRx'), [props.askScheduleH, trade, props.sections, props.shop]);
  // Old gold taken in lowers what is paid; everything below works on that rest.
  const oldGoldOn = useMemo(() => trade === 'jewellery'
    && prefOnWith(tradeProfile(trade, props.sections ?? []), readTradePrefs(props.shop ?? null), 'bill.oldGold'), [trade, props.sections, props.shop]);
  const oldTyped = oldGoldTypedOn(cart);
  const setOld = (k: keyof OldGoldFields, v: string) => props.setTradeFields({ ...cart.tradeFields, ...oldTyped, [k]: v });
  const saleCart = oldGoldOn ? cartWithOldGold(cart) : cart;
  const board = useMemo(() => (oldGoldOn ? cachedRateBoard(props.shop ?? null)?.board ?? null : null), [oldGoldOn, props.shop]);
  const gold = oldGoldOn ? oldGoldAtCounter(oldTyped, board, billTotal) : { valuePaise: 0, duePaise: billTotal, problem: null };
  const total = gold.duePaise;
  const cls = scheduleClass(cart.lines.map((l) => l.item.drugSchedule ?? null), askH);
  const rxProblem = rxText(scheduleProblem(cls, rx, drugLicenceOf(customer as never, istDayOf())?.state ?? 'none'));
  // The bill's rules shared with the invoice editor: scheduled medicines sell at their price, and the pharmacist's advice.
  const discounted = cart.discount ? ('bps' in cart.discount ? cart.discount.bps : cart.discount.paise) > 0 : false;
  const atPrice = atPriceProblem(cart.lines.map((l) => ({ schedule: l.item.drugSchedule ?? null })), discounted ? 1 : 0, false, false);
  const warnings = useMemo(() => (trade === 'pharmacy'
    ? drugWarnings(cart.lines.map((l) => ({ name: l.item.name, salt: l.item.saltComposition ?? null })),
      typeof (customer?.tradeFields as { allergy?: unknown } | undefined)?.allergy === 'string' ? (customer!.tradeFields as { allergy: string }).allergy : null)
    : []), [trade, cart.lines, customer]);
  const sp = split ? splitProblem(parts, modes, credit, total, real) : null;
  const cashPaise = cashOnBill(split, mode, parts, total);
  const refusal = limitText(jewelleryCashRefusal(trade, cashPaise));
  const dayNote = limitText(cashDayNote(trade, cashPaise));
  const tender = !split && mode === 'CASH' ? cashTender(given, total) : null;
  const needChoice = rules.askCustomer === 'always' && !chose;
  const upiSingle = !split && mode === 'UPI';

  const off = saving
    || (!upi && !split && mode === 'CASH' && (!tender || tender.short))
    || (split && sp !== null)
    || needChoice
    || (!split && mode === 'CREDIT' && !real)
    || refusal !== null
    || rxProblem !== null
    || atPrice !== null
    || gold.problem !== null;

  // A bill issued for this very cart before the dialog was closed is picked up again, not issued twice.
  useEffect(() => {
    const kept = issuedBillFor(saleCart);
    if (kept && !practice) showUpi(kept);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  function showUpi(bill: OnlineBill) {
    setMode('UPI'); setSplit(false);
    setUpi({ bill, reading: true, qr: null, lines: [] });
    previewDocument('INVOICE', bill.id, 'A4').then((p) => {
      const box = p?.slip?.upiBox;
      const qr = box && box !== 'none' ? safeQr(box.qr) : null;
      const lines = box && box !== 'none' ? upiScreenLines(box.lines, currencySymbol()) : [];
      setUpi({ bill, reading: false, qr, lines });
      if (rules.customerScreen.on) postPayCode(qr);
    }, () => setUpi({ bill, reading: false, qr: null, lines: [] }));
  }

  function pickCustomer(id: string | null) {
    props.setCustomer(id); setFind(''); setChose(true);
  }

  async function save() {
    if (off) return;
    setError(null);
    const changePaise = !split && mode === 'CASH' && tender ? tender.changePaise : 0;
    if (practice) { props.done({ bill: null, server: null, changePaise, mode, totalPaise: total }); return; }
    setSaving(true);
    try {
      const paymentTags = { counterShiftLocalId: props.shiftLocalId ?? null, storeId: props.storeId ?? null };
      if (upi) { props.done(await receiveUpi(upi.bill, props.shiftId ?? null, undefined, paymentTags)); return; }
      const out = await completeSale({
        cart: saleCart, ctx, totalPaise: total, online,
        tender: { split, mode, parts: credit ? parts : { ...parts }, modes, changePaise },
        sellerState: (ctx.business?.stateCode as string | null | undefined) ?? null, shopState: shopStateCode(),
        tags: counterTags(props.storeId ?? null), shiftId: props.shiftId ?? null, paymentTags, prescription: cls ? rx : null,
      });
      if ('upiWaiting' in out) { showUpi(out.upiWaiting); setSaving(false); return; }
      props.done(out.done);
    } catch (e) {
      setError(e instanceof SaleRefused ? translate('The bill was saved as a draft but the connection dropped before it was issued. Finish it in Invoices.')
        : e instanceof Error && e.message ? e.message : translate(SAVE_FAILED_TEXT));
      setSaving(false);
    }
  }

  const label = saving ? translate('Saving…') : upi ? translate('Received')
    : upiSingle && online && !practice ? translate('Show QR') : translateWith('Save sale {0}', formatMoney(total));

  return (
    <Modal title={translate('Take payment')} onClose={props.close}>
      <div className="pay-dialog" data-testid="take-payment" style={COLUMN}>
        {oldGoldOn && !upi && (
          <fieldset className="pay-old-gold" style={ROW} data-testid="pay-old-gold">
            <legend>{translate('Old gold')}</legend>
            <label className="field">
              <span>{translate('Old metal')}</span>
              <select aria-label={translate('Old metal')} value={oldTyped.oldMetal ?? 'GOLD'} onChange={(e) => setOld('oldMetal', e.target.value)}>
                {Object.keys(METAL_WORDS).map((m) => <option key={m} value={m}>{translate(METAL_WORDS[m])}</option>)}
              </select>
            </label>
            {([['oldPurity', 'Old purity'], ['oldWt', 'Old weight (g)'], ['oldDeduct', 'Deduction %']] as const).map(([k, label]) => (
              <label key={k} className="field">
                <span>{translate(label)}</span>
                <input aria-label={translate(label)} inputMode={k === 'oldPurity' ? undefined : 'decimal'} value={oldTyped[k] ?? ''}
                  onChange={(e) => setOld(k, e.target.value)} />
              </label>
            ))}
            {gold.problem ? <p className="pay-problem" role="alert">{translate(gold.problem)}</p>
              : gold.valuePaise > 0 && <p className="pay-note" role="status">{translateWith(OLD_GOLD_NOTE, formatMoney(gold.valuePaise))}</p>}
          </fieldset>
        )}
        <p className="pay-total"><span>{translate('To pay')}</span> <strong>{formatMoney(total)}</strong></p>
        {practice && <p className="pay-note">{translate('Practice mode: this sale will not be saved as a bill.')}</p>}

        {rules.askCustomer !== 'never' && !upi && (
          <div className="pay-customer" style={COLUMN}>
            <p>{chosenName(customer) ? translateWith('Customer: {0}', chosenName(customer)) : translate('Customer: Walk-in')}</p>
            <input value={find} onChange={(e) => setFind(e.target.value)} aria-label={translate('Find a customer by name or phone')}
              placeholder={translate('Find a customer by name or phone')} />
            <div style={ROW}>
              {found.map((c) => (
                <button key={c.id} type="button" className="btn" onClick={() => pickCustomer(c.id)}>{partyName(c)}{c.phone ? ` · ${c.phone}` : ''}</button>
              ))}
              <button type="button" className="btn" onClick={() => pickCustomer(null)}>{translate('Walk-in')}</button>
            </div>
            {needChoice && <p className="pay-problem">{translate('Choose a customer or Walk-in first.')}</p>}
          </div>
        )}

        {modes.length > 1 && !upi && (
          <button type="button" className="link" onClick={() => { setSplit(!split); setError(null); }}>
            {split ? translate('Pay with one mode') : translate('Split payment')}
          </button>
        )}

        {split && !upi && (
          <div className="pay-split pos-split">
            {modes.map((m) => m === 'CREDIT' ? (
              <label key={m} className="field-inline">
                <input type="checkbox" checked={credit} onChange={(e) => setCredit(e.target.checked)} />
                <span>{credit ? translateWith('The rest stays unpaid: {0}', formatMoney(creditRestPaise(parts, modes, total))) : translate('The rest on credit')}</span>
              </label>
            ) : (
              <label key={m} className="field">
                <span>{payModeWord(m)}</span>
                <input inputMode="decimal" aria-label={payModeWord(m)} value={parts[m] ?? ''}
                  onChange={(e) => setParts((p) => ({ ...p, [m]: e.target.value }))} />
              </label>
            ))}
            {splitText(sp) && <p className="pay-problem">{splitText(sp)}</p>}
            {!online && partPaise(parts.UPI) > 0 && <p className="pay-note">{translate('Take the UPI part on your own QR, then save the sale once it has arrived.')}</p>}
          </div>
        )}

        {!split && !upi && (
          <div className="pay-modes" style={ROW} role="group" aria-label={translate('Pay mode')}>
            {modes.map((m) => (
              <button key={m} type="button" className="btn" aria-pressed={m === mode} data-active={m === mode}
                onClick={() => { setMode(m); setError(null); if (m === 'CASH') setTimeout(() => cashBox.current?.focus(), 0); }}>{payModeWord(m)}</button>
            ))}
          </div>
        )}

        {!split && mode === 'CASH' && !upi && (
          <div className="pay-cash" style={COLUMN}>
            <label className="field">
              <span>{translate('Cash given')}</span>
              <input ref={cashBox} autoFocus inputMode="decimal" aria-label={translate('Cash given')} value={given}
                onChange={(e) => setGiven(e.target.value)}
                onKeyDown={(e) => { if (e.key === 'Enter') { e.preventDefault(); void save(); } }} />
            </label>
            <div style={ROW}>
              <button type="button" className="btn" onClick={() => setGiven(rupeesOf(total))}>{translate('Exact')}</button>
              {rules.quickCashPaise.map((q) => (
                <button key={q} type="button" className="btn" onClick={() => setGiven(rupeesOf(q))}>{formatMoney(q)}</button>
              ))}
            </div>
            {tender && (tender.short ? <p className="pay-problem">{translate('The cash given is less than the total.')}</p>
              : <p className="pay-change">{translateWith('Change to give: {0}', formatMoney(tender.changePaise))}</p>)}
          </div>
        )}
        {refusal && <p className="pay-problem" role="alert">{refusal}</p>}
        {!refusal && dayNote && <p className="pay-note">{dayNote}</p>}

        {upiSingle && !upi && !practice && (
          <p className="pay-note">{online ? translate('The QR for the exact amount appears after you press Show QR. Confirm only when the money has arrived.')
            : translate('The QR needs a connection. Take the UPI payment on your own QR, then press Save sale once it has arrived.')}</p>
        )}

        {upi && (
          <div className="pay-upi pos-upi" style={COLUMN} role="group" aria-label={translate('UPI payment')}>
            {upi.reading ? <p>{translate('Reading the QR…')}</p> : upi.qr ? (
              <svg width={200} height={200} viewBox={`0 0 ${upi.qr.size} ${upi.qr.size}`} shapeRendering="crispEdges" role="img"
                aria-label={upi.lines[0] ?? translate('UPI')}>
                <rect width={upi.qr.size} height={upi.qr.size} fill="var(--card, #fff)" />
                <path d={upi.qr.path} fill="var(--ink, #000)" />
              </svg>
            ) : <p>{translate('No UPI ID is set, so there is no QR. Add it in Settings, then Print settings.')}</p>}
            {upi.lines.map((l, i) => <p key={i}>{l}</p>)}
            <p>{upi.bill.number ? translateWith('Bill {0} is issued. Press Received when the money arrives.', upi.bill.number)
              : translate('The bill is issued. Press Received when the money arrives.')}</p>
            <button type="button" className="link" onClick={() => { setUpi(null); setMode(modes.find((m) => m !== 'UPI') ?? 'UPI'); }}>
              {translate('Take it another way')}</button>
          </div>
        )}

        {cls && !upi && (
          <div className="pay-rx" style={COLUMN}>
            <p>{cls === 'H' ? translate('Schedule H medicine on this bill: patient, doctor, registration no. and the patient address are needed.')
              : translate('Schedule H1 / X medicine on this bill: patient, doctor, registration no. and the patient address are needed.')}</p>
            {([['patientName', translate('Patient name')], ['patientAddress', translate('Patient address')],
              ['doctorName', translate('Doctor name')], ['doctorRegNo', translate('Doctor registration no.')]] as const).map(([k, text]) => (
              <label key={k} className="field"><span>{text}</span>
                <input aria-label={text} value={rx[k]} onChange={(e) => setRx((r) => ({ ...r, [k]: e.target.value }))} /></label>
            ))}
            {rxProblem && <p className="pay-problem">{rxProblem}</p>}
          </div>
        )}

        {!upi && warnings.length > 0 && (
          <div className="pay-rx" style={COLUMN} data-testid="drug-warnings">
            {warnings.map((w, i) => <p key={i} role="alert" className={w.level === 'high' ? 'pay-problem' : 'pay-note'}>{drugWarningText(w, translateWith)}</p>)}
            <p className="pay-note">{translate(ADVICE_TEXT)}</p>
          </div>
        )}
        {atPrice && !upi && <p className="pay-problem">{translate(AT_PRICE_TEXT)}</p>}

        {!split && mode === 'CREDIT' && !upi && (
          <p className="pay-note">{real ? translate('This bill stays unpaid on the customer’s account.') : translate('Pick the customer who will pay later.')}</p>
        )}

        <div className="pos-save">
          {error && <p className="pay-problem" role="alert">{error}</p>}
          <button type="button" className="btn primary" disabled={off} onClick={() => void save()}>{label}</button>
        </div>
      </div>
    </Modal>
  );
}

/** Paise as the rupee text the cash field reads back: "250" or "250.50". */
export function rupeesOf(paise: number): string {
  const r = Math.floor(paise / 100);
  const p = paise % 100;
  return p === 0 ? String(r) : `${r}.${String(p).padStart(2, '0')}`;
}
