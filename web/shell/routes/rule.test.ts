import { describe, expect, it } from 'vitest';
import { MAIN_PRODUCT_SCREENS, counterRouteRule, navigate } from './rule';
import { DESK_TABLE, deskKey, deskProps } from './deskTable';
import type { Route } from '../frame/route';

describe('counterRouteRule', () => {
  it('refuses each set-up screen of the main product with the note, keeping the open desk', () => {
    const setUp = ['settings', 'appearance', 'printSettings', 'notificationSettings', 'paymentGateway', 'connectPayments', 'devices',
      'loginSecurity', 'documents', 'labels', 'team', 'taxSettings', 'numbering', 'posSettings', 'caAccess',
      'caSuggestions', 'gstAdmin', 'archive', 'supportRestores', 'account', 'privacy', 'consent', 'compliance', 'security',
      'businessProfile', 'modules', 'integrations', 'customFields', 'mergeDuplicates', 'bulkEdit', 'dataTools', 'utilities',
      'restaurantSetup', 'gstRateChanges', 'grow', 'store', 'assistant', 'help'];
    expect([...MAIN_PRODUCT_SCREENS].sort()).toEqual([...setUp].sort());
    const refused = setUp.filter((name) => {
      const n = navigate({ name }, { name: 'counter', desk: { name: 'invoices' } });
      return n.pass === null && n.note === 'Change this in Quorvel';
    });
    expect(refused).toEqual(setUp);
  });
  it.each([
    ['dashboard', null, 'back'],
    ['dashboard', 'invoices', 'back'],
    ['items', 'newItem', 'back'],
    ['items', 'customers', 'frame'],
    ['items', null, 'frame'],
    ['settings', null, 'notice'],
    ['settings', 'invoices', 'notice'],
    ['help', null, 'notice'],
    ['labels', 'items', 'notice'],
    ['newInvoice', 'invoices', 'frame'],
    ['somethingUnknown', null, 'frame'],
  ] as const)('%s with desk %s → %s', (name, desk, want) => {
    expect(counterRouteRule(name, desk)).toBe(want);
  });
});

describe('navigate', () => {
  const bare: Route = { name: 'counter' };
  const atDesk = (name: string): Route => ({ name: 'counter', desk: { name } });
  it('a refused screen leaves the open desk and sets the note; the next allowed route clears it', () => {
    const n = navigate({ name: 'settings' }, atDesk('invoices'));
    expect(n).toEqual({ pass: null, note: 'Change this in Quorvel' });
    expect(navigate({ name: 'customers' }, atDesk('invoices'))).toEqual({ pass: { name: 'counter', desk: { name: 'customers' } }, note: null });
  });
  it('counter routes pass unchanged, with or without a desk', () => {
    const r: Route = { name: 'counter', desk: { name: 'tables' } };
    expect(navigate(r, bare)).toEqual({ pass: r, note: null });
    expect(navigate(bare, atDesk('items'))).toEqual({ pass: bare, note: null });
  });
  it('items from the new-item desk closes the desk', () => {
    expect(navigate({ name: 'items' }, atDesk('newItem')).pass).toEqual({ name: 'counter' });
    expect(navigate({ name: 'items' }, atDesk('invoices')).pass).toEqual({ name: 'counter', desk: { name: 'items' } });
  });
});

describe('desk table', () => {
  it('holds the desk routes of this edition, each opening as a desk and none refused', () => {
    const desks = ['accounting', 'banking', 'care', 'challans', 'collection', 'commission', 'courier', 'creditNote', 'customers', 'dairy', 'delivery', 'docScan', 'eInvoice',
      'editItem', 'estimates', 'expenses', 'factory', 'financials', 'garage', 'godowns', 'gstCompliance', 'gstPeriods', 'invoice', 'invoices', 'itemCategories', 'items', 'jobOrders', 'jobwork', 'jobWork',
      'kitchen', 'lab', 'loads', 'loans', 'lorryReceipts', 'mandi', 'memberships', 'metalRates', 'newInvoice', 'newItem', 'newPurchaseBill', 'newTransaction',
      'gst', 'paymentInbox', 'priceLists', 'projects', 'purchaseBill', 'purchaseOrders', 'purchases', 'realty', 'recordPayment', 'recurring', 'reminders', 'rentals', 'reports', 'restaurantReports', 'rooms',
      'runningOrder', 'salesDebitNote', 'salesOrders', 'search', 'serviceItems', 'stockPro', 'supplierDebitNote', 'suppliers', 'tables', 'voice', 'vouchers', 'warehouse'];
    expect(Object.keys(DESK_TABLE).sort()).toEqual([...desks].sort());
    const opened = desks.filter((name) => {
      const fromCounter = navigate({ name }, { name: 'counter' });
      const fromDesk = navigate({ name }, { name: 'counter', desk: { name: 'customers' } });
      return [fromCounter, fromDesk].every((n) => n.note === null && n.pass?.name === 'counter' && n.pass.desk?.name === name);
    });
    expect(opened).toEqual(desks);
  });
  it('loads every desk on first use, each core billing, item and party screen from a module of its own', () => {
    expect(Object.entries(DESK_TABLE).filter(([, row]) => !row.module).map(([name]) => name)).toEqual([]);
    const core = ['customers', 'editItem', 'invoice', 'invoices', 'items', 'newInvoice', 'newItem', 'recordPayment', 'reminders', 'stockPro'];
    const modules = core.map((name) => DESK_TABLE[name]!.module);
    // The item editor's two routes share its module; no other core desk shares one.
    expect(new Set(modules).size).toBe(core.length - 1);
    expect(DESK_TABLE.newItem!.module).toBe(DESK_TABLE.editItem!.module);
  });
  it('recreates the invoice editor only when its prefill changes', () => {
    const a = deskKey({ name: 'newInvoice', prefill: { party: 'P1' } });
    expect(deskKey({ name: 'newInvoice', prefill: { party: 'P1' } })).toBe(a);
    expect(deskKey({ name: 'newInvoice', prefill: { party: 'P2' } })).not.toBe(a);
    expect(deskKey({ name: 'newInvoice' })).toBe('newInvoice#null');
  });
  it.each([
    [{ name: 'mandi', tab: 'sales', farmerId: 'f9' }, 'mandi#sales:::f9:'],
    [{ name: 'projects', id: 'p1', raId: 'r1', mode: 'ra' }, 'projects#:p1:r1:ra'],
    [{ name: 'loads', kind: 'TILES', tab: 'trucks' }, 'loads#TILEStrucks'],
    [{ name: 'purchaseBill', id: 'b1' }, 'purchaseBill#b1|'],
    [{ name: 'newPurchaseBill', scrap: true }, 'newPurchaseBill#scrap'],
    [{ name: 'invoices', tab: 'x' }, 'invoices'],
  ] as const)('key of %o', (r, want) => expect(deskKey(r as Route)).toBe(want));
  it('passes what each screen takes', () => {
    const go = () => {}; const onSignedOut = () => {};
    const business = { id: 'b', ruleOverrides: ['TABLE_GOODS_RATE'], barMode: true };
    const ctx = { go, onSignedOut, business };
    expect(deskProps(DESK_TABLE.newItem, { name: 'newItem' }, ctx)).toMatchObject({ atDishRate: false, barMode: true, go, business });
    expect(deskProps(DESK_TABLE.gstPeriods, { name: 'gstPeriods' }, ctx)).toEqual({ business });
    expect(deskProps(DESK_TABLE.metalRates, { name: 'metalRates', tab: 'card' }, ctx)).toEqual({ go, onSignedOut, business, route: { name: 'metalRates', tab: 'card' } });
    expect(deskProps(DESK_TABLE.tables, { name: 'tables' }, ctx)).toEqual({ go });
    expect(deskProps(DESK_TABLE.editItem, { name: 'editItem', id: 'i7' }, ctx)).toMatchObject({ editId: 'i7' });
  });
});

describe('the dairy desk action', () => {
  it('opens the built dairy desk for a mandi with its dairy section', async () => {
    const { deskJobs } = await import('../../counter/config');
    const { SCREEN_MODULES } = await import('./screenSources');
    const jobs = deskJobs('mandi', ['dairy'], ['mandi', 'dairy']);
    expect(jobs.find((j) => j.key === 'dairy')?.route).toEqual({ name: 'dairy' });
    expect(DESK_TABLE.dairy!.module in SCREEN_MODULES).toBe(true);
    expect(navigate({ name: 'dairy', tab: 'cycles' }, { name: 'counter' }).pass).toEqual({ name: 'counter', desk: { name: 'dairy', tab: 'cycles' } });
  });
});

describe('the garage desk', () => {
  it('is handed its whole route, a vehicle number with it', () => {
    const r = { name: 'garage', tab: 'history', regNo: 'GJ01AB1234' } as Route;
    expect(navigate(r, { name: 'counter' }).pass).toEqual({ name: 'counter', desk: r });
    expect(deskProps(DESK_TABLE.garage, r, { go: () => {}, onSignedOut: () => {}, business: null })).toMatchObject({ route: r });
  });
});

describe('the rentals desk actions', () => {
  it('open the built rentals desk, "Due back" on its due tab, with the business for its messages', async () => {
    const { SCREEN_MODULES } = await import('./screenSources');
    expect(DESK_TABLE.rentals!.module in SCREEN_MODULES).toBe(true);
    expect(navigate({ name: 'rentals', tab: 'due' }, { name: 'counter' }).pass).toEqual({ name: 'counter', desk: { name: 'rentals', tab: 'due' } });
    expect(deskKey({ name: 'rentals', tab: 'due' })).not.toBe(deskKey({ name: 'rentals' }));
    const business = { id: 'b' };
    expect(deskProps(DESK_TABLE.rentals, { name: 'rentals', id: 'rn1', mode: 'return' }, { go: () => {}, onSignedOut: () => {}, business }))
      .toMatchObject({ business, route: { name: 'rentals', id: 'rn1', mode: 'return' } });
  });
});

describe('the realty desk action', () => {
  it('"Units" opens the built realty desk, a unit and its form each its own desk', async () => {
    const { SCREEN_MODULES } = await import('./screenSources');
    expect(DESK_TABLE.realty!.module in SCREEN_MODULES).toBe(true);
    expect(navigate({ name: 'realty', id: 'ru1' }, { name: 'counter' }).pass).toEqual({ name: 'counter', desk: { name: 'realty', id: 'ru1' } });
    expect(deskKey({ name: 'realty', id: 'ru1', mode: 'edit' })).not.toBe(deskKey({ name: 'realty', id: 'ru1' }));
  });
});

describe('the truck-load desk action', () => {
  it('opens the built load desk on tiles when the sections hold tiles, else on chemicals', async () => {
    const { deskJobs } = await import('../../counter/config');
    const { SCREEN_MODULES } = await import('./screenSources');
    expect(deskJobs('manufacturing', ['tiles'], ['loads']).find((j) => j.key === 'loads')?.route).toEqual({ name: 'loads', kind: 'TILES' });
    expect(deskJobs('manufacturing', ['chemicals'], ['loads']).find((j) => j.key === 'loads')?.route).toEqual({ name: 'loads', kind: 'CHEMICALS' });
    expect(deskJobs('manufacturing', ['chemicals'], ['loads']).find((j) => j.key === 'loads')?.label).toBe('Chemical loads');
    expect(deskJobs('manufacturing', ['tiles', 'chemicals'], ['loads']).find((j) => j.key === 'loads')?.label).toBe('Tile loads');
    expect(deskJobs('manufacturing', ['factory'], ['loads']).some((j) => j.key === 'loads')).toBe(false);
    expect(DESK_TABLE.loads!.module in SCREEN_MODULES).toBe(true);
    const r = { name: 'loads', kind: 'CHEMICALS', tab: 'hazard' } as Route;
    expect(deskKey(r)).not.toBe(deskKey({ name: 'loads', kind: 'TILES', tab: 'hazard' } as Route));
    expect(deskProps(DESK_TABLE.loads, r, { go: () => {}, onSignedOut: () => {}, business: null })).toMatchObject({ route: r });
  });
});

describe('the warehouse desk', () => {
  it('opens the built warehouse desk with its lot and mode, a lot and its form keyed apart', async () => {
    const { SCREEN_MODULES } = await import('./screenSources');
    expect(DESK_TABLE.warehouse!.module in SCREEN_MODULES).toBe(true);
    expect(deskKey({ name: 'warehouse', id: 'wl1', mode: 'edit' })).not.toBe(deskKey({ name: 'warehouse', id: 'wl1' }));
    expect(deskProps(DESK_TABLE.warehouse, { name: 'warehouse', id: 'wl1' }, { go: () => {}, onSignedOut: () => {}, business: null }))
      .toMatchObject({ route: { name: 'warehouse', id: 'wl1' } });
  });
});

describe('the job-work challans desk', () => {
  it('is built, and is handed its whole route: the ITC-04 tab and one challan open apart', async () => {
    const { SCREEN_MODULES } = await import('./screenSources');
    expect(DESK_TABLE.jobwork!.module in SCREEN_MODULES).toBe(true);
    expect('JobWorkChallans' in (await SCREEN_MODULES[DESK_TABLE.jobwork!.module]!())).toBe(true);
    const r = { name: 'jobwork', id: 'jw1' } as Route;
    expect(navigate(r, { name: 'counter' }).pass).toEqual({ name: 'counter', desk: r });
    expect(deskKey({ name: 'jobwork', tab: 'itc04' })).not.toBe(deskKey({ name: 'jobwork' }));
    expect(deskKey(r)).not.toBe(deskKey({ name: 'jobwork' }));
    expect(deskProps(DESK_TABLE.jobwork, { name: 'jobwork', tab: 'itc04' }, { go: () => {}, onSignedOut: () => {}, business: null }))
      .toMatchObject({ route: { name: 'jobwork', tab: 'itc04' } });
  });
});
