import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { cellText } from '../../reports';
import { barPercent, foodCostTable, ingredientsTable, percentText, periodOf, reportTables, tableCsv } from './reportsView';

// What the screen saves: the CSV texts and the export files, by name.
const saved = vi.hoisted(() => ({ files: [] as Array<{ name: string; blob: Blob }> }));
vi.mock('../../cloud/desktop', async (orig) => ({
  ...(await orig<typeof import('../../cloud/desktop')>()),
  saveFile: async (blob: Blob, name: string) => { saved.files.push({ name, blob }); },
  saveBlobAs: async (blob: Blob, name: string) => { saved.files.push({ name, blob }); return { name, path: null }; },
}));
const recipes = vi.hoisted(() => ({ on: true }));
vi.mock('../../trades/useTrade', () => ({ useTrade: () => ({ prefOn: (k: string) => k === 'stock.recipes' && recipes.on }) }));

import { RestaurantReports } from './RestaurantReports';

const REPORT = {
  bestSellers: [
    { productId: 'p1', name: 'Filter coffee', quantity: '4', valuePaise: 14000 },
    { productId: 'p2', name: 'Masala dosa', quantity: '2', valuePaise: 18000 },
  ],
  byHour: [{ hour: 20, orders: 1, valuePaise: 14000 }, { hour: 0, orders: 1, valuePaise: 140 }, { hour: 13, orders: 2, valuePaise: 52500 }, { hour: 9, orders: 0, valuePaise: 0 }],
  byOrderType: [{ orderType: 'DINE_IN', orders: 1, valuePaise: 28500 }, { orderType: 'TAKEAWAY', orders: 2, valuePaise: 27500 }],
  voids: [{ orderId: 'o1', name: 'Idli vada', quantity: '1', reason: 'Guest changed the order', voidedAt: '2026-03-10T07:35:00.000Z' }],
};
const INGREDIENTS = { items: [{ productId: 'w', name: 'Water', usedQuantity: '0.9', unit: 'NOS', onHandQuantity: '3', low: true }] };
const FOOD_COST = { items: [{ productId: 'p2', name: 'Masala dosa', costPaise: 2845, pricePaise: 9000, foodCostBps: 3161, complete: false, missing: ['Ghee', 'Salt'] }] };

let seen: SeenRequest[] = [];
let reportFails: string | null = null;
let exportFails: string | null = null;

beforeEach(async () => {
  await freshShop();
  saved.files = [];
  recipes.on = true;
  reportFails = null;
  exportFails = null;
  ({ seen } = fakeFetch((req) => {
    const url = new URL(req.path, 'http://x');
    if (url.pathname === '/restaurant/reports') return reportFails ? failure(400, reportFails) : envelope(REPORT);
    if (url.pathname === '/restaurant/reports/ingredients') return envelope(INGREDIENTS);
    if (url.pathname === '/restaurant/reports/food-cost') return envelope(FOOD_COST);
    if (url.pathname === '/restaurant/reports/export') {
      if (exportFails) return failure(400, exportFails);
      return new Response(`file:${url.searchParams.get('format')}`, { status: 200, headers: { 'Content-Type': 'text/csv' } });
    }
    return failure(404, 'Not here');
  }));
});
afterEach(() => { cleanup(); vi.useRealTimers(); vi.unstubAllGlobals(); });

const asked = (path: string) => seen.filter((r) => new URL(r.path, 'http://x').pathname === path)
  .map((r) => Object.fromEntries(new URL(r.path, 'http://x').searchParams));
const card = (name: string) => screen.findByRole('region', { name });
const go = vi.fn();

/** The CSV's rows as cell texts, without the quotes; the first line without its byte-order mark. */
function csvRows(text: string): string[][] {
  return text.replace(/^\uFEFF/, '').split('\r\n').map((line) => line.slice(1, -1).split('","').map((c) => c.replace(/""/g, '"')));
}

describe('the restaurant report period', () => {
  it.each([
    // Just after midnight UTC is already 05:30 India time: still today, from = to.
    [1, '2026-03-10T00:05:00Z', '2026-03-10', '2026-03-10'],
    // 19:00 UTC is 00:30 India time on the next day.
    [1, '2026-03-09T19:00:00Z', '2026-03-10', '2026-03-10'],
    [7, '2026-03-10T12:00:00Z', '2026-03-04', '2026-03-10'],
    [30, '2026-03-01T20:00:00Z', '2026-02-01', '2026-03-02'],
  ] as const)('%s day(s) at %s run from %s to %s', (days, now, from, to) => {
    expect(periodOf(days, Date.parse(now))).toEqual({ from, to });
  });

  it('draws the largest hour full and a tiny one at 4 %', () => {
    expect(barPercent(52500, 52500)).toBe(100);
    expect(barPercent(525, 52500)).toBe(4);
    expect(barPercent(26250, 52500)).toBe(50);
    expect(barPercent(0, 0)).toBe(4);
  });

  it('builds tables from a partial reply without failing, and lists only hours with orders', () => {
    const t = reportTables({ bestSellers: [{ name: 'Tea' }], byHour: REPORT.byHour, voids: null }, { from: 'a', to: 'a' });
    expect(t.bestSellers.rows).toEqual([['Tea', '', null]]);
    expect(t.byHour.rows.map((r) => r[0])).toEqual(['00:00', '13:00', '20:00']);
    expect(t.byOrderType.rows).toEqual([]);
    expect(t.voids.rows).toEqual([]);
    expect(percentText(3161)).toBe('31.6%');
    expect(percentText(3196)).toBe('32.0%');
  });
});

describe('every table and its CSV hold the same figures', () => {
  const period = { from: '2026-03-04', to: '2026-03-10' };
  const tables = { ...reportTables(REPORT, period), ingredients: ingredientsTable(INGREDIENTS, period), foodCost: foodCostTable(FOOD_COST) };
  it.each(Object.entries(tables))('%s', (_, table) => {
    const rows = csvRows(tableCsv(table));
    expect(rows[0]).toEqual([table.title]);
    const header = rows.findIndex((r) => r.join() === table.columns.map((c) => c.label).join());
    expect(header).toBeGreaterThan(0);
    const body = rows.slice(header + 1, header + 1 + table.rows.length);
    // Money as plain rupees, the rest as on screen.
    expect(body).toEqual(table.rows.map((row) => row.map((cell, i) => (typeof cell === 'number' && table.columns[i].money
      ? (cell / 100).toFixed(2) : cellText(cell, false)))));
    expect(rows.at(-1)?.[0]).toMatch(/Management figures, not for filing/);
  });
});

describe('RestaurantReports', () => {
  it('asks for the last 7 days by default and the chosen period after, in India days', async () => {
    render(<RestaurantReports go={go} />);
    expect(await card('Best-selling dishes')).toBeTruthy();
    const now = Date.now();
    expect(asked('/restaurant/reports')).toEqual([periodOf(7, now)]);
    expect(asked('/restaurant/reports/ingredients')).toEqual([periodOf(7, now)]);
    fireEvent.click(screen.getByRole('button', { name: 'Today' }));
    await waitFor(() => expect(asked('/restaurant/reports')).toHaveLength(2));
    expect(asked('/restaurant/reports')[1]).toEqual({ from: periodOf(1, now).to, to: periodOf(1, now).to });
    fireEvent.click(screen.getByRole('button', { name: '30 days' }));
    await waitFor(() => expect(asked('/restaurant/reports').at(-1)).toEqual(periodOf(30, now)));
    expect(screen.getByRole('button', { name: '30 days' }).getAttribute('aria-pressed')).toBe('true');
  });

  it('shows each card as a report table whose CSV holds what the table shows', async () => {
    render(<RestaurantReports go={go} />);
    const best = await card('Best-selling dishes');
    const shown = within(best).getAllByRole('row').map((r) => Array.from(r.querySelectorAll('th,td')).map((c) => c.textContent));
    expect(shown[1]).toEqual(['Filter coffee', '4', '₹140.00']);
    fireEvent.click(within(best).getByRole('button', { name: 'CSV: Best-selling dishes' }));
    await waitFor(() => expect(saved.files).toHaveLength(1));
    expect(saved.files[0].name).toMatch(/^morvanta-best-selling-dishes-\d{4}-\d{2}-\d{2}\.csv$/);
    const rows = csvRows(await saved.files[0].blob.text());
    expect(rows.slice(2, 5)).toEqual([['Dish', 'Quantity', 'Value'], ['Filter coffee', '4', '140.00'], ['Masala dosa', '2', '180.00']]);

    const hours = await card('Sales by hour');
    const widths = within(hours).getAllByTestId('hour-bar').map((b) => (b as HTMLElement).style.width);
    expect(widths).toEqual(['4%', '100%', `${(14000 / 52500) * 100}%`]);
    expect(within(hours).getAllByText('00:00')).toHaveLength(2);
    expect(within(hours).queryByText('09:00')).toBeNull();
    expect(within(await card('By order type')).getByText('Dine-in')).toBeTruthy();
    expect(within(await card('Cancelled dishes')).getByText('Guest changed the order')).toBeTruthy();
    const ingredients = await card('Ingredients used');
    expect(within(ingredients).getByText('0.9 NOS')).toBeTruthy();
    expect(within(ingredients).getByRole('cell', { name: 'Low' })).toBeTruthy();
    const cost = await card('Food cost of each dish');
    expect(within(cost).getByText('31.6%')).toBeTruthy();
    expect(within(cost).getByText('no price for Ghee, Salt')).toBeTruthy();
  });

  it('says so when a period has nothing, and leaves out the ingredients without recipes', async () => {
    recipes.on = false;
    fakeFetch((req) => {
      const path = new URL(req.path, 'http://x').pathname;
      if (path === '/restaurant/reports') return envelope({ bestSellers: [], byHour: [], byOrderType: [], voids: [] });
      if (path === '/restaurant/reports/food-cost') return envelope({ items: [] });
      return failure(404, 'Not here');
    });
    render(<RestaurantReports go={go} />);
    expect(within(await card('Best-selling dishes')).getByText('No settled tables in this period.')).toBeTruthy();
    expect(within(await card('Sales by hour')).getByText('No settled tables in this period.')).toBeTruthy();
    expect(within(await card('Cancelled dishes')).getByText('Nothing cancelled in this period.')).toBeTruthy();
    expect(within(await card('Food cost of each dish')).getByText('No dish has a recipe yet.')).toBeTruthy();
    expect(screen.queryByRole('region', { name: 'Ingredients used' })).toBeNull();
  });

  it('downloads the export by format, and shows a failed report or export above the cards', async () => {
    render(<RestaurantReports go={go} />);
    await card('Best-selling dishes');
    fireEvent.click(screen.getByRole('button', { name: 'PDF' }));
    await waitFor(() => expect(saved.files.map((f) => f.name)).toEqual(['restaurant-reports.pdf']));
    expect(await saved.files[0].blob.text()).toBe('file:pdf');
    expect(asked('/restaurant/reports/export')).toEqual([{ ...periodOf(7), format: 'pdf' }]);
    exportFails = 'format must be csv or pdf';
    fireEvent.click(screen.getByRole('button', { name: 'CSV' }));
    expect((await screen.findByRole('alert')).textContent).toBe('format must be csv or pdf');
    reportFails = 'Ask for at most 366 days at a time';
    fireEvent.click(screen.getByRole('button', { name: 'Today' }));
    await waitFor(() => expect(screen.getAllByRole('alert').map((a) => a.textContent)).toContain('Ask for at most 366 days at a time'));
    expect(screen.queryByRole('region', { name: 'Best-selling dishes' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Back to tables' }));
    expect(go).toHaveBeenCalledWith({ name: 'tables' });
  });
});
