import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Switch } from './Switch';
import { autoLabelFields, labelPass } from './autoLabel';
import { askNavigationGuard, isBillOnScreen, setBillOnScreenCheck, setNavigationGuard } from './guards';
import { SavedFileNotice } from './SavedFileNotice';

afterEach(() => { cleanup(); setBillOnScreenCheck(null); setNavigationGuard(null); vi.useRealTimers(); });

describe('guards', () => {
  it('a bill check that throws counts as a bill on screen', () => {
    expect(isBillOnScreen()).toBe(false);
    setBillOnScreenCheck(() => { throw new Error('x'); });
    expect(isBillOnScreen()).toBe(true);
  });
  it('the navigation guard answers for the route', () => {
    expect(askNavigationGuard({ name: 'items' })).toBe(false);
    setNavigationGuard((r) => r.name !== 'counter');
    expect(askNavigationGuard({ name: 'items' })).toBe(true);
  });
});

describe('Switch', () => {
  it('flips unless the caller stops the default', () => {
    const change = vi.fn();
    const { rerender } = render(<Switch checked={false} onChange={change} label="Print after sale" />);
    fireEvent.click(screen.getByRole('switch', { name: 'Print after sale' }));
    expect(change).toHaveBeenCalledWith(true);
    rerender(<Switch checked={false} onChange={change} label="Print after sale" onClick={(e) => e.preventDefault()} />);
    fireEvent.click(screen.getByRole('switch'));
    expect(change).toHaveBeenCalledTimes(1);
  });
});

describe('automatic field labels', () => {
  it('names a field from its label sibling and follows a changed label', () => {
    document.body.innerHTML = '<div><label>Rate</label><input id="r"></div><div class="blk"><span>Round off totals</span><div><button role="switch"></button></div></div>';
    labelPass(document.body);
    const input = document.getElementById('r')!;
    expect(input.getAttribute('aria-label')).toBe('Rate');
    expect(document.querySelector('[role=switch]')!.getAttribute('aria-label')).toBe('Round off totals');
    document.querySelector('label')!.textContent = 'Selling rate';
    labelPass(document.body);
    expect(input.getAttribute('aria-label')).toBe('Selling rate');
  });
  it('once installed, names fields as they come and follows their labels, looking only near each change', async () => {
    document.body.innerHTML = '<div id="far"><label>Far</label><input id="f"></div><main id="m"></main>';
    autoLabelFields();
    await waitFor(() => expect(document.getElementById('f')!.getAttribute('aria-label')).toBe('Far'));
    const m = document.getElementById('m')!;
    m.innerHTML = '<section><div><div><label>Qty</label><input id="q"></div></div><div class="row"><span>Print</span><div><input id="t" type="checkbox"></div></div></section>';
    await waitFor(() => expect(document.getElementById('q')!.getAttribute('aria-label')).toBe('Qty'));
    expect(document.getElementById('t')!.getAttribute('aria-label')).toBe('Print');
    m.querySelector('label')!.textContent = 'Quantity';
    m.querySelector('span')!.firstChild!.nodeValue = 'Print the bill';
    await waitFor(() => expect(document.getElementById('q')!.getAttribute('aria-label')).toBe('Quantity'));
    expect(document.getElementById('t')!.getAttribute('aria-label')).toBe('Print the bill');
    // A removed label takes the name it gave with it.
    m.querySelector('label')!.remove();
    await waitFor(() => expect(document.getElementById('q')!.hasAttribute('aria-label')).toBe(false));
    expect(document.getElementById('f')!.getAttribute('aria-label')).toBe('Far');
  }, 20_000);
  it('leaves a control that already has a name', () => {
    document.body.innerHTML = '<label>Name <input id="n"></label><div><input id="p" placeholder="Phone"></div>';
    labelPass(document.body);
    expect(document.getElementById('n')!.hasAttribute('aria-label')).toBe(false);
    expect(document.getElementById('p')!.getAttribute('aria-label')).toBe('Phone');
  });
});

describe('SavedFileNotice', () => {
  it('names the path, offers Open, and hides after 20 s', () => {
    vi.useFakeTimers();
    render(<SavedFileNotice />);
    act(() => { window.dispatchEvent(new CustomEvent('vq:file-saved', { detail: { name: 'bills.csv', path: '/home/a/Downloads/bills.csv' } })); });
    expect(screen.getByText('Saved to /home/a/Downloads/bills.csv')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Open' })).toBeTruthy();
    act(() => { vi.advanceTimersByTime(20_000); });
    expect(screen.queryByRole('status')).toBeNull();
  });
  it('in a browser names the Downloads folder', () => {
    render(<SavedFileNotice />);
    act(() => { window.dispatchEvent(new CustomEvent('vq:file-saved', { detail: { name: 'bills.csv', path: null } })); });
    expect(screen.getByText('bills.csv — saved to your Downloads folder')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Open' })).toBeNull();
  });
});
