// The counter: the frame of this edition. Status strip, rail, top bar and the stage, which holds
// the sale screen, the jobs desk, floor tools or an open desk.
import { Fragment, lazy, Suspense, useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { markText, plural, translate, translateWith } from '../i18n/translate';
import { Modal } from '../shell/kit/Modal';
import { modalDialogs } from '../shell/kit/dialogs';
import { useOnline } from '../shell/state/hooks';
import { setCountApprovalWithheld } from '../stock/countApproval';
import type { Go, Route } from '../shell/frame/route';
import { screenTitle } from '../shell/trade/menus';
import { currentUserId } from '../cloud/session';
import { askToAddParty } from '../parties/addAsk';
import { countUnsentIn, countUnsynced, subscribe } from '../cloud/localdb';
import { listDevices } from '../cloud/endpoints/devices';
import { getJson, query } from '../cloud/endpoints/request';
import { registerDevice } from '../cloud/sync/device';
import { installId } from '../cloud/kept';
import { DRAWER_KICK } from '../print/escpos';
import { sendToCounterPrinter } from '../print/printing';
import { thermalPrinterOn, thermalPrinterVia } from '../print/settings';
import { currentCountry } from '../cloud/country';
import { getLang } from '../i18n/translate';
import { hasCounterScreen, deskJobs, type FloorTool } from './config';
import { counterChip, readPlace, thisDevice } from './configStore';
import { useCounterConfig, useStaff, shopOf, type CounterBusiness } from './hooks';
import { useCounterGuard } from './guard';
import { floorToolsFor, isFloorRole, POS_ACTIONS } from './roles';
import { currentStaff, hasPinStaff, holdCounterFor, releaseCounter, setCurrentStaff } from './staff';
import { forgetBatches } from './batchMemory';
import { StaffPinLock } from './StaffLock';
import { SaleScreen } from './SaleScreen';
import { followSaleItems, prepareSaleHead, prepareSaleLists } from './saleCatalogue';
import { closeCustomerChannel, openCustomerChannel } from './customerFeed';
import { isPackagedBuild } from '../cloud/bridge';
import { counterLights, counterZoom, drawerReady, MIN_ZOOM, readNavOpen, saveNavOpen, signOutBlock } from './frame';
import { itemColour } from './saleItems';
import { setCostPricesHidden } from './costs';
import { CounterIcon, type CounterIconName } from './CounterIcon';
import { LeafIcon } from '../shell/frame/icons';
import { LogoTile } from '../shell/look/brand';
import { KeepStrip } from '../shell/kit/KeepPanel';
import { registerPushStep } from '../cloud/sync/run';
import { syncNow } from '../cloud/sync/now';
import { setPaymentShiftResolver } from '../cloud/sync/pushPayments';
import { recordCounterApproval } from '../cloud/endpoints/counter';
import { sendApprovals } from './staff';
import { isShiftOpen, onShiftRegistered, paymentShiftTag, pushShift, readShift, shiftIdOf } from './shift';
import { ShiftButton, useShift } from './ShiftControl';
import { heldCount, usePhoneBills } from './HeldBills';
import { readHeldBills } from './held';
import type { Product } from '../items/product';
import '../styles/counter.css';

export type CounterProps = {
  business: CounterBusiness | null;
  go: Go;
  desk: ReactNode | null;
  /** The route of the open desk, which names it in the top bar. */
  deskRoute?: Route | null;
  onSignOut: () => void;
  frameNote: string | null;
};

export function useDeviceRegistration(shop: string | null, online: boolean): boolean {
  const [done, setDone] = useState(!online);
  useEffect(() => {
    if (!shop) return;
    if (!online) { setDone(true); return; }
    let alive = true;
    setDone(false);
    (async () => {
      try {
        const row = thisDevice(await listDevices(), installId());
        if (!row || (row.app === 'quorva' && row.status !== 'signedOut' && row.isActive !== false)) await registerDevice({ keepLabel: Boolean(row) });
      } catch { /* registration is retried when the computer comes online */ }
      if (alive) setDone(true);
    })();
    return () => { alive = false; };
  }, [shop, online]);
  return done;
}

export async function kickDrawer(): Promise<void> {
  await sendToCounterPrinter(DRAWER_KICK);
}

function businessTitle(b: CounterBusiness | null): string {
  if (!b) return '';
  return String(b.tradeName || b.legalName || b.name || '');
}

function useClock(): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const t = setInterval(() => setNow(new Date()), 20_000);
    return () => clearInterval(t);
  }, []);
  return now;
}

function useZoom(): number {
  const [z, setZ] = useState(() => counterZoom(typeof window === 'undefined' ? 1440 : window.innerWidth));
  useEffect(() => {
    const on = () => setZ(counterZoom(window.innerWidth));
    window.addEventListener('resize', on);
    return () => window.removeEventListener('resize', on);
  }, []);
  return z;
}

// Making a date format is costly next to using one: the counter draws often, the locale seldom changes.
const formats = new Map<string, Intl.DateTimeFormat>();
function formatOf(locale: string, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const key = `${locale}\u0000${JSON.stringify(options)}`;
  let f = formats.get(key);
  if (!f) { f = new Intl.DateTimeFormat(locale, options); formats.set(key, f); }
  return f;
}

function localeOf(): string {
  const base = currentCountry().money?.locale ?? 'en-IN';
  const lang = getLang();
  return base.replace(/^[a-z]{2,3}/i, lang);
}

// The clock reads the shop's time (India), whatever the computer's own zone.
function shopZone(): string {
  return currentCountry().timeZone || 'Asia/Kolkata';
}

function ReturnDialog({ go, onClose }: { go: Go; onClose: () => void }) {
  const [text, setText] = useState('');
  const [rows, setRows] = useState<{ id: string; invoiceNumber?: string | null }[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const find = async () => {
    if (!text.trim()) return;
    setError(null);
    try {
      const reply = await getJson(`/invoices${query({ search: text.trim(), status: 'ISSUED', limit: 8 })}`);
      const list = Array.isArray(reply) ? reply : ((reply as { items?: unknown[] } | null)?.items ?? []);
      setRows(list as { id: string; invoiceNumber?: string | null }[]);
    } catch (e) {
      setRows(null);
      setError(e instanceof Error && e.message ? e.message : translate('Could not search'));
    }
  };
  return (
    <Modal title={translate('Return')} onClose={onClose}>
      <div className="pos-dlg">
        <p>{translate('Scan or type the bill number. Returns need the internet.')}</p>
        <input autoFocus aria-label={translate('Bill number')} placeholder={translate('Bill number')} value={text}
          onChange={(e) => setText(e.target.value)} onKeyDown={(e) => { if (e.key === 'Enter') { e.preventDefault(); void find(); } }} />
        <button type="button" className="btn primary" disabled={!text.trim()} onClick={() => { void find(); }}>{translate('Find')}</button>
        {error && <div className="pos-notice" role="alert">{error}</div>}
        {rows && rows.length === 0 && <div className="pos-notice">{translate('No bill with that number.')}</div>}
        {rows && rows.map((r) => (
          <button key={r.id} type="button" className="pos-row-item" onClick={() => { onClose(); go({ name: 'creditNote', mode: 'new', invoiceId: r.id }); }}>
            {r.invoiceNumber || translate('Draft')}
          </button>
        ))}
      </div>
    </Modal>
  );
}

// The floor tools' dialogs load when first opened.
const PriceCheck = lazy(() => import('./priceCheck/PriceCheck').then((m) => ({ default: m.PriceCheck })));
const LabelListDialog = lazy(() => import('../labels/LabelListDialog').then((m) => ({ default: m.LabelListDialog })));

// Desks the rail opens whose names the trade's menus do not give.
const DESK_NAMES: Readonly<Record<string, string>> = {
  invoices: markText('Bill history'), newInvoice: markText('Create Invoice'), customers: markText('Customers'),
  newItem: markText('Add an item'), stockPro: markText('Stock'), runningOrder: markText('Running order'),
  kitchen: markText('Kitchen screen'), restaurantReports: markText('Restaurant reports'),
};

const TOOL_ICONS: Record<FloorTool, CounterIconName> = { priceCheck: 'tag', labelList: 'barcode', stockCount: 'clipboard', addItem: 'plus', addCustomer: 'user' };

export default function Counter({ business, go, desk, deskRoute, onSignOut, frameNote }: CounterProps) {
  const shop = shopOf(business);
  // Another user or shop in this window: nobody is at the counter, and nothing the counter kept
  // for the shop before serves this one.
  if (holdCounterFor(currentUserId(), shop)) forgetBatches();
  useEffect(() => () => releaseCounter(), []);
  const online = useOnline();
  const registered = useDeviceRegistration(shop, online);
  const cfg = useCounterConfig(business);
  const { trade, sections, config } = cfg;
  const staff = useStaff(shop, registered);
  const { guard, can, askManager, who, element } = useCounterGuard(shop, staff, config?.rules ?? null);
  const pinStaff = hasPinStaff(staff);
  const locked = pinStaff && who.role === null;
  const floor = isFloorRole(who);
  const tools = floorToolsFor(trade, sections, who);
  const saleMode = Boolean(config && config.layout.family !== 'desk' && !floor);
  // Locked, nobody is known, so nobody counts as floor staff: the sale screen is the one a PIN will
  // most likely open, and it is made ready.
  const lockedSale = locked && Boolean(config && config.layout.family !== 'desk');
  // Each lock starts a fresh sale screen under it, as if it were opened anew: nothing left open
  // by the one before (a dialog, a typed search) waits behind the lock.
  const lockRound = useRef({ locked: false, round: 0 });
  if (locked && !lockRound.current.locked) lockRound.current.round += 1;
  lockRound.current.locked = locked;
  const jobs = floor || !config ? [] : deskJobs(trade, sections, config.layout.deskActions)
    .filter((j) => j.route.name !== 'invoices' || can('billHistory') !== 'no');
  setCountApprovalWithheld(can('approveCount') !== 'yes');
  const noCost = can('seeCost') !== 'yes';
  useEffect(() => { setCostPricesHidden(noCost); }, [noCost]);

  const [notice, setNotice] = useState<string | null>(null);
  const [dialog, setDialog] = useState<'return' | 'priceCheck' | 'labelList' | null>(null);
  // An item the price check hands to the sale screen.
  const [pickAsk, setPickAsk] = useState<{ item: Product; at: number } | null>(null);
  const [navOpen, setNavOpen] = useState(readNavOpen);
  const zoom = useZoom();
  const tight = zoom <= MIN_ZOOM;
  const now = useClock();

  // Unsent bills, counted again when the bills change (one count at a time; changes during it
  // ask for one more), never for a write to another store.
  const [unsent, setUnsent] = useState(0);
  useEffect(() => {
    let alive = true;
    let busy = false;
    let again = false;
    const read = () => {
      if (busy) { again = true; return; }
      busy = true;
      countUnsentIn('invoices').then((n) => { if (alive) setUnsent(n); }, () => {}).finally(() => {
        busy = false;
        if (again && alive) { again = false; read(); }
      });
    };
    read();
    const off = subscribe((change) => { if (change.store === 'invoices') read(); });
    return () => { alive = false; off(); };
  }, [online]);
  // The sale screen's items and lists are made while the counter is locked, so the sale opens on them.
  const saleLayout = useRef(config?.layout);
  saleLayout.current = config?.layout;
  useEffect(() => followSaleItems((items) => { if (saleLayout.current) prepareSaleLists(items, saleLayout.current); }), []);
  // The first screenful too, so unlocking shows tiles as soon as the PIN is accepted.
  const headLayout = lockedSale ? config?.layout : undefined;
  useEffect(() => { if (headLayout) prepareSaleHead(headLayout); }, [headLayout]);

  // Tables first, once, for a restaurant.
  const firstConfig = useRef(false);
  useEffect(() => {
    if (!config || firstConfig.current) return;
    firstConfig.current = true;
    const tables = jobs.find((j) => j.key === 'tables');
    if (config.layout.tablesFirst && trade === 'restaurant' && tables && !desk) go(tables.route);
  }, [config]);

  // Customer screen channel and window.
  const screenOn = Boolean(config?.rules.customerScreen.on);
  const screenWin = useRef<Window | null>(null);
  useEffect(() => {
    if (!screenOn) return;
    openCustomerChannel(shop);
    return () => closeCustomerChannel();
  }, [screenOn, shop]);
  const openScreen = () => {
    if (!screenOn) { setNotice(translate('The customer screen is switched off. Switch it on in Quorvel, under POS.')); return; }
    const url = `${location.origin}${location.pathname}?app=customer`;
    const w = window.open(url, 'vq-customer', 'popup,width=1000,height=640');
    // The desktop shell opens the screen as a window of its own and hands the page nothing back.
    if (!w && !isPackagedBuild()) setNotice(translate('The customer screen was blocked. Allow pop-ups for this site in the address bar, then press the button again.'));
    else if (w) screenWin.current = w;
  };

  // Auto-lock.
  const autoLock = config?.rules.autoLockSeconds ?? 0;
  useEffect(() => {
    if (!autoLock || !pinStaff || locked) return;
    let t = setTimeout(() => setCurrentStaff(null), autoLock * 1000);
    const again = () => { clearTimeout(t); t = setTimeout(() => setCurrentStaff(null), autoLock * 1000); };
    window.addEventListener('pointerdown', again);
    window.addEventListener('keydown', again);
    return () => { clearTimeout(t); window.removeEventListener('pointerdown', again); window.removeEventListener('keydown', again); };
  }, [autoLock, pinStaff, locked]);

  const printerOn = thermalPrinterOn();
  const via = thermalPrinterVia();
  const lights = counterLights({ online, printerOn, via, screenOn, screenOpen: Boolean(screenWin.current && !screenWin.current.closed) });

  const openDrawer = () => {
    if (!drawerReady({ printerOn, via })) { setNotice(translate('No cash drawer is set up on this computer. Set it up in Quorvel, under Invoice & Print.')); return; }
    guard('openDrawer', () => {
      kickDrawer().then(() => setNotice(null), (e: unknown) => setNotice(e instanceof Error && e.message ? e.message : translate('Could not open the drawer')));
    });
  };

  // The sync carries the shift and the approvals given offline; payments wait for their shift's id.
  useEffect(() => {
    setPaymentShiftResolver((p) => shiftIdOf(p as unknown as Record<string, unknown>));
    registerPushStep('counter', async () => {
      await sendApprovals(shop, (a) => recordCounterApproval(a));
      await pushShift(shop);
    });
    onShiftRegistered(() => { void syncNow().catch(() => undefined); });
    return () => { registerPushStep('counter', null); setPaymentShiftResolver(null); onShiftRegistered(null); };
  }, [shop]);
  const shift = useShift(shop);
  const [heldTick, setHeldTick] = useState(0);
  const [heldAsk, setHeldAsk] = useState(0);
  const [phone, removePhone] = usePhoneBills(saleMode && !locked && registered && online, shop, online, `${now.getTime()}-${heldTick}-${shift?.id ?? ''}`);
  const heldShown = heldCount(readHeldBills(shop), phone);

  const signOut = useCallback(async () => {
    const yes = await modalDialogs.ask(translate('Sign out of Palvento on this computer?'));
    if (!yes) return;
    let counts = { bills: 0, other: 0 };
    try { counts = await countUnsynced(); } catch { /* counts as none */ }
    const block = signOutBlock({ ...counts, shiftOpen: isShiftOpen(readShift(shop)) });
    if (block === 'unsynced') {
      setNotice(plural('{0} bill or change has not been sent yet. Wait for it to be sent, then sign out.',
        '{0} bills or changes have not been sent yet. Wait for them to be sent, then sign out.', counts.bills + counts.other));
      return;
    }
    if (block === 'shift') { setNotice(translate('A shift is still open on this counter. Close the shift first, then sign out.')); return; }
    onSignOut();
  }, [onSignOut, shop]);

  // The route opens the customers desk with its add form; a desk already open hears the ask.
  const addCustomer = () => { go({ name: 'customers', addParty: 'CUSTOMER' }); askToAddParty('CUSTOMER'); };
  const runTool = (tool: FloorTool, code?: string) => {
    if (tool === 'stockCount') go({ name: 'stockPro', tab: 'count' });
    else if (tool === 'addItem') go({ name: 'newItem', prefill: code ? { name: '', sellingPricePaise: null, unit: null, barcode: code } : {} });
    else if (tool === 'addCustomer') addCustomer();
    else setDialog(tool);
  };
  const priceCheckKey = tools.includes('priceCheck') && !locked && registered;
  useEffect(() => {
    if (!priceCheckKey) return;
    const onKey = (e: KeyboardEvent) => {
      if (!e.altKey || e.ctrlKey || e.metaKey || (e.key !== 'p' && e.key !== 'P')) return;
      if (document.querySelector('[aria-modal="true"]')) return;
      e.preventDefault();
      guard('priceCheck', () => setDialog('priceCheck'));
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [priceCheckKey, guard]);

  const place = readPlace(shop);
  const chip = counterChip(place, translate('Counter 1'));
  const deskName = desk && deskRoute
    ? screenTitle(trade, deskRoute, sections) ?? jobs.find((j) => j.route.name === deskRoute.name)?.label ?? DESK_NAMES[deskRoute.name]
    : undefined;
  const title = deskName ? translate(deskName) : saleMode || lockedSale ? translate('New sale') : businessTitle(business);

  const topBar = (search: ReactNode) => (
    <div className="pos-top">
      <button type="button" className="pos-menu-btn btn" aria-label={navOpen ? translate('Close the menu') : translate('Open the menu')}
        onClick={() => { saveNavOpen(!navOpen); setNavOpen(!navOpen); }}><CounterIcon name="menu" /></button>
      <span className="pos-title">{title}</span>
      {chip && <span className="pos-chip">{chip}</span>}
      {search ?? <span style={{ flex: 1 }} />}
      {config && !locked && can('closeShift') !== 'no' && (
        <ShiftButton shop={shop} rules={config.rules} online={online} stationName={place?.counterName || translate('Counter 1')}
          staffId={currentStaff()?.id ?? null} onChanged={() => setHeldTick((n) => n + 1)}
          askManager={(run) => {
            // Only a manager may throw away a shift the cloud refused.
            if (who.noPinStaff || who.role === 'admin' || who.role === 'manager') run();
            else askManager('closeShift', run);
          }} />
      )}
    </div>
  );
  const notices = (
    <>
      {cfg.serverError && <div className="pos-notice" role="status">{translateWith('The settings from Quorvel could not be read: {0}', cfg.serverError)}</div>}
      {cfg.updated && <div className="pos-notice" role="status">{translate('Screen updated from Quorvel')}</div>}
      {frameNote && <div className="pos-notice" role="status">{translate(frameNote)}</div>}
      {notice && <div className="pos-notice" role="status">{notice}</div>}
    </>
  );

  let stage: ReactNode;
  if (!hasCounterScreen(trade, sections) || !config) {
    stage = <div className="pos-next">{translate('Palvento does not have a screen for your kind of shop yet. Bill in Quorvel for now.')}</div>;
  } else if (staff === undefined) {
    stage = <div className="pos-next" role="status">{translate('Reading…')}</div>;
  } else if (locked && !(lockedSale && !desk)) {
    stage = null;
  } else if (desk) {
    stage = (
      <div className="pos-desk-screen">
        {topBar(null)}{notices}
        <div className="pos-desk-bar"><button type="button" className="btn" onClick={() => go({ name: 'counter' })}>{translate('Back to counter')}</button></div>
        <div className="pos-desk-body">{desk}</div>
      </div>
    );
  } else if (floor && !locked) {
    stage = (
      <>{topBar(null)}{notices}
        {tools.length === 0 ? <div className="pos-next">{translate('There is nothing for floor staff to do on this computer. Ask a manager.')}</div> : (
          <div className="pos-desk">
            {tools.map((t) => (
              <button key={t} type="button" className="pos-job" onClick={() => guard(t, () => runTool(t))}>
                <span className="pos-job-face" style={{ background: `var(--pos-${itemColour(t)})` }} aria-hidden="true"><CounterIcon name={TOOL_ICONS[t]} size={40} /></span>
                <span>{translate(POS_ACTIONS[t].word)}</span>
              </button>
            ))}
          </div>
        )}
      </>
    );
  } else if (config.layout.family === 'desk') {
    stage = (
      <>{topBar(null)}{notices}
        {jobs.length === 0 ? <div className="pos-next">{translate('No counter jobs are switched on. Choose them in POS settings.')}</div> : (
          <div className="pos-desk" data-size={config.layout.tileSize}>
            {jobs.map((j) => (
              <button key={j.key} type="button" className="pos-job" onClick={() => go(j.route)}>
                <span className="pos-job-face" style={{ background: `var(--pos-${itemColour(j.key)})` }} aria-hidden="true"><LeafIcon leaf={j.route} size={40} /></span>
                <span>{translate(j.label)}</span>
              </button>
            ))}
          </div>
        )}
      </>
    );
  } else {
    stage = (
      <SaleScreen key={lockRound.current.round} shown={!locked} shop={shop} config={config} business={business as never} trade={trade} sections={sections} go={go} guard={guard}
        renderHeader={(search) => <>{topBar(search)}{notices}</>}
        onAddCustomer={addCustomer} pickAsk={pickAsk}
        onSaleSaved={() => { if (config.rules.lockAfterBill && pinStaff) setCurrentStaff(null); }}
        held={{ phone, removePhone, openAsk: heldAsk, changed: () => setHeldTick((n) => n + 1), counterStaffId: currentStaff()?.id ?? null }}
        payTags={() => {
          const t = paymentShiftTag(shop);
          return { shiftId: t.counterSessionId ?? null, shiftLocalId: t.counterShiftLocalId ?? null, storeId: place?.storeId ?? null };
        }} />
    );
  }

  // Locked, the sale screen and the rail are laid out unseen and out of reach under the lock, so a
  // right PIN only has to paint them.
  const showRail = Boolean(config) && (!locked || stage !== null);
  // Collapsed, a rail item is its icon with its title; the words are its name either way.
  const navBtn = (label: string, icon: ReactNode, onClick: () => void, extra?: { current?: boolean; count?: number; hint?: string }) => (
    <button type="button" className="pos-nav-btn" aria-label={label} title={label} aria-current={extra?.current ? 'page' : undefined} onClick={onClick}>
      {icon}
      <span className="pos-nav-label">{label}</span>
      {extra?.count ? <span className="pos-count">{extra.count}</span> : null}
      {extra?.hint ? <span className="pos-key">{extra.hint}</span> : null}
    </button>
  );
  const ico = (name: CounterIconName) => <CounterIcon name={name} className="pos-nav-ico" />;
  const leaf = (route: Parameters<typeof go>[0]) => <span className="pos-nav-ico"><LeafIcon leaf={route} size={22} /></span>;
  const style = zoom < 1 ? ({ zoom, ['--pos-z' as string]: String(zoom) } as React.CSSProperties) : undefined;
  const dateText = formatOf(localeOf(), { weekday: 'short', day: 'numeric', month: 'short', year: 'numeric', timeZone: shopZone() }).format(now);
  const timeText = formatOf(localeOf(), { hour: 'numeric', minute: '2-digit', timeZone: shopZone() }).format(now);

  return (
    <div className="pos" role="application" style={style} data-tight={tight ? 'true' : undefined} data-nocost={noCost ? 'true' : undefined}>
      <div className="pos-strip" role="status" aria-label={translate('Counter status')} data-off={online ? undefined : 'true'}>
        <span>{timeText}</span><span className="pos-strip-sep" /><span className="pos-note">{dateText}</span>
        {!locked && staff && staff.length > 0 && pinStaff && (<><span className="pos-strip-sep" /><span className="pos-strip-who">{staffName(staff, who.role)}</span></>)}
        {unsent > 0 && <span className="pos-unsent">{plural('{0} bill waiting to be sent', '{0} bills waiting to be sent', unsent)}</span>}
        <KeepStrip shop={shop} />
        {lights.map((l) => (
          <span key={l.key} className="pos-light" data-state={l.state === 'ok' ? undefined : l.state} title={`${translate(l.label)}: ${translate(l.word)}`}>
            <span className="pos-light-label">{translate(l.label)}</span> <span className="pos-light-word">{translate(l.word)}</span>
          </span>
        ))}
      </div>
      <div className="pos-cols" data-locked={locked ? 'true' : undefined} aria-hidden={locked ? true : undefined} inert={locked}>
        {showRail && (
          <nav className="pos-nav" data-open={navOpen && !tight ? 'true' : 'false'} aria-label={translate('Counter')}>
            <div className="pos-brand" title={businessTitle(business)}>
              <LogoTile size={40} />
              <div className="pos-brand-text"><strong>Palvento</strong><span>{businessTitle(business)}</span></div>
            </div>
            <div className="pos-nav-list">
              {navBtn(saleMode ? translate('New sale') : floor ? translate('Floor tools') : translate('Counter'), saleMode ? ico('cart') : floor ? ico('tag') : leaf({ name: 'counter' }), () => go({ name: 'counter' }), { current: !desk })}
              {saleMode && !desk && navBtn(translate('Held bills'), ico('pause'), () => setHeldAsk((n) => n + 1), { count: heldShown })}
              {saleMode && navBtn(translate('Returns'), ico('undo'), () => guard('refund', () => setDialog('return')))}
              {jobs.map((j) => <Fragment key={j.key}>{navBtn(translate(j.label), leaf(j.route), () => go(j.route))}</Fragment>)}
              {!jobs.some((j) => j.key === 'bills') && can('billHistory') !== 'no' && navBtn(translate('Bill history'), leaf({ name: 'invoices' }), () => go({ name: 'invoices' }))}
              {!floor && !jobs.some((j) => j.key === 'newBill') && can('billHistory') !== 'no' && navBtn(translate('Create Invoice'), leaf({ name: 'newInvoice' }), () => go({ name: 'newInvoice' }))}
              {!floor && navBtn(translate('Customers'), ico('user'), () => go({ name: 'customers' }))}
              {can('closeShift') !== 'no' && navBtn(translate('Shift and cash'), ico('cash'),
                () => (document.querySelector('[data-shift-control]') as HTMLElement | null)?.click())}
              {can('openDrawer') !== 'no' && navBtn(translate('Cash drawer'), ico('drawer'), openDrawer)}
              {saleMode && navBtn(translate('Customer screen'), ico('screen'), openScreen)}
              {tools.length > 0 && (floor ? tools.map((t) => <Fragment key={t}>{navBtn(translate(POS_ACTIONS[t].word), ico(TOOL_ICONS[t]), () => guard(t, () => runTool(t)))}</Fragment>) : (
                <div className="pos-nav-group" role="group" aria-label={translate('Floor tools')}>
                  <div className="pos-nav-head" aria-hidden="true">{translate('Floor tools')}</div>
                  {tools.map((t) => <Fragment key={t}>{navBtn(translate(POS_ACTIONS[t].word), ico(TOOL_ICONS[t]), () => guard(t, () => runTool(t)), t === 'priceCheck' ? { hint: 'Alt+P' } : undefined)}</Fragment>)}
                </div>
              ))}
            </div>
            <div className="pos-user">
              {pinStaff && !locked && (
                <button type="button" className="btn" aria-label={translate('Lock')} title={translate('Lock')} onClick={() => setCurrentStaff(null)}>
                  {ico('lock')}<span className="pos-nav-label">{translate('Lock')}</span>
                </button>
              )}
              <button type="button" className="btn" aria-label={translate('Sign out')} title={translate('Sign out')} onClick={() => { void signOut(); }}>
                {ico('out')}<span className="pos-nav-label">{translate('Sign out')}</span>
              </button>
            </div>
          </nav>
        )}
        <main className="pos-stage">{stage}</main>
      </div>
      {locked && staff && <StaffPinLock shop={shop} staff={staff} shopName={businessTitle(business)} />}
      {dialog === 'return' && <ReturnDialog go={go} onClose={() => setDialog(null)} />}
      <Suspense fallback={null}>
        {dialog === 'priceCheck' && (
          <PriceCheck shop={shop} trade={trade} sections={sections} tools={tools} can={can} guard={guard} close={() => setDialog(null)}
            onAddToBill={saleMode && !desk ? (item) => setPickAsk({ item, at: Date.now() }) : undefined}
            onAddNewItem={tools.includes('addItem') ? (code) => guard('addItem', () => runTool('addItem', code)) : undefined} />
        )}
        {dialog === 'labelList' && <LabelListDialog close={() => setDialog(null)} />}
      </Suspense>
      {element}
    </div>
  );
}

function staffName(staff: { name: string; posRole: string | null }[], role: string | null): string {
  return currentStaff()?.name ?? staff.find((s) => s.posRole === role)?.name ?? '';
}
