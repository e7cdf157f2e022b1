import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { closeCustomerChannel, customerChannelName, openCustomerChannel, postCustomerScreen } from '../../counter/customerFeed';
import { CustomerDisplay, CustomerView } from './CustomerDisplay';
import { readCustomerMessage } from './customerMessage';

const settle = () => act(() => new Promise((r) => setTimeout(r, 30)));

describe('what a display accepts from the channel', () => {
  it.each([
    ['another display saying hello', 'hello'],
    ['an unknown kind', { kind: 'advert', shop: 'S', html: '<b>x</b>' }],
    ['a cart whose line amount is a number', { kind: 'cart', shop: 'S', total: '₹1', dues: null, lines: [{ name: 'a', qty: '1', amount: 5 }] }],
    ['a pay state without a total', { kind: 'pay', shop: 'S', qr: null, dues: null }],
    ['a message without a shop', { kind: 'thanks', total: '₹1' }],
    ['nothing', null],
  ])('drops %s', (_, raw) => {
    expect(readCustomerMessage(raw)).toBeNull();
  });

  it('keeps a pay state but not a code that is not plain path data', () => {
    expect(readCustomerMessage({ kind: 'pay', shop: 'S', total: '₹1', dues: null, qr: { size: 21, path: 'M0 0h1"/><script>' } }))
      .toEqual({ kind: 'pay', shop: 'S', total: '₹1', dues: null, qr: null });
  });
});

describe('the customer display', () => {
  afterEach(() => { cleanup(); closeCustomerChannel(); });

  it('draws each state', () => {
    const { container, rerender } = render(<CustomerView msg={null} />);
    expect(screen.getByRole('application', { name: 'Customer screen' }).className).toBe('pos pos-customer');
    expect(screen.getByText('Welcome')).toBeTruthy();
    rerender(<CustomerView msg={{ kind: 'idle', shop: 'Ganesh Kirana', line: 'Fresh atta today' }} />);
    expect(screen.getByRole('heading').textContent).toBe('Ganesh Kirana');
    expect(screen.getByText('Fresh atta today')).toBeTruthy();
    rerender(<CustomerView msg={{ kind: 'cart', shop: 'G', total: '₹380.00', dues: '₹50.00', lines: [
      { name: 'Assam tea 250 g', qty: '2', amount: '₹280.00' }, { name: 'Loose rice', qty: '1.5', amount: null }] }} />);
    expect([...container.querySelectorAll('.pos-cs-line')].map((l) => l.textContent)).toEqual(['Assam tea 250 g × 2₹280.00', 'Loose rice × 1.5']);
    expect(container.querySelector('.pos-cs-total')?.textContent).toBe('Total₹380.00');
    expect(screen.getByText('Earlier balance: ₹50.00')).toBeTruthy();
    rerender(<CustomerView msg={{ kind: 'pay', shop: 'G', total: '₹380.00', dues: null, qr: { size: 21, path: 'M0 0h7v7H0z' } }} />);
    expect(screen.getByText('Please pay')).toBeTruthy();
    const qr = screen.getByRole('img', { name: 'UPI' });
    expect([qr.getAttribute('width'), qr.getAttribute('viewBox'), qr.getAttribute('shape-rendering')]).toEqual(['240', '0 0 21 21', 'crispEdges']);
    expect(qr.querySelector('path')?.getAttribute('d')).toBe('M0 0h7v7H0z');
    rerender(<CustomerView msg={{ kind: 'thanks', shop: 'G', total: '₹380.00' }} />);
    expect(screen.getByText('Thank you')).toBeTruthy();
    expect(container.querySelector('.pos-cs-big')?.textContent).toBe('₹380.00');
  });

  it('shows a sale already on the counter at once and ignores what it cannot read', async () => {
    openCustomerChannel(null);
    postCustomerScreen({ kind: 'cart', shop: 'G', total: '₹10.00', dues: null, lines: [{ name: 'Salt', qty: '1', amount: '₹10.00' }] });
    const { container } = render(<CustomerDisplay />);
    await settle();
    expect(container.querySelector('.pos-cs-line')?.textContent).toBe('Salt × 1₹10.00');
    const side = new BroadcastChannel(customerChannelName(null));
    side.postMessage({ kind: 'advert', shop: 'G' });
    side.postMessage('hello');
    await settle();
    expect(container.querySelector('.pos-cs-line')?.textContent).toBe('Salt × 1₹10.00');
    side.postMessage({ kind: 'thanks', shop: 'G', total: '₹10.00' });
    await settle();
    expect(screen.getByText('Thank you')).toBeTruthy();
    side.close();
  });
});
