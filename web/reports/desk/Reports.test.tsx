import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Reports } from './Reports';

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  // Runners that ask the cloud find it unreachable: nothing leaves the process.
  vi.stubGlobal('fetch', vi.fn(async () => { throw new TypeError('Failed to fetch'); }));
});
afterEach(() => { cleanup(); localStorage.clear(); vi.restoreAllMocks(); vi.unstubAllGlobals(); });

const kirana = { id: 'b1', industryType: 'kirana', tradeName: 'Asha Stores', registrationType: 'regular' };

async function shown(props: Parameters<typeof Reports>[0]) {
  const view = render(<Reports {...props} />);
  await act(async () => { await new Promise((r) => setTimeout(r, 0)); });
  return view;
}
const cardLabels = () => [...document.querySelectorAll('.rp-card-label')].map((e) => e.textContent);

describe('the reports screen', () => {
  it('shows a composition shop no GST return card and no such pin', async () => {
    await shown({ business: { ...kirana, registrationType: 'composition' } });
    expect(cardLabels()).not.toContain('GSTR-1');
    expect(cardLabels()).not.toContain('Sale Summary by HSN');
    const pins = screen.getByRole('region', { name: 'Your shortcuts' });
    expect([...pins.querySelectorAll('button')].map((b) => b.textContent?.trim())).toEqual(['Sale Report', 'Stock Summary', 'Profit & Loss']);
  });

  it('a star stores the shown pins at once, and pressing it again puts the card last', async () => {
    await shown({ business: kirana });
    fireEvent.click(screen.getByRole('button', { name: 'Unpin Sale Report' }));
    expect(JSON.parse(localStorage.getItem('vq.reports.pins.b1')!)).toEqual(['gstr1', 'stock-summary', 'profit-loss']);
    fireEvent.click(screen.getByRole('button', { name: 'Pin Sale Report' }));
    expect(JSON.parse(localStorage.getItem('vq.reports.pins.b1')!)).toEqual(['gstr1', 'stock-summary', 'profit-loss', 'sale']);
  });

  it('opens a desk a card names, and says so on the card when this build lacks it', async () => {
    const go = vi.fn();
    await shown({ business: kirana, go, deskOpens: (name) => name === 'financials' });
    fireEvent.click(screen.getByRole('button', { name: /^Cash Flow Statement/ }));
    expect(go).toHaveBeenCalledWith({ name: 'financials', tab: 'cf' });
    fireEvent.click(screen.getByRole('button', { name: /^GSTR-9/ }));
    expect(go).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('button', { name: /^GSTR-9/ }).textContent).toContain('This screen is not in this build yet.');
  });

  it('runs a card with a key inside the screen, offline saying it needs the internet, and goes back', async () => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    await shown({ business: kirana });
    fireEvent.click(screen.getAllByRole('button', { name: /^Profit & Loss/ })[0]);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Profit & Loss');
    expect(screen.getByText('This report needs the internet.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '← All reports' }));
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Reports');
  });

  it('searches the cards and says when nothing matches', async () => {
    await shown({ business: kirana });
    fireEvent.change(screen.getByLabelText('Search reports'), { target: { value: 'khata' } });
    expect(cardLabels()).toEqual(['Daily khata']);
    expect(screen.queryByRole('region', { name: 'Your shortcuts' })).toBeNull();
    fireEvent.change(screen.getByLabelText('Search reports'), { target: { value: '  qqq ' } });
    expect(screen.getByText('No report matches “qqq”')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Clear search' }));
    expect(cardLabels().length).toBeGreaterThan(20);
  });
});
