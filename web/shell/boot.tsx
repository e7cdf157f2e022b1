// Boot, once per page: title, stale lock keys, automatic field labels, the chosen language's
// dictionary, the font's faces and the records kept in the local database (read together), and
// only then the first render (also when either read fails).
import type { ReactNode } from 'react';
import { createRoot } from 'react-dom/client';
import { newInstallId } from '../cloud/ids';
import { loadKept } from '../cloud/kept';
import { getLang, loadDictionary } from '../i18n/translate';
import { autoLabelFields } from './frame/autoLabel';
import { loadFirstFaces, loadRupeeFaces } from './frame/fonts';
import { SavedFileNotice } from './frame/SavedFileNotice';
import { AppRoot } from './root/AppRoot';
import { CustomerDisplay } from './customer/CustomerDisplay';
import { UpdateBars } from './update/UpdateBars';
import { UpdatePrompt } from './update/UpdatePrompt';
import { UpdateProvider } from './update/UpdateProvider';
import { APPLOCK_PENDING_PREFIX } from './root/signout';
import { removeKeysStarting } from './state/snapshots';
import { isCustomerWindow } from './root/earlyStart';

export const WINDOW_TITLE = 'Palvento';

/** The two windows' contents: the customer display, or the application inside the update state. */
export type BootViews = {
  customer: () => ReactNode;
  wrapApp: (children: ReactNode) => ReactNode;
};

const VIEWS: BootViews = {
  customer: () => <CustomerDisplay />,
  wrapApp: (children) => <UpdateProvider>{children}<UpdateBars /><UpdatePrompt /></UpdateProvider>,
};

export { isCustomerWindow };

export type BootDeps = {
  document: Document;
  search: string;
  loadDictionary: () => Promise<void>;
  loadKept: () => Promise<void>;
  render: (el: HTMLElement, node: ReactNode) => void;
  views: BootViews;
  startLabels: () => void;
  installStores: () => Promise<void>;
  loadFaces: () => void;
  firstFaces: () => Promise<void>;
};

/** A named step of the start, read by the start benchmark from the page's marks. */
function mark(name: string): void {
  try { performance.mark(`boot:${name}`); } catch { /* no timeline here */ }
}

export async function boot(deps: Partial<BootDeps> = {}): Promise<void> {
  const d: BootDeps = {
    document,
    search: typeof location === 'undefined' ? '' : location.search,
    loadDictionary: () => loadDictionary(getLang()),
    loadKept: () => loadKept(newInstallId),
    render: (el, node) => createRoot(el).render(node),
    views: VIEWS,
    startLabels: autoLabelFields,
    // Its own chunk, read beside the dictionary: the main chunk stays small.
    installStores: () => import('./offlineStores').then((m) => m.installOfflineStores()),
    loadFaces: () => loadRupeeFaces(),
    firstFaces: () => loadFirstFaces(),
    ...deps,
  };
  mark('boot');
  d.document.title = WINDOW_TITLE;
  const root = d.document.getElementById('root');
  if (!root) throw new Error('#root missing from index.html');
  const customer = isCustomerWindow(d.search);
  removeKeysStarting(APPLOCK_PENDING_PREFIX);
  d.startLabels();
  await Promise.all([
    d.firstFaces().then(() => mark('faces')),
    customer ? undefined : d.installStores().then(() => mark('stores'), () => { /* the desks then go to the cloud directly */ }),
    d.loadDictionary().then(() => mark('dictionary'), () => { /* English stands in for what is missing */ }),
    // The customer display keeps nothing; without the database the page runs on what it makes now.
    customer ? undefined : d.loadKept().then(() => mark('kept'), () => undefined),
  ]);
  mark('render');
  d.render(root, customer ? d.views.customer() : d.views.wrapApp(<><AppRoot /><SavedFileNotice /></>));
  d.loadFaces();
}
