// The jeweller's rate board desk: today's rates (or a past day's), their history, stock by metal,
// the rate card and held rates. The board read last is kept so that offline bills are priced.
import { useEffect, useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { ApiError } from '../../cloud/errors';
import { currentBusinessId, currentRole } from '../../cloud/session';
import { PartySearch } from '../../billing/editor/pickers';
import { markText, translate, translateWith } from '../../i18n/translate';
import { printHtml } from '../../print/printWindow';
import { formatMoney, istDay } from '../../shell/format';
import { Loaded } from '../../shell/kit/Card';
import { EmptyState } from '../../shell/kit/EmptyState';
import { useOnline } from '../../shell/state/hooks';
import { useLoad } from '../../shell/state/useLoad';
import type { DeskBusiness, Route } from '../../shell/frame/route';
import { cachedRateBoard, keepRateBoard, loadRateBoard, rateBoardOn, type KeptBoard } from '../jewellery/rateBoard';
import type { RateBoard } from '../jewellery/ornamentPricing';
import {
  METALS, PURITY_PROBLEM, RATE_PROBLEM, boardRows, historyGroups, metalName, purityLabel, rateCardHtml, rateCardText, rowProblems, rowMarked,
  saveBody, type FormRow, type HistoryEntry, type Metal,
} from './boardRows';

const TABS: readonly { key: string; word: string }[] = [
  { key: 'board', word: markText("Today's rates") }, { key: 'history', word: markText('Rate history') },
  { key: 'stock', word: markText('Stock by metal') }, { key: 'card', word: markText('Rate card') }, { key: 'locks', word: markText('Held rates') },
];

const errorText = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : translate(fallback));
const trimmedText = (v: unknown) => (typeof v === 'string' ? v.trim() : '');
const shopNameOf = (b: DeskBusiness | null | undefined) => trimmedText(b?.tradeName) || trimmedText(b?.legalName) || translate('our shop');
const canSetRates = () => ['owner', 'admin'].includes(currentRole() ?? '');
const gram = (paise: number | null | undefined) => (paise == null ? '—' : translateWith('{0} a gram', formatMoney(paise)));
/** A moment's day and time without the year. */
const shortMoment = (at: number) => new Date(at).toLocaleString('en-IN', { timeZone: 'Asia/Kolkata', day: 'numeric', month: 'short', hour: 'numeric', minute: '2-digit' });

export function MetalRates({ route, go, onSignedOut, business }: { route: Route; go?: (r: Route) => void; onSignedOut?: () => void; business?: DeskBusiness | null }) {
  const [tab, setTab] = useState(() => (TABS.some((t) => t.key === route.tab) ? String(route.tab) : 'board'));
  useEffect(() => { if (TABS.some((t) => t.key === route.tab)) setTab(String(route.tab)); }, [route.tab]);
  const pick = (key: string) => { setTab(key); go?.(key === 'board' ? { name: 'metalRates' } : { name: 'metalRates', tab: key }); };
  return (
    <div className="metal-rates">
      <h1 style={{ fontSize: 22, margin: 0 }}>{translate('Rate board')}</h1>
      <div className="muted" style={{ fontSize: 12.5, marginTop: 4, marginBottom: 12, maxWidth: 680 }}>
        {translate("Today's rate a gram for each metal and purity. Every ornament on a bill is priced from it.")}
      </div>
      <div className="row" style={{ gap: 6, flexWrap: 'wrap', marginBottom: 12 }} role="tablist">
        {TABS.map((t) => (
          <button key={t.key} type="button" role="tab" aria-selected={tab === t.key} className={`btn${tab === t.key ? ' primary' : ''}`} onClick={() => pick(t.key)}>
            {translate(t.word)}
          </button>
        ))}
      </div>
      {tab === 'board' && <BoardTab />}
      {tab === 'history' && <HistoryTab onSignedOut={onSignedOut} />}
      {tab === 'stock' && <StockTab onSignedOut={onSignedOut} />}
      {tab === 'card' && <CardTab shopName={shopNameOf(business)} />}
      {tab === 'locks' && <LocksTab onSignedOut={onSignedOut} />}
    </div>
  );
}

function Placeholder() {
  return <div>{[0, 1, 2, 3].map((i) => <div key={i} className="skeleton" style={{ height: 34, marginBottom: 8 }} />)}</div>;
}

/** Today's board: the kept copy at once, replaced by a fresh read while online. */
function useTodayBoard(online: boolean): [KeptBoard | null, (b: KeptBoard) => void] {
  const shop = currentBusinessId();
  const [kept, setKept] = useState<KeptBoard | null>(() => cachedRateBoard(shop));
  useEffect(() => {
    if (!online) return;
    let live = true;
    void loadRateBoard(shop).then((b) => { if (live && b) setKept(b); });
    return () => { live = false; };
  }, [shop, online]);
  return [kept, setKept];
}

function BoardTab() {
  const online = useOnline();
  const today = istDay();
  const [day, setDay] = useState(today);
  const [todayBoard, setTodayBoard] = useTodayBoard(online);
  const [dayBoard, setDayBoard] = useState<{ day: string; board: RateBoard | null; error: string | null } | null>(null);
  const [rows, setRows] = useState<FormRow[] | null>(null);
  const [saving, setSaving] = useState(false);
  const [jump, setJump] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const isToday = day === today;
  const board = isToday ? todayBoard?.board ?? null : dayBoard?.day === day ? dayBoard.board : null;

  useEffect(() => {
    if (isToday || !online) return;
    let live = true;
    setDayBoard(null);
    rateBoardOn(day).then(
      (b) => { if (live) setDayBoard({ day, board: b, error: null }); },
      (e) => { if (live) setDayBoard({ day, board: null, error: errorText(e, markText('Could not read the rates. Try again.')) }); },
    );
    return () => { live = false; };
  }, [day, isToday, online]);
  // The form follows the board it shows until the clerk types.
  const [edited, setEdited] = useState(false);
  useEffect(() => { if (!edited) setRows(board ? boardRows(board) : isToday ? boardRows(null) : null); }, [board, edited, isToday]);
  useEffect(() => { setEdited(false); setJump(null); setProblem(null); }, [day]);

  const change = (key: string, field: 'sell' | 'buy' | 'bullion' | 'purity', value: string) => {
    setEdited(true);
    setNotice(null);
    setRows((rs) => (rs ?? []).map((r) => (r.key === key ? { ...r, [field]: field === 'purity' ? value.toUpperCase().slice(0, 10) : value } : r)));
  };
  const addRow = (metal: Metal) => {
    setEdited(true);
    setNotice(null);
    setRows((rs) => [...(rs ?? []), { key: `new-${metal}-${Date.now()}-${(rs ?? []).length}`, metal, purity: '', added: true, sell: '', buy: '', bullion: '', setOn: null }]);
  };
  const shownRows = rows ?? [];
  const body = saveBody(shownRows, day, today, false);
  const blocked = !online || saving || body.rates.length === 0 || shownRows.some(rowMarked) || jump !== null;

  const save = async (confirm: boolean) => {
    setSaving(true);
    setProblem(null);
    setJump(null);
    try {
      const saved = await tradeCalls.saveMetalRates<RateBoard>(saveBody(shownRows, day, today, confirm));
      setEdited(false);
      if (isToday) {
        setTodayBoard(keepRateBoard(currentBusinessId(), saved));
        setNotice(translate("Today's rates are saved. New bills are priced from them."));
      } else {
        setDayBoard({ day, board: saved, error: null });
        setNotice(translateWith('The rates for {0} are saved.', day));
      }
    } catch (e) {
      if (e instanceof ApiError && e.details?.code === 'RATE_JUMP') setJump(e.message);
      else setProblem(errorText(e, markText('Could not save the rates. Try again.')));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="card" style={{ padding: 16 }}>
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end', marginBottom: 10 }}>
        <label className="field" style={{ maxWidth: 200 }}>
          <span>{translate('Rates for the day')}</span>
          <input type="date" value={day} max={today} disabled={!online} onChange={(e) => setDay(e.target.value && e.target.value <= today ? e.target.value : today)} />
        </label>
        {!isToday && <button type="button" className="btn" onClick={() => setDay(today)}>{translate('Back to today')}</button>}
      </div>
      {!isToday && <div className="notice" style={{ marginBottom: 10 }}>{translateWith('You are setting the rates for {0}. Only a bill dated that day (or later, with no newer rate) is priced from them.', day)}</div>}
      {isToday && todayBoard && (
        <div className="muted" style={{ fontSize: 12.5, marginBottom: 8 }}>
          {translateWith('Rates for {0} · read {1}', todayBoard.board.day, shortMoment(todayBoard.at))}
          {!online && ` · ${translate('offline: the rates kept on this computer')}`}
        </div>
      )}
      {!online && <div className="notice" style={{ marginBottom: 10 }}>{translate('Setting the rates needs the internet. Bills made offline use the rates kept here, and are priced again when they sync.')}</div>}
      {!isToday && dayBoard?.error && <div className="error-line" role="alert">{dayBoard.error}</div>}
      {rows === null ? <Placeholder /> : (
        <div style={{ overflowX: 'auto' }}>
          <table className="table" style={{ width: '100%', fontSize: 13 }}>
            <thead>
              <tr>
                <th style={{ textAlign: 'left' }}>{translate('Metal')}</th><th style={{ textAlign: 'left' }}>{translate('Purity')}</th>
                <th style={{ textAlign: 'left' }}>{translate('Rate a gram (₹)')}</th><th style={{ textAlign: 'left' }}>{translate('Buying rate (₹)')}</th>
                <th style={{ textAlign: 'left' }}>{translate('Bullion rate (₹)')}</th><th style={{ textAlign: 'left' }}>{translate('Set on')}</th>
              </tr>
            </thead>
            <tbody>
              {shownRows.map((r) => {
                const bad = rowProblems(r);
                const label = `${metalName(r.metal)} ${r.purity}`;
                const box = (field: 'sell' | 'buy' | 'bullion', word: string) => (
                  <input inputMode="decimal" aria-label={`${label} ${translate(word)}`} value={r[field]} aria-invalid={bad[field] || undefined}
                    className={bad[field] ? 'invalid' : undefined} style={{ width: 120 }} onChange={(e) => change(r.key, field, e.target.value)} />
                );
                return (
                  <tr key={r.key}>
                    <td>{metalName(r.metal)}</td>
                    <td>{r.added
                      ? <input aria-label={translateWith('{0} purity', metalName(r.metal))} placeholder={translate('e.g. 20K')} value={r.purity} maxLength={10} style={{ width: 90 }}
                          aria-invalid={bad.purity || undefined} className={bad.purity ? 'invalid' : undefined} onChange={(e) => change(r.key, 'purity', e.target.value)} />
                      : purityLabel(r.metal, r.purity)}</td>
                    <td>{box('sell', 'Rate a gram (₹)')}{bad.sell && <div className="error-line" style={{ fontSize: 12 }}>{translate(RATE_PROBLEM)}</div>}</td>
                    <td>{box('buy', 'Buying rate (₹)')}</td>
                    <td>{box('bullion', 'Bullion rate (₹)')}</td>
                    <td>{r.setOn ?? '—'}{bad.purity && <div className="error-line" style={{ fontSize: 12 }}>{translate(PURITY_PROBLEM)}</div>}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      )}
      <div className="row" style={{ gap: 6, flexWrap: 'wrap', marginTop: 8 }}>
        {METALS.map((m) => <button key={m} type="button" className="btn" onClick={() => addRow(m)}>{translateWith('+ Add a {0} purity', metalName(m).toLowerCase())}</button>)}
      </div>
      {jump && (
        <div className="notice warn" role="alertdialog" style={{ marginTop: 12 }} ref={(el) => el?.scrollIntoView({ block: 'nearest' })}>
          <div style={{ marginBottom: 8 }}>{jump}</div>
          <div className="row" style={{ gap: 8 }}>
            <button type="button" className="btn primary" disabled={saving} onClick={() => void save(true)}>{translate('Yes, save these rates')}</button>
            <button type="button" className="btn" onClick={() => setJump(null)}>{translate('No, let me check')}</button>
          </div>
        </div>
      )}
      {problem && <div className="error-line" role="alert" style={{ marginTop: 10 }}>{problem}</div>}
      {notice && <div className="notice ok" role="status" style={{ marginTop: 10 }}>{notice}</div>}
      <div style={{ marginTop: 12 }}>
        <button type="button" className="btn primary" disabled={blocked} onClick={() => void save(false)}>
          {saving ? translate('Saving…') : isToday ? translate("Save today's rates") : translate('Save the rates for this day')}
        </button>
      </div>
      <div className="muted" style={{ fontSize: 12.5, marginTop: 14, maxWidth: 720 }}>
        <p>{translate('Only the owner or an admin can set the rates. Every change is kept in the history.')}</p>
        <h3 style={{ fontSize: 14, margin: '10px 0 4px' }}>{translate('How an ornament is priced')}</h3>
        <p>{translate('Net weight × the rate a gram, plus making (₹ a gram, % of the metal, or ₹ for the piece), plus stones. GST is added by the GST engine.')}</p>
        <p>{translate('916, 750 and 585 are read as 22K, 18K and 14K: one rate serves both names.')}</p>
        <p>{translate('The buying rate is what you pay for old gold and buy-back; with none set, old gold is valued at the selling rate. The bullion rate is for bars and coins.')}</p>
      </div>
    </div>
  );
}

function NeedsInternet({ text }: { text: string }) {
  return <div className="notice">{translate(text)}</div>;
}

function HistoryTab({ onSignedOut }: { onSignedOut?: () => void }) {
  const online = useOnline();
  const [metal, setMetal] = useState('');
  const load = useLoad(() => tradeCalls.getMetalRatesHistory<{ items: HistoryEntry[] }>({ page: 1, limit: 200, metal: metal || undefined }), [metal, online], onSignedOut);
  if (!online) return <NeedsInternet text={markText('The rate history needs the internet.')} />;
  const kindWord = (k: string) => (k === 'BUY' ? ` · ${translate('Buying')}` : k === 'BULLION' ? ` · ${translate('Bullion')}` : '');
  return (
    <div className="card" style={{ padding: 16 }}>
      <label className="field" style={{ maxWidth: 220, marginBottom: 10 }}>
        <span>{translate('Metal')}</span>
        <select value={metal} onChange={(e) => setMetal(e.target.value)}>
          <option value="">{translate('Every metal')}</option>
          {METALS.map((m) => <option key={m} value={m}>{metalName(m)}</option>)}
        </select>
      </label>
      <Loaded load={load}>{(data) => {
        const groups = historyGroups(data.items ?? []);
        if (groups.length === 0) return <EmptyState glyph="₹" title={translate('No rate set yet')} body={translate('Set today\'s rates on the first tab; every change shows here.')} />;
        return groups.map((g) => (
          <div key={g.metal} style={{ marginBottom: 14, overflowX: 'auto' }}>
            <h3 style={{ fontSize: 15, margin: '4px 0 6px' }}>{metalName(g.metal)}</h3>
            <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
              <thead><tr>{[markText('For the day'), markText('Purity'), markText('Rate a gram'), markText('Was'), markText('Set by'), markText('Set at')].map((h) => <th key={h} style={{ textAlign: 'left' }}>{translate(h)}</th>)}</tr></thead>
              <tbody>
                {g.entries.map((e) => (
                  <tr key={e.id}>
                    <td>{e.rateDay}</td><td>{e.purity}{kindWord(e.kind)}</td><td>{gram(e.ratePerGramPaise)}</td>
                    <td>{e.previousRatePerGramPaise === null ? translate('First rate') : e.previousRatePerGramPaise === undefined ? '—' : gram(e.previousRatePerGramPaise)}</td>
                    <td>{e.setByName || '—'}</td><td>{e.setAt ? shortMoment(Date.parse(e.setAt)) : '—'}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        ));
      }}</Loaded>
    </div>
  );
}

interface StockRow {
  metal: string; purity: string; items: number; pieces: number; netGrams: string; pieceGrams?: string; bullionGrams?: string; noWeight?: number;
  fineGrams?: string; ratePerGramPaise?: number; valuePaise?: number;
}
interface StockReply { items: StockRow[]; negative?: { name: string; quantity: string }[]; totalValuePaise?: number; unpriced?: number }

const aboveZero = (t: string | undefined) => !!t && Number(t) > 0;

function StockTab({ onSignedOut }: { onSignedOut?: () => void }) {
  const online = useOnline();
  const load = useLoad(() => tradeCalls.getJewelleryStockByMetal<StockReply>(), [online], onSignedOut);
  if (!online) return <NeedsInternet text={markText('Stock by metal needs the internet.')} />;
  return (
    <div className="card" style={{ padding: 16 }}>
      <Loaded load={load}>{(data) => {
        const rows = data.items ?? [];
        if (rows.length === 0) {
          return <EmptyState glyph="g" title={translate('No ornament has a metal yet')} body={translate('Give each ornament its metal, purity and net weight; its stock shows here in grams.')} />;
        }
        const valued = rows.some((r) => r.valuePaise !== undefined);
        const head = [markText('Metal'), markText('Purity'), markText('Items'), markText('Pieces'), markText('Net grams'), ...(valued ? [markText('Fine grams'), markText('Rate a gram'), markText('Worth')] : [])];
        return (
          <>
            <div style={{ overflowX: 'auto' }}>
              <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
                <thead><tr>{head.map((h) => <th key={h} style={{ textAlign: 'left' }}>{translate(h)}</th>)}</tr></thead>
                <tbody>
                  {rows.map((r) => (
                    <tr key={`${r.metal}|${r.purity}`}>
                      <td>{metalName(r.metal)}</td><td>{purityLabel(r.metal, r.purity)}</td><td>{r.items}</td><td>{r.pieces}</td>
                      <td>
                        {translateWith('{0} g', r.netGrams)}
                        {aboveZero(r.bullionGrams) && <div className="muted" style={{ fontSize: 11.5 }}>{translateWith('{0} g in pieces · {1} g by the gram', r.pieceGrams ?? '0.000', r.bullionGrams)}</div>}
                        {(r.noWeight ?? 0) > 0 && <div className="muted" style={{ fontSize: 11.5 }}>{translateWith('{0} without a net weight', r.noWeight)}</div>}
                      </td>
                      {valued && <>
                        <td>{r.fineGrams ? translateWith('{0} g', r.fineGrams) : '—'}</td>
                        <td>{gram(r.ratePerGramPaise)}</td>
                        <td>{r.valuePaise === undefined ? translate('No rate on the board') : formatMoney(r.valuePaise)}</td>
                      </>}
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
            {valued && (
              <div style={{ marginTop: 10, fontWeight: 600 }}>
                {translateWith('Stock worth at today\'s rates: {0}', formatMoney(data.totalValuePaise ?? 0))}
                {(data.unpriced ?? 0) > 0 && ` · ${translateWith('Left out, no rate on the board: {0}', data.unpriced)}`}
              </div>
            )}
            <div className="muted" style={{ fontSize: 12.5, marginTop: 8 }}>
              {valued
                ? translate('Net grams are the metal in the pieces and bars on hand. Fine grams are the pure metal in them. Worth is the net grams at the rate on the board today.')
                : translate('Grams on hand, never a value: the value of stock moves with the day\'s rate.')}
            </div>
            {(data.negative ?? []).length > 0 && (
              <div className="notice warn" style={{ marginTop: 10 }}>
                {translateWith('Stock is below zero for: {0}. It is counted as none here. Enter the purchase or fix the count.',
                  (data.negative ?? []).map((n) => `${n.name} (${n.quantity})`).join(', '))}
              </div>
            )}
          </>
        );
      }}</Loaded>
    </div>
  );
}

function CardTab({ shopName }: { shopName: string }) {
  const online = useOnline();
  const [kept] = useTodayBoard(online);
  const [said, setSaid] = useState<string | null>(null);
  if (!kept) return online ? <Placeholder /> : <NeedsInternet text={markText('The rate card needs the rates. Connect once to read them.')} />;
  const text = rateCardText(shopName, kept.board);
  const share = async () => {
    setSaid(null);
    try {
      if (typeof navigator.share === 'function') { await navigator.share({ text }); return; }
      await navigator.clipboard.writeText(text);
      setSaid(translate('Rate card copied. Paste it into a message.'));
    } catch (e) {
      if (e instanceof DOMException && e.name === 'AbortError') return;
      setSaid(translate('Could not share. Print it instead.'));
    }
  };
  return (
    <div className="card" style={{ padding: 16 }}>
      <pre data-testid="rate-card" style={{ whiteSpace: 'pre-wrap', fontFamily: 'inherit', fontSize: 13.5, margin: 0 }}>{text}</pre>
      <div className="row" style={{ gap: 8, marginTop: 12, flexWrap: 'wrap' }}>
        <button type="button" className="btn primary" onClick={() => void printHtml(rateCardHtml(shopName, kept.board))}>{translate('Print rate card')}</button>
        <button type="button" className="btn" onClick={() => void share()}>{translate('Share rate card')}</button>
      </div>
      {said && <div className="muted" role="status" style={{ marginTop: 8 }}>{said}</div>}
    </div>
  );
}

interface RateLock { id: string; contactId: string; customerName: string; metal: string; purity: string; ratePerGramPaise: number; validTill: string; status: string; note?: string | null }

const LOCK_STATUS: Readonly<Record<string, string>> = { OPEN: markText('Held'), USED: markText('Used on a bill'), CANCELLED: markText('Let go') };
const lockStatus = (s: string) => translate(LOCK_STATUS[s] ?? markText('Ran out'));

function LocksTab({ onSignedOut }: { onSignedOut?: () => void }) {
  const online = useOnline();
  const load = useLoad(() => tradeCalls.listJewelleryRateLocks<{ items: RateLock[] }>(), [online], onSignedOut);
  const boss = canSetRates();
  const [problem, setProblem] = useState<string | null>(null);
  if (!online) return <NeedsInternet text={markText('Held rates need the internet.')} />;
  const letGo = async (id: string) => {
    setProblem(null);
    try { await tradeCalls.deleteJewelleryRateLock(id); load.reload(); } catch { setProblem(translate('Could not save')); }
  };
  return (
    <div className="card" style={{ padding: 16 }}>
      <p className="muted" style={{ fontSize: 12.5, marginTop: 0, maxWidth: 720 }}>
        {translate('Hold today\'s board rate for a customer who pays an advance. Until the last day, their bill for that metal and purity is priced at the lower of the held rate and the day\'s rate.')}
      </p>
      {boss ? <HoldForm onHeld={() => load.reload()} /> : <div className="notice" style={{ marginBottom: 10 }}>{translate('Only the owner or an admin can hold a rate.')}</div>}
      {problem && <div className="error-line" role="alert">{problem}</div>}
      <Loaded load={load}>{(data) => {
        const locks = data.items ?? [];
        if (locks.length === 0) return <EmptyState glyph="₹" title={translate('No held rates')} body={translate('Hold the rate when a customer books a piece and pays an advance.')} />;
        return (
          <div style={{ overflowX: 'auto' }}>
            <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
              <thead><tr>{[markText('Customer'), markText('Metal'), markText('Rate a gram'), markText('Held till'), markText('Status'), ''].map((h, i) => <th key={i} style={{ textAlign: 'left' }}>{h ? translate(h) : ''}</th>)}</tr></thead>
              <tbody>
                {locks.map((l) => (
                  <tr key={l.id}>
                    <td>{l.customerName}{l.note ? <div className="muted" style={{ fontSize: 11.5 }}>{l.note}</div> : null}</td>
                    <td>{metalName(l.metal)} {l.purity}</td><td>{gram(l.ratePerGramPaise)}</td><td>{l.validTill}</td><td>{lockStatus(l.status)}</td>
                    <td>{boss && l.status === 'OPEN' && <button type="button" className="btn" onClick={() => void letGo(l.id)}>{translate('Let go')}</button>}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        );
      }}</Loaded>
    </div>
  );
}

function HoldForm({ onHeld }: { onHeld: () => void }) {
  const today = istDay();
  const [customer, setCustomer] = useState<{ id: string; name: string } | null>(null);
  const [metal, setMetal] = useState<Metal>('GOLD');
  const [purity, setPurity] = useState('22K');
  const [till, setTill] = useState('');
  const [note, setNote] = useState('');
  const [saving, setSaving] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const hold = async () => {
    if (!customer) return;
    setSaving(true);
    setProblem(null);
    try {
      await tradeCalls.createJewelleryRateLock({ contactId: customer.id, metal, purity: purity.trim(), validTill: till, ...(note.trim() ? { note: note.trim() } : {}) });
      setCustomer(null);
      setNote('');
      setTill('');
      onHeld();
    } catch (e) {
      setProblem(errorText(e, markText('Could not hold the rate')));
    } finally {
      setSaving(false);
    }
  };
  return (
    <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end', marginBottom: 14 }}>
      <div className="field" style={{ minWidth: 220, flex: '1 1 220px' }}>
        <span>{translate('Customer')}</span>
        {customer ? <div className="row" style={{ gap: 8 }}><strong>{customer.name}</strong><button type="button" className="btn" onClick={() => setCustomer(null)}>{translate('Change')}</button></div>
          : <PartySearch id="rate-lock-customer" placeholder={translate('Pick the customer')} onPick={(p) => setCustomer({ id: p.id, name: p.name })} />}
      </div>
      <label className="field" style={{ width: 130 }}>
        <span>{translate('Metal')}</span>
        <select value={metal} onChange={(e) => setMetal(e.target.value as Metal)}>{METALS.map((m) => <option key={m} value={m}>{metalName(m)}</option>)}</select>
      </label>
      <label className="field" style={{ width: 100 }}>
        <span>{translate('Purity')}</span>
        <input value={purity} maxLength={10} onChange={(e) => setPurity(e.target.value.toUpperCase().slice(0, 10))} />
      </label>
      <label className="field" style={{ width: 160 }}>
        <span>{translate('Held till')}</span>
        <input type="date" min={today} value={till} onChange={(e) => setTill(e.target.value)} />
      </label>
      <label className="field" style={{ minWidth: 180, flex: '1 1 180px' }}>
        <span>{translate('Note (optional)')}</span>
        <input value={note} maxLength={120} onChange={(e) => setNote(e.target.value)} />
      </label>
      <button type="button" className="btn primary" disabled={saving || !customer || !till || till < today || !purity.trim()} onClick={() => void hold()}>{translate("Hold today's rate")}</button>
      {problem && <div className="error-line" role="alert" style={{ flexBasis: '100%' }}>{problem}</div>}
    </div>
  );
}
