// The kitchen's raw-material stock between purchase bills: wastage, goods on a supplier's challan,
// the day's consumption sheet and each dish's food cost. All of it is the cloud's work.
import { useCallback, useEffect, useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { all } from '../../cloud/localdb';
import { markText, translate } from '../../i18n/translate';
import { istDay } from '../../shell/format';
import { useOnline } from '../../shell/state/hooks';
import { ConsumptionSheet } from './ConsumptionSheet';
import { FoodCostList } from './FoodCostList';
import {
  challanReceivedText, movedText, newStockLine, stockFormValid, stockLinesBody, WASTAGE_KINDS, WASTAGE_LABEL, wastageRecordedText,
  type ChallanEntry, type MovedItem, type StockLine, type WastageKind,
} from './kitchenStock';
import { StockLinesEditor } from './StockLinesEditor';
import './kitchenstock.css';

type Tab = 'wastage' | 'challan' | 'consumption' | 'foodCost';
const TABS: ReadonlyArray<readonly [Tab, string]> = [
  ['wastage', markText('Wastage (stock thrown away)')],
  ['challan', markText('Stock in by challan')],
  ['consumption', markText('Daily consumption')],
  ['foodCost', markText('Food cost')],
];
const ITC_TEXT = markText('This shop takes input tax credit. Credit on goods thrown away has to be reversed: show this entry to your CA.');

const failed = (e: unknown) => (e instanceof Error && e.message ? e.message : translate('Could not do that. Try again.'));
type Products = ReadonlyArray<Record<string, unknown>>;
interface Say { message: (m: string | null) => void; error: (e: string | null) => void }

export function KitchenStockPanel({ onClose }: { onClose: () => void }) {
  const online = useOnline();
  const [tab, setTab] = useState<Tab>('wastage');
  const [message, setMessage] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [products, setProducts] = useState<Products>([]);
  useEffect(() => {
    let live = true;
    all('products').then((r) => { if (live) setProducts(r as Products); }).catch(() => undefined);
    return () => { live = false; };
  }, []);
  const pick = (t: Tab) => { setTab(t); setMessage(null); setError(null); };
  const say: Say = { message: setMessage, error: setError };
  const title = translate('Kitchen stock');
  return (
    <section className="card floor-panel" aria-label={title}>
      <div className="between kstock-head">
        <h2 className="kstock-title">{title}</h2>
        <button type="button" className="btn" onClick={onClose}>{translate('Close')}</button>
      </div>
      <div className="kstock-tabs" role="tablist">
        {TABS.map(([t, label]) => (
          <button key={t} type="button" role="tab" aria-selected={tab === t} className={`btn${tab === t ? ' primary' : ''}`}
            onClick={() => pick(t)}>{translate(label)}</button>
        ))}
      </div>
      {!online && <div className="notice" role="status">{translate('Stock entries and the sheets need the internet.')}</div>}
      {message && <div className="notice" role="status">{message}</div>}
      {error && tab !== 'consumption' && <div className="error" role="alert">{error}</div>}
      {tab === 'wastage' && <WastageForm online={online} products={products} say={say} />}
      {tab === 'challan' && <ChallanForm online={online} products={products} say={say} />}
      {tab === 'consumption' && <ConsumptionSheet online={online} />}
      {tab === 'foodCost' && <FoodCostList />}
    </section>
  );
}

function WastageForm({ online, products, say }: { online: boolean; products: Products; say: Say }) {
  const [kind, setKind] = useState<WastageKind>('COOKED_DISH');
  const [rows, setRows] = useState<StockLine[]>(() => [newStockLine()]);
  const [note, setNote] = useState('');
  const [busy, setBusy] = useState(false);
  async function record() {
    if (busy || !online || !stockFormValid(rows)) return;
    setBusy(true);
    say.message(null);
    say.error(null);
    try {
      const trimmedNote = note.trim();
      const r = (await tradeCalls.createRestaurantWastage({ kind, lines: stockLinesBody(rows), note: trimmedNote || null })) as
        { itcReview?: boolean; items?: MovedItem[] } | null;
      const done = wastageRecordedText(r?.items);
      say.message(r?.itcReview ? `${done} ${translate(ITC_TEXT)}` : done);
      setRows([newStockLine()]);
      setNote('');
    } catch (e) {
      say.error(failed(e));
    } finally {
      setBusy(false);
    }
  }
  return (
    <div className="kstock-section">
      <div className="muted">{translate('Stock thrown away. For a cooked dish its recipe\'s ingredients leave stock; a dish never goes back into stock.')}</div>
      <label className="field kstock-narrow">
        <span className="field-label">{translate('What happened')}</span>
        <select value={kind} onChange={(e) => setKind(e.target.value as WastageKind)}>
          {WASTAGE_KINDS.map((k) => <option key={k} value={k}>{translate(WASTAGE_LABEL[k])}</option>)}
        </select>
      </label>
      <StockLinesEditor rows={rows} setRows={setRows} products={products} dishesToo />
      <label className="field kstock-narrow">
        <span className="field-label">{translate('Note (optional)')}</span>
        <input value={note} maxLength={500} onChange={(e) => setNote(e.target.value)} />
      </label>
      <div>
        <button type="button" className="btn primary" disabled={busy || !online || !stockFormValid(rows)} onClick={() => { void record(); }}>
          {translate('Record wastage')}
        </button>
      </div>
    </div>
  );
}

function ChallanForm({ online, products, say }: { online: boolean; products: Products; say: Say }) {
  const [number, setNumber] = useState('');
  const [supplier, setSupplier] = useState('');
  const [rows, setRows] = useState<StockLine[]>(() => [newStockLine()]);
  const [busy, setBusy] = useState(false);
  const [today, setToday] = useState<ChallanEntry[] | null>(null);
  const readToday = useCallback(async () => {
    try {
      const r = (await tradeCalls.listRestaurantChallans({ day: istDay() })) as { items?: ChallanEntry[] } | null;
      setToday(r?.items ?? []);
    } catch {
      setToday([]);
    }
  }, []);
  useEffect(() => { if (online) void readToday(); }, [online, readToday]);
  const ready = online && number.trim() !== '' && stockFormValid(rows);
  async function putIn() {
    if (busy || !ready) return;
    setBusy(true);
    say.message(null);
    say.error(null);
    try {
      const s = supplier.trim();
      const r = (await tradeCalls.createRestaurantChallan({ challanNumber: number.trim(), supplierName: s || null, lines: stockLinesBody(rows) })) as
        { challanNumber?: string; items?: MovedItem[] } | null;
      say.message(challanReceivedText(r?.challanNumber ?? number.trim(), r?.items));
      setRows([newStockLine()]);
      setNumber('');
      setSupplier('');
    } catch (e) {
      say.error(failed(e));
    } finally {
      setBusy(false);
      void readToday();
    }
  }
  return (
    <div className="kstock-section">
      <div className="muted">{translate('Goods that came on the supplier\'s challan before the bill. They go into stock now; enter the bill later as usual.')}</div>
      <div className="floor-form">
        <label className="field">
          <span className="field-label">{translate('Challan number')}</span>
          <input value={number} maxLength={40} onChange={(e) => setNumber(e.target.value)} />
        </label>
        <label className="field">
          <span className="field-label">{translate('Supplier (optional)')}</span>
          <input value={supplier} maxLength={120} onChange={(e) => setSupplier(e.target.value)} />
        </label>
      </div>
      <StockLinesEditor rows={rows} setRows={setRows} products={products} dishesToo={false} />
      <div>
        <button type="button" className="btn primary" disabled={busy || !ready} onClick={() => { void putIn(); }}>{translate('Put into stock')}</button>
      </div>
      <h3 className="kstock-title">{translate('Received today')}</h3>
      {today !== null && (today.length === 0 ? <div className="muted">{translate('No challans today.')}</div> : (
        <ul className="kstock-list" aria-label={translate('Received today')}>
          {today.map((c) => (
            <li key={c.entryId}><strong>{c.label}</strong> <span className="muted">{movedText(c.items)}</span></li>
          ))}
        </ul>
      ))}
    </div>
  );
}
