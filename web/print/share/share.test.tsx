import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { createScheduler } from '../../cloud/scheduler';
import { resetTransportForTests, useScheduler } from '../../cloud/transport';

const saveBlobAs = vi.fn(async (_b: Blob, name: string) => ({ name, path: null }));
vi.mock('../../cloud/desktop', async (orig) => ({ ...(await orig<object>()), saveBlobAs: (b: Blob, n: string) => saveBlobAs(b, n) }));
const printHtml = vi.fn(async (_html: string) => undefined);
vi.mock('../printWindow', async (orig) => ({ ...(await orig<object>()), printHtml: (h: string) => printHtml(h) }));
const { PrintShareCard } = await import('./PrintShareCard');
const { ReceiptCard } = await import('./ReceiptCard');
const { DocActionBar } = await import('./DocActionBar');
const { downloadFileName, openHttpsLink } = await import('./documentShare');
const { installPageCache, memoryPageCache } = await import('../delivery');

let opened: string[];
let whatsapp: 'connected' | 'not connected' | 'down';
let seen: SeenRequest[];
let receipt: { status: string; recipientEmail: string | null; pages: 'ok' | 'down'; made: 'ok' | 'down' };

function cloud() {
  ({ seen } = fakeFetch((req) => {
    const path = req.path;
    if (path === '/payments/pay1/receipt') return receipt.made === 'ok' ? envelope({ id: 'rcpt1234abcd' }) : failure(403, 'Receipts are not open to your role');
    if (path.startsWith('/payments/receipts/rcpt1234abcd/')) {
      const tail = path.slice('/payments/receipts/rcpt1234abcd/'.length);
      if (tail === 'preview') {
        return envelope({ receipt: { id: 'rcpt1234abcd', status: receipt.status, recipientEmail: receipt.recipientEmail,
          payerName: 'Meena Shah', recipientPhone: '098250 11122', amountPaise: 12000, receiptNumber: 'RC-7' },
          fileName: '../../receipt RC-7.pdf', html: '<p>Received with thanks</p>' });
      }
      if (tail.startsWith('pages')) {
        return receipt.pages === 'ok' ? envelope({ printFormat: 'A5', pageCount: 1, pages: [{ image: 'data:image/png;base64,BB==', width: 10, height: 14 }] })
          : failure(503, 'Pages are down');
      }
      if (tail.startsWith('pdf')) return new Response('%PDF-1.4', { status: 200, headers: { 'Content-Type': 'application/pdf' } });
      if (tail === 'send') return envelope({ status: 'SENT' });
      if (tail === 'send-whatsapp') {
        if (whatsapp === 'connected') return envelope({ status: 'SENT' });
        return whatsapp === 'down' ? failure(500, 'The sender is down') : failure(409, 'WhatsApp is not connected for this shop');
      }
    }
    if (req.method === 'GET' && path.startsWith('/billing-deliveries?')) return envelope([]);
    if (path.endsWith('/share-link')) return envelope({ shareUrl: `/share/tok${seen.filter((r) => r.path.endsWith('/share-link')).length}` });
    if (path.endsWith('/send')) {
      if (whatsapp === 'connected') return envelope({ status: 'SENT' });
      return whatsapp === 'down' ? failure(500, 'The sender is down') : failure(409, 'WhatsApp is not connected for this shop');
    }
    if (path.includes('/preview')) {
      return envelope({ document: { lines: [{ sourceName: 'Rice', quantity: '2.500', unit: 'kg' }, { sourceName: 'Dal', quantity: '1.000', unit: 'kg' }] }, slip: {} });
    }
    if (path === '/businesses/me') return envelope([{ id: 'b1', tradeName: 'Asha Stores' }]);
    if (path === '/messaging/templates') return envelope([]);
    if (path.includes('/pages')) {
      const fmt = /printFormat=(\w+)/.exec(path)?.[1];
      return envelope({ printFormat: fmt, pageCount: 1, pages: [{ image: 'data:image/png;base64,AA==', width: 10, height: 14 }] });
    }
    if (path.includes('/pdf')) return new Response('%PDF-1.4', { status: 200, headers: { 'Content-Type': 'application/pdf' } });
    return failure(404, 'no route');
  }));
}

beforeEach(() => {
  localStorage.clear();
  resetTransportForTests();
  resetSessionForTests();
  let t = 0;
  useScheduler(createScheduler({ now: () => t, sleep: async (ms) => { t += ms; }, setTimer: (fn, ms) => { t += ms; queueMicrotask(fn); return 0; }, clearTimer: () => undefined }));
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
  installPageCache(memoryPageCache());
  saveBlobAs.mockClear();
  printHtml.mockClear();
  receipt = { status: 'CREATED', recipientEmail: null, pages: 'ok', made: 'ok' };
  opened = [];
  whatsapp = 'not connected';
  vi.spyOn(window, 'open').mockImplementation((url?: string | URL) => { opened.push(String(url)); return null; });
  cloud();
});
afterEach(() => { cleanup(); vi.restoreAllMocks(); vi.unstubAllGlobals(); });

const press = async (name: string | RegExp, within_: HTMLElement = document.body) => {
  await act(async () => { fireEvent.click(within(within_).getByRole('button', { name })); });
};
const card = () => render(<PrintShareCard documentType="INVOICE" documentId="inv1" documentNumber="INV/26-27/0042" totalPaise={125_000}
  customerPhone="09876 543210" customerName="Ram Lal" />);
const calls = (tail: string) => seen.filter((r) => r.path.includes(tail));

describe('file names and links', () => {
  it.each([
    ['CREDIT_NOTE', 'CN/26-27/0007', 'pdf', 'credit-note-cn-26-27-0007.pdf'],
    ['SALES_DEBIT_NOTE', 'DN 5', 'png', 'sales-debit-note-dn-5.png'],
    [null, 'x1', 'pdf', 'document-x1.pdf'],
  ] as const)('%s %s saves as %s', (type, num, ext, want) => expect(downloadFileName(type, num, ext)).toBe(want));

  it.each([['https://wa.me/91?text=a', true], ['HTTPS://x.in', true], ['http://x.in', false], ['javascript:alert(1)', false], ['file:///etc/passwd', false]])(
    'opens %s outside: %s', (url, ok) => {
      expect(openHttpsLink(url)).toBe(ok);
      expect(opened).toEqual(ok ? [url] : []);
    });
});

describe('print and share card', () => {
  it('not connected: opens WhatsApp for the normalised number with the bill text, using the one share link of the card', async () => {
    card();
    await press('Share link');
    expect(await screen.findByText('Share link ready.')).toBeTruthy();
    await press('WhatsApp');
    expect(calls('/share-link')).toHaveLength(1);
    expect(opened).toHaveLength(1);
    const url = new URL(opened[0]);
    expect(url.origin + url.pathname).toBe('https://wa.me/919876543210');
    const text = url.searchParams.get('text')!;
    expect(text).toContain('Namaste Ram Lal, here is your bill INV/26-27/0042 for ₹1,250.00 from Asha Stores.');
    expect(text).toMatch(/\/share\/tok1 Thank you!\nRice 2\.5 kg, Dal 1 kg\nPowered by Quorvel · Morvanta$/);
    expect(screen.getByRole('link', { name: 'Open WhatsApp with this message' }).getAttribute('href')).toBe(opened[0]);
  }, 20_000);

  it('connected: sends from the business number and opens nothing; another failure is shown', async () => {
    whatsapp = 'connected';
    card();
    await press('WhatsApp');
    expect(await screen.findByText('Sent on WhatsApp from your business number, PDF attached.')).toBeTruthy();
    whatsapp = 'down';
    await press('WhatsApp');
    expect(await screen.findByText('The sender is down')).toBeTruthy();
    expect(opened).toEqual([]);
    expect(calls('/share-link')).toHaveLength(0);
  }, 20_000);

  it('copies keep their order, the preview goes with another paper, and the PDF is saved under the bill number', async () => {
    card();
    fireEvent.click(screen.getByLabelText('Duplicate'));
    fireEvent.click(screen.getByLabelText('Original'));
    await press('Preview');
    expect(calls('/pages').at(-1)!.path).toContain('copies=ORIGINAL%2CDUPLICATE');
    expect(await screen.findByAltText(/page 1 of 1/)).toBeTruthy();
    await press('A5');
    expect(screen.queryByAltText(/page 1 of 1/)).toBeNull();
    await press('Download PDF');
    expect(saveBlobAs.mock.calls.at(-1)![1]).toBe('invoice-inv-26-27-0042.pdf');
    expect(calls('/pdf').at(-1)!.path).toContain('printFormat=A5');
  }, 20_000);

  it('shows nothing for a document without a number', () => {
    const { container } = render(<PrintShareCard documentType="INVOICE" documentId="d1" documentNumber={null} />);
    expect(container.innerHTML).toBe('');
  });
});

describe('action row', () => {
  it('a plain text shares by WhatsApp, SMS and Copy text only, with the footer', async () => {
    render(<DocActionBar id="t1" number="T-1" party="Ram" totalPaise={5000} text="Table 4 is ready" phone="9876543210" />);
    await press('Share');
    const panel = screen.getByTestId('share-panel');
    expect(within(panel).getAllByRole('button').map((b) => b.textContent)).toEqual(['WhatsApp', 'SMS', 'Copy text']);
    await press('WhatsApp', panel);
    expect(decodeURIComponent(opened[0])).toBe('https://wa.me/919876543210?text=T-1 · Ram · ₹50.00\nTable 4 is ready\nPowered by Quorvel · Morvanta');
  }, 20_000);

  it('the menu keeps the caller\'s items around its own, and opens upwards near the bottom of the window', async () => {
    const run = vi.fn();
    render(<DocActionBar output="INVOICE" id="inv1" number="INV-1" menu={[{ label: 'Cancel bill', danger: true, run }, { label: 'Duplicate', run }]} />);
    const more = screen.getByRole('button', { name: 'More actions' });
    vi.spyOn(more, 'getBoundingClientRect').mockReturnValue({ bottom: window.innerHeight - 100 } as DOMRect);
    await act(async () => { fireEvent.click(more); });
    const menu = screen.getByRole('menu');
    expect(within(menu).getAllByRole('menuitem').map((b) => b.textContent)).toEqual(['Duplicate', 'Share as image', 'Download PDF', 'Cancel bill']);
    expect(menu.dataset.up).toBe('yes');
    await act(async () => { fireEvent.mouseDown(document.body); });
    expect(screen.queryByRole('menu')).toBeNull();
  }, 20_000);
});

describe('receipt card', () => {
  const receiptCard = (customerEmail: string | null = null, onClose = () => undefined) =>
    render(<ReceiptCard paymentId="pay1" customerEmail={customerEmail} onClose={onClose} />);
  const emailBox = () => screen.getByLabelText<HTMLInputElement>('Email address');

  it.each([
    ['the customer\'s address', 'ram@shop.in', null, 'CREATED', 'ram@shop.in', false],
    ['the receipt\'s recipient', null, 'old@shop.in', 'SENT', 'old@shop.in', true],
    ['no address', null, null, 'CREATED', '', false],
  ] as const)('makes the receipt and shows its A5 page, the address from %s', async (_, customer, recipient, status, want, emailed) => {
    receipt = { ...receipt, status, recipientEmail: recipient };
    receiptCard(customer);
    expect(screen.getByText('Preparing the receipt…')).toBeTruthy();
    expect(await screen.findByAltText('rcpt1234 — page 1 of 1')).toBeTruthy();
    expect(calls('/payments/pay1/receipt')[0].method).toBe('POST');
    expect(calls('/pages')[0].path).toContain('printFormat=A5');
    expect(emailBox().value).toBe(want);
    expect(screen.queryByText('EMAILED') !== null).toBe(emailed);
    expect(screen.getByRole('button', { name: 'Email receipt' }).hasAttribute('disabled')).toBe(want === '');
  }, 20_000);

  it('prints A5 sheets of 1748 px pages, and the shown receipt page itself when the pages failed', async () => {
    const { unmount } = receiptCard();
    await screen.findByAltText(/page 1 of 1/);
    await press('Print');
    expect(calls('/pages').at(-1)!.path).toMatch(/printFormat=A5.*width=1748|width=1748.*printFormat=A5/);
    expect(printHtml.mock.calls[0][0]).toContain('@page{size:A5');
    expect(printHtml.mock.calls[0][0]).toContain('data:image/png;base64,BB==');
    unmount();

    receipt.pages = 'down';
    receiptCard();
    const frame = await screen.findByTitle<HTMLIFrameElement>('Payment receipt');
    expect(frame.getAttribute('sandbox')).toBe('allow-same-origin allow-modals');
    expect(frame.getAttribute('srcdoc')).toBe('<p>Received with thanks</p>');
    const asked = calls('/pages').length;
    await press('Print');
    expect(printHtml.mock.calls[1][0]).toBe('<p>Received with thanks</p>');
    expect(calls('/pages')).toHaveLength(asked);
  }, 20_000);

  it('WhatsApp sends from the business number, saves the PDF when not connected, and shows any other failure', async () => {
    whatsapp = 'connected';
    receiptCard();
    await screen.findByAltText(/page 1 of 1/);
    await press('WhatsApp');
    expect(await screen.findByText('Receipt sent on WhatsApp from your business number, PDF attached.')).toBeTruthy();
    expect(saveBlobAs).not.toHaveBeenCalled();
    whatsapp = 'not connected';
    await press('WhatsApp');
    expect(await screen.findByText('The receipt PDF is downloaded — attach it in WhatsApp and press Send.')).toBeTruthy();
    expect(saveBlobAs.mock.calls[0][1]).toBe('../../receipt RC-7.pdf');
    expect(calls('/pdf').at(-1)!.path).toContain('printFormat=A5');
    // and WhatsApp opens on the payer's chat with the receipt's message, the link left on screen
    const wa = `https://wa.me/919825011122?text=${encodeURIComponent('Namaste Meena Shah, here is your payment receipt for ₹120.00 from Asha Stores. Thank you!')}`;
    expect(opened).toEqual([wa]);
    expect(screen.getByRole('link', { name: 'Open WhatsApp with this message' }).getAttribute('href')).toBe(wa);
    whatsapp = 'down';
    await press('WhatsApp');
    expect(await screen.findByText('The sender is down')).toBeTruthy();
    expect(saveBlobAs).toHaveBeenCalledTimes(1);
    expect(opened).toEqual([wa]);
  }, 20_000);

  it('e-mails the trimmed address; a failed receipt shows its message and still closes', async () => {
    receiptCard();
    await screen.findByAltText(/page 1 of 1/);
    fireEvent.change(emailBox(), { target: { value: 'ram@shop' } });
    expect(screen.getByRole('button', { name: 'Email receipt' }).hasAttribute('disabled')).toBe(true);
    fireEvent.change(emailBox(), { target: { value: '  ram@shop.in ' } });
    await press('Email receipt');
    expect(await screen.findByText('Receipt emailed to ram@shop.in.')).toBeTruthy();
    expect(calls('/send').at(-1)!.body).toEqual({ recipientEmail: 'ram@shop.in' });
    cleanup();

    receipt.made = 'down';
    const onClose = vi.fn();
    receiptCard(null, onClose);
    expect(await screen.findByText('Receipts are not open to your role')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Print' })).toBeNull();
    await press('Close');
    expect(onClose).toHaveBeenCalledOnce();
  }, 20_000);
});
