// The category summary card: the span it asks for, top and sub-category rows, the row of items
// without a category, stock below zero marked, and offline.
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

const net = vi.hoisted(() => ({
  online: true,
  summary: vi.fn(async (_q: unknown): Promise<unknown> => ({ rows: [
    { categoryId: 'c1', name: 'Snacks', parentId: null, itemCount: 3, stockQuantity: '40', stockValuePaise: 120000, soldQuantity: '12', salesPaise: 36000 },
    { categoryId: 'c2', name: 'Biscuits', parentId: 'c1', itemCount: 2, stockQuantity: '-4', stockValuePaise: 0, soldQuantity: '9', salesPaise: 27000 },
    { categoryId: null, name: '', parentId: null, itemCount: 1, stockQuantity: '5', stockValuePaise: 500, soldQuantity: '0', salesPaise: 0 },
  ] })),
}));
vi.mock('../../shell/state/hooks', () => ({ useOnline: () => net.online }));
vi.mock('../../cloud/endpoints/stock', () => ({ itemCategorySummary: net.summary }));

import { CategorySummary, defaultSpan } from './CategorySummary';

afterEach(() => { cleanup(); net.online = true; net.summary.mockClear(); });

describe('the category summary', () => {
  it('spans the 30 days before today in India time', () => {
    // 15 Dec 2026, 20:00 UTC is already 16 Dec in India.
    expect(defaultSpan(Date.UTC(2026, 11, 15, 20))).toEqual({ from: '2026-11-16', to: '2026-12-16' });
  });

  it('lists categories with sub-categories under them and the items with none', async () => {
    render(<CategorySummary now={Date.UTC(2026, 11, 15, 6)} />);
    expect(await screen.findByText('Biscuits')).toBeTruthy();
    expect(net.summary).toHaveBeenCalledWith({ from: '2026-11-15', to: '2026-12-15' });
    expect(screen.getByText('Snacks').style.fontWeight).toBe('bold');
    expect(screen.getByText('Biscuits').style.fontWeight).toBe('normal');
    expect(screen.getByText('No category')).toBeTruthy();
    expect(screen.getByText('-4').getAttribute('title')).toBe('Stock is below zero: more was sold than was entered. Enter the purchase or fix the count.');
    expect(screen.getByText('40').getAttribute('title')).toBeNull();
  }, 20_000);

  it('asks nothing offline and says why', () => {
    net.online = false;
    render(<CategorySummary />);
    expect(screen.getByText('This report needs the internet.')).toBeTruthy();
    expect(net.summary).not.toHaveBeenCalled();
  });
});
