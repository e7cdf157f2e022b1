// The form that records or corrects an expense (money out) or other income (money in), and
// cancels one with a reason. Nothing is saved until the user presses the button.
import { useEffect, useMemo, useRef, useState } from 'react';
import { getLang, translate, translateWith } from '../../i18n/translate';
import { formatMoney, todayLocal } from '../../shell/format';
import { Modal } from '../../shell/kit/Modal';
import { Switch } from '../../shell/frame/Switch';
import type { Route } from '../../shell/frame/route';
import { ApiError } from '../../cloud/errors';
import { useTrade } from '../../trades/useTrade';
import { TdsPanel, type TdsResult } from '../../parties/TdsPanel';
import { accountNotPicked, defaultAccountFor, type BankAccount } from '../../parties/dues';
import { ProjectSelect } from '../../sales/kit/project';
import { submissionFor, type Submission } from '../../sales/kit/submission';
import { itcBlockReason } from '../../purchases/model/itc';
import { payModeLabel } from '../../messaging/shareTexts';
import {
  createExpense, createOtherIncome, updateExpense, updateOtherIncome, voidExpense, voidOtherIncome,
} from './api';
import { expenseCategoryChoices, incomeCategoryChoices, isSchemeIncome, offeredChoice, type CategoryChoice } from './categories';
import {
  ENTRY_PAY_SOURCES, NO_BASE, RATE_UNREADABLE, AMOUNT_UNREADABLE, VEHICLE_MAX, VOID_REASON_MAX, editorStart, expenseBody, figuresOf, incomeBody,
  isEntrySource, voidReasonOk, type EntryKind, type EntryPaySource, type ItcDecision, type MoneyEntry, type PreparedStart, type ScanStart,
} from './entry';
import { isTransportTrade, servicePurchaseDraft, servicePurchaseKindOf } from './servicePurchase';

const TYPED = '\u0000typed';

export interface EntryCalls {
  create: (kind: EntryKind, body: unknown, key: string) => Promise<unknown>;
  update: (kind: EntryKind, id: string, body: unknown) => Promise<unknown>;
  void: (kind: EntryKind, id: string, reason: string) => Promise<unknown>;
}

const cloudCalls: EntryCalls = {
  create: (kind, body, key) => (kind === 'out' ? createExpense(body, key) : createOtherIncome(body, key)),
  update: (kind, id, body) => (kind === 'out' ? updateExpense(id, body) : updateOtherIncome(id, body)),
  void: (kind, id, reason) => (kind === 'out' ? voidExpense(id, reason) : voidOtherIncome(id, reason)),
};

export interface MoneyEntryEditorProps {
  kind: EntryKind;
  entry: MoneyEntry | null;
  scan?: ScanStart | null;
  start?: PreparedStart | null;
  /** Expense categories the cloud knows, or the categories of the loaded income rows. */
  knownCategories: readonly string[];
  accounts: readonly BankAccount[];
  go: (r: Route) => void;
  onClose: () => void;
  /** After a save or a void. */
  onDone: () => void;
  calls?: EntryCalls;
}

const messageOf = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : translate(fallback));

function accountLabel(a: BankAccount): string {
  return a.type === 'CREDIT_CARD' ? `${a.name} · ${translate('Credit card')}` : a.name;
}

export function MoneyEntryEditor({ kind, entry, scan, start, knownCategories, accounts, go, onClose, onDone, calls = cloudCalls }: MoneyEntryEditorProps) {
  const out = kind === 'out';
  const editing = entry !== null;
  const trade = useTrade();
  const first = useMemo(() => editorStart(entry, scan ?? null, start ?? null, todayLocal()), [entry, scan, start]);
  const choices: CategoryChoice[] = useMemo(() => (out
    ? expenseCategoryChoices(trade.profile.expenseCategories, knownCategories, getLang())
    : incomeCategoryChoices(knownCategories, translate)), [out, trade.profile, knownCategories]);

  const [amount, setAmount] = useState(first.amount);
  const [rate, setRate] = useState(first.rate);
  const [inclusive, setInclusive] = useState(first.inclusive);
  const [date, setDate] = useState(first.date);
  // The start category is matched against the choices until the user picks: the trade is read
  // after the first render, and its categories with it.
  const startPick = first.category.trim() ? offeredChoice(choices, first.category)?.value ?? TYPED : '';
  const [chosen, setChosen] = useState<string | null>(null);
  const [typed, setTyped] = useState<string | null>(null);
  const pick = chosen ?? startPick;
  const typedCategory = typed ?? (startPick === TYPED ? first.category : '');
  const [party, setParty] = useState(first.party);
  const [source, setSource] = useState<EntryPaySource>(first.source);
  const [projectId, setProjectId] = useState<string | null>(first.projectId);
  const [vehicle, setVehicle] = useState(first.vehicle);
  const [pickedAccount, setPickedAccount] = useState<string | null>(editing ? first.bankAccountId ?? '' : null);
  const [itc, setItc] = useState<ItcDecision | null>(first.itc);
  const [tds, setTds] = useState<TdsResult>(null);
  const [tdsRemoved, setTdsRemoved] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [voiding, setVoiding] = useState(false);
  const [reason, setReason] = useState('');
  const submission = useRef<Submission>(null);
  const typedField = useRef<HTMLInputElement>(null);
  const [focusTyped, setFocusTyped] = useState(false);
  useEffect(() => { if (focusTyped) typedField.current?.focus(); }, [focusTyped]);

  const f = figuresOf(amount, rate, inclusive);
  const rated = f.rateBps !== null && f.rateBps > 0;
  const category = pick === TYPED ? typedCategory : pick;
  const accountId = pickedAccount ?? defaultAccountFor(source, accounts);
  const active = accounts.filter((a) => a.isActive);
  const shownAccounts = accountId && !active.some((a) => a.id === accountId)
    ? [...accounts.filter((a) => a.id === accountId), ...active] : active;
  const serviceKind = out && !editing && isTransportTrade(trade.trade) ? servicePurchaseKindOf(category) : null;
  const keptTds = out && editing && entry.tdsPaise > 0 && !tdsRemoved;
  const grossPaise = f.basePaise !== null && f.gstPaise !== null ? f.basePaise + f.gstPaise : null;
  const canSave = f.basePaise !== null && f.basePaise > 0 && f.rateBps !== null && !busy && !(out && tds === 'pending');

  const save = async () => {
    if (!canSave || f.basePaise === null || f.rateBps === null) return;
    const common = { basePaise: f.basePaise, rateBps: f.rateBps, category, party, source, date };
    const body = out
      ? expenseBody({ ...common, projectId, vehicle, bankAccountId: accountId || null, itc: rated ? itc : null,
        tds: tds && tds !== 'pending' ? tds : null, tdsRemoved }, editing)
      : incomeBody(common);
    setBusy(true);
    setError('');
    try {
      if (editing) await calls.update(kind, entry.id, body);
      else {
        const sub = submissionFor(submission.current, body);
        submission.current = sub;
        try {
          await calls.create(kind, body, sub.key);
        } catch (e) {
          // A refusal is final for this body; a lost reply keeps the key for the retry.
          if (e instanceof ApiError && e.status > 0 && e.status < 500) submission.current = null;
          throw e;
        }
        submission.current = null;
      }
      onDone();
    } catch (e) {
      setError(messageOf(e, 'Could not save that entry'));
      setBusy(false);
    }
  };

  const cancelEntry = async () => {
    if (!editing || !voidReasonOk(reason) || busy) return;
    setBusy(true);
    setError('');
    try {
      await calls.void(kind, entry.id, reason.trim());
      onDone();
    } catch (e) {
      setError(messageOf(e, 'Could not cancel that entry'));
      setBusy(false);
    }
  };

  const title = out
    ? (editing ? translate('Correct this expense') : translate('Record an expense'))
    : (editing ? translate('Correct this income') : translate('Record other income'));
  const amountLabel = !rated
    ? (out ? translate('Amount spent (₹) *') : translate('Amount received (₹) *'))
    : (inclusive ? translate('Amount paid, GST included (₹) *') : translate('Amount before GST (₹) *'));
  const rateText = rate.trim();
  const underLine = f.rateBps === null ? ''
    : !rated ? translate('Most small-shop entries carry no GST. Pick a rate only if the paper shows one.')
      : f.basePaise === null || f.gstPaise === null ? ''
        : inclusive
          ? translateWith('Paid {0}: {1} before GST plus {2} GST at {3}%. The saved entry shows the exact figure.',
            formatMoney(f.typedPaise), formatMoney(f.basePaise), formatMoney(f.gstPaise), rateText)
          : translateWith('With {0}% GST this comes to about {1} — the amount above plus {2} tax. The saved entry shows the exact figure.',
            rateText, formatMoney(f.basePaise + f.gstPaise), formatMoney(f.gstPaise));
  const amountError = f.amountBad ? translate(AMOUNT_UNREADABLE) : f.noBase ? translate(NO_BASE) : '';

  return (
    <Modal title={title} onClose={onClose} wide>
      <div className="money-entry" data-kind={kind}>
        <p className="muted" style={{ marginTop: 0 }}>{out
          ? translate('What the shop spent. It shows against your sales in Reports, and its GST is input credit.')
          : translate('Money in that is not a sale — interest, commission, rent received, scrap.')}</p>
        {error && <div className="error" role="alert">{error}</div>}
        {!editing && scan && (
          <div className="notice" role="status">
            <b>{translate('Read from your scan.')}</b>{' '}
            {scan.amountIsPrintedTotal
              ? translate('The amount is the total printed on the receipt, GST included. If it shows GST, pick the rate: the box works the GST out of the amount. Nothing is saved until you press Record it.')
              : translate('Check every box against the receipt. Nothing is saved until you press Record it.')}
          </div>
        )}
        {!editing && !scan && start && <div className="notice" role="status">{translate('Filled in on the screen. Check it, then press Save there yourself.')}</div>}

        <div className="money-entry-grid">
          <div className="field">
            <label className="field-label" htmlFor="me-amount">{amountLabel}</label>
            <input id="me-amount" className="input" inputMode="decimal" value={amount} autoFocus aria-invalid={amountError ? true : undefined}
              aria-describedby={amountError ? 'me-amount-error' : undefined} onChange={(e) => setAmount(e.target.value)} />
            {amountError && <span id="me-amount-error" className="field-error" role="alert">{amountError}</span>}
          </div>
          <div className="field">
            <label className="field-label" htmlFor="me-rate">{translate('GST rate (%)')}</label>
            <input id="me-rate" className="input" inputMode="decimal" value={rate} placeholder={translate('none')} aria-invalid={f.rateBps === null ? true : undefined}
              aria-describedby={f.rateBps === null ? 'me-rate-error' : undefined} onChange={(e) => setRate(e.target.value)} />
            {f.rateBps === null && <span id="me-rate-error" className="field-error" role="alert">{translate(RATE_UNREADABLE)}</span>}
          </div>
          {rated && (
            <div className="field money-entry-switch">
              <span className="row" style={{ gap: 8 }}>
                <Switch checked={inclusive} onChange={setInclusive} label={translate('The amount I typed already includes the GST')} />
                <span>{translate('The amount I typed already includes the GST')}</span>
              </span>
            </div>
          )}
          <label className="field">
            <span className="field-label">{translate('Date')}</span>
            <input className="input" type="date" value={date} onChange={(e) => setDate(e.target.value || todayLocal())} />
          </label>
          <label className="field">
            <span className="field-label">{translate('Category')}</span>
            <select className="input" value={pick} onChange={(e) => {
              setChosen(e.target.value);
              setFocusTyped(e.target.value === TYPED);
            }}>
              <option value="">{translate('Pick a category')}</option>
              {choices.map((c) => <option key={c.value} value={c.value}>{c.label}</option>)}
              <option value={TYPED}>{translate('Something else — type it')}</option>
            </select>
          </label>
          {pick === TYPED && (
            <label className="field">
              <span className="field-label">{translate('New category')}</span>
              <input ref={typedField} className="input" value={typedCategory} placeholder={translate('e.g. Pest control')}
                onChange={(e) => setTyped(e.target.value)} />
            </label>
          )}
        </div>

        {serviceKind && (
          <div className="notice money-entry-service">
            <p style={{ margin: '0 0 8px' }}>{translate('Got a bill from the supplier? Record it as a supplier bill: you can part-pay it and cut TDS when you pay.')}</p>
            <button type="button" className="btn" onClick={() => go({ name: 'newPurchaseBill', guide: servicePurchaseDraft(serviceKind, category, amount) })}>
              {translate('Record it as a supplier bill')}
            </button>
          </div>
        )}
        {!out && isSchemeIncome(category) && (
          <p className="notice">{translate('Money from a supplier\'s scheme or a later discount: ask your CA how to record it. Quorvel does not reverse input credit for it.')}</p>
        )}

        <div className="money-entry-grid">
          <label className="field">
            <span className="field-label">{out ? translate('Paid to') : translate('Received from')}</span>
            <input className="input" value={party} onChange={(e) => setParty(e.target.value)} />
          </label>
          <label className="field">
            <span className="field-label">{out ? translate('Paid by') : translate('Received by')}</span>
            <select className="input" value={source} onChange={(e) => { if (isEntrySource(e.target.value)) setSource(e.target.value); }}>
              {ENTRY_PAY_SOURCES.map((s) => <option key={s} value={s}>{payModeLabel(s)}</option>)}
            </select>
          </label>
          {out && <ProjectSelect id="ex-project" value={projectId} onChange={setProjectId} />}
          {out && trade.profile.docs.includes('consignmentNote') && (
            <label className="field">
              <span className="field-label">{translate('Vehicle or trip')}</span>
              <input className="input" value={vehicle} maxLength={VEHICLE_MAX} placeholder={translate('e.g. GJ36Y2290 or Surat trip 4')}
                onChange={(e) => setVehicle(e.target.value)} />
            </label>
          )}
          {out && (
            <label className="field">
              <span className="field-label">{translate('From account')}</span>
              <select className="input" value={accountId} onChange={(e) => setPickedAccount(e.target.value)}>
                <option value="">{translate('Not attributed')}</option>
                {shownAccounts.map((a) => <option key={a.id} value={a.id}>{accountLabel(a)}</option>)}
              </select>
            </label>
          )}
          {out && rated && (
            <label className="field">
              <span className="field-label">{translate('Input Tax Credit')}</span>
              <select className="input" value={itc ?? ''} onChange={(e) => setItc(e.target.value === 'ALLOW' || e.target.value === 'BLOCK' ? e.target.value : null)}>
                <option value="">{translate('Back to the default')}</option>
                <option value="ALLOW">{translate('Claim this credit anyway')}</option>
                <option value="BLOCK">{translate('Do not claim this credit')}</option>
              </select>
            </label>
          )}
        </div>
        {out && accountNotPicked(accountId, accounts) && (
          <p className="hint">{translate('No account picked: this expense will not change any account balance. Pick the account the money left.')}</p>
        )}
        {out && rated && (
          <p className="hint">
            {editing && entry.itcBlockedClause ? `${itcBlockReason(entry.itcBlockedClause, translate)}. ` : ''}
            {translate('Blocked by default: food and drink, vehicles and their repair, club, own building, gifts and personal use. Exceptions (a restaurant buying food to sell, a vehicle dealer, a transporter) are yours to confirm with your CA.')}
          </p>
        )}
        {keptTds && (
          <div className="notice row" style={{ justifyContent: 'space-between', flexWrap: 'wrap' }}>
            <span>{translateWith('TDS kept back on this entry: {0} ({1}). Switch TDS on below to change it.', formatMoney(entry.tdsPaise), entry.tdsSection || '—')}</span>
            <button type="button" className="btn" onClick={() => setTdsRemoved(true)}>{translate('Remove the TDS')}</button>
          </div>
        )}
        {out && <TdsPanel grossPaise={grossPaise} direction="out" knownBasePaise={f.basePaise} onChange={setTds} />}

        {underLine && <p className="hint money-entry-line">{underLine}</p>}

        <div className="row" style={{ gap: 8, marginTop: 12, flexWrap: 'wrap' }}>
          <button type="button" className="btn primary" disabled={!canSave} onClick={() => void save()}>
            {busy ? translate('Saving…') : (editing ? translate('Save the correction') : translate('Record it'))}
          </button>
          <button type="button" className="btn" onClick={onClose}>{translate('Cancel')}</button>
          <span className="grow" />
          {editing && !voiding && (
            <button type="button" className="btn danger" onClick={() => setVoiding(true)}>
              {out ? translate('Cancel this expense') : translate('Cancel this income')}
            </button>
          )}
        </div>

        {editing && voiding && (
          <div className="money-entry-void card" style={{ padding: '12px 14px', marginTop: 12 }}>
            <label className="field">
              <span className="field-label">{translate('Why are you cancelling it?')}</span>
              <textarea className="input" required autoFocus maxLength={VOID_REASON_MAX} value={reason} onChange={(e) => setReason(e.target.value)} />
            </label>
            <div className="row" style={{ gap: 8 }}>
              <button type="button" className="btn danger" disabled={!voidReasonOk(reason) || busy} onClick={() => void cancelEntry()}>{translate('Yes, cancel it')}</button>
              <button type="button" className="btn" onClick={() => { setVoiding(false); setReason(''); }}>{translate('Keep it')}</button>
            </div>
            <p className="hint">{translate('Cancelling voids the entry: it stays in your books with the reason and stops counting in every total. Nothing is deleted — seven-year retention applies.')}</p>
          </div>
        )}
      </div>
    </Modal>
  );
}
