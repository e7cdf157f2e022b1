import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const printed: string[] = [];
vi.mock('./printWindow', async (importOriginal) => {
  const real = await importOriginal<typeof import('./printWindow')>();
  return { ...real, printHtml: vi.fn(async (html: string) => { printed.push(html); }) };
});

import { BRIDGE_GLOBAL } from '../cloud/bridge';
import { resetSessionForTests, setSession } from '../cloud/session';
import { envelope, fakeFetch, tokenWith } from '../cloud/fakeCloud.testkit';
import { resetTransportForTests } from '../cloud/transport';
import {
  NO_PRINTER_SET, chosenPrintFormat, paperChoices, printDocument, printLabels, printSaleInBackground,
  printToStation, sendToCounterPrinter, type CounterPrintStatus,
} from './printing';
import { applyPrinterSettings, pickPrinterRoute, printerSetup, toNetPrinter, type PrinterSetup } from './settings';
import { printOverNetwork } from './transports';

type Call = { name: string; args: Record<string, unknown> };
let calls: Call[] = [];
let answer: (call: Call) => Promise<unknown> = async () => null;

function shellBridge() {
  (window as unknown as Record<string, unknown>)[BRIDGE_GLOBAL] = {
    invoke: (name: string, args: Record<string, unknown>) => {
      const call = { name, args };
      calls.push(call);
      return answer(call);
    },
  };
}

function fakeSerial(ports: Array<{ usbVendorId: number; usbProductId: number }>, picked?: { usbVendorId: number; usbProductId: number }) {
  const written: Array<{ info: unknown; baud: number; bytes: number[] }> = [];
  const closed: unknown[] = [];
  const make = (info: { usbVendorId: number; usbProductId: number }) => {
    let baud = 0;
    return {
      getInfo: () => info,
      open: async (o: { baudRate: number }) => { baud = o.baudRate; },
      close: async () => { closed.push(info); },
      writable: {
        getWriter: () => ({
          write: async (chunk: Uint8Array) => { written.push({ info, baud, bytes: [...chunk] }); },
          releaseLock: () => undefined,
        }),
      },
    };
  };
  const serial = {
    getPorts: async () => ports.map(make),
    requestPort: async () => {
      if (!picked) throw new Error('No port selected by the user.');
      return make(picked);
    },
  };
  Object.defineProperty(navigator, 'serial', { value: serial, configurable: true });
  return { written, closed };
}

beforeEach(() => {
  localStorage.clear();
  printed.length = 0;
  calls = [];
  answer = async () => null;
  resetTransportForTests();
  resetSessionForTests();
});

afterEach(() => {
  delete (window as unknown as Record<string, unknown>)[BRIDGE_GLOBAL];
  delete (navigator as unknown as Record<string, unknown>).serial;
  delete (navigator as unknown as Record<string, unknown>).usb;
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('route choice', () => {
  const net = (host: string) => ({ host, port: 9100 });
  const cases: Array<[string, string | null, PrinterSetup, string]> = [
    ['window wins for every target', 'grill', { via: 'window', net: { grill: net('10.0.0.5') }, ports: {} }, 'window'],
    ['nothing set', 'grill', { via: 'port', net: {}, ports: {} }, 'none'],
    ['station without its own printer uses main', 'grill', { via: 'port', net: { main: net('10.0.0.9') }, ports: {} }, 'net:10.0.0.9'],
    ['station own network beats its port and main', 'grill',
      { via: 'port', net: { grill: net('10.0.0.5'), main: net('10.0.0.9') }, ports: { grill: true } }, 'net:10.0.0.5'],
    ['station own port beats the main network printer', 'grill',
      { via: 'port', net: { main: net('10.0.0.9') }, ports: { grill: true } }, 'port:grill'],
    ['no target asks main only', null, { via: 'port', net: { grill: net('10.0.0.5') }, ports: { main: true } }, 'port:main'],
    ['another station\'s printer is never used', 'bar', { via: 'port', net: { grill: net('10.0.0.5') }, ports: {} }, 'none'],
  ];
  it.each(cases)('%s', (_name, target, setup, want) => {
    const r = pickPrinterRoute(target, setup);
    const got = r.kind === 'net' ? `net:${r.printer.host}` : r.kind === 'port' ? `port:${r.target}` : r.kind;
    expect(got).toBe(want);
  });

  it('reads storage each time, and a broken value counts as the default', () => {
    localStorage.setItem('morvanta.kotNet', '{not json');
    localStorage.setItem('vq.thermalPrinter.via', 'WINDOW');
    expect(printerSetup()).toEqual({ via: 'port', net: {}, ports: {} });
    applyPrinterSettings({ via: 'window' });
    expect(printerSetup().via).toBe('window');
  });

  it.each([
    ['192.168.1.50', { host: '192.168.1.50', port: 9100 }],
    ['printer-1.local:9101', { host: 'printer-1.local', port: 9101 }],
    ['300.1.1.1', null], ['-bad', null], ['a b', null], ['10.0.0.1:0', null], ['10.0.0.1:65536', null],
    [{ host: 'kitchen', port: 515 }, { host: 'kitchen', port: 515 }], [{ host: 'x;rm', port: 1 }, null],
  ])('printer address %j', (value, want) => {
    expect(toNetPrinter(value)).toEqual(want);
  });

  it('the settings file refuses a bad address and keeps the good ones', () => {
    const refused = applyPrinterSettings({ thermalPrinter: true, cashDrawerOnCash: true,
      net: { main: '127.0.0.1:9100', grill: 'not an address' } });
    expect(refused).toEqual(['grill']);
    expect(JSON.parse(localStorage.getItem('morvanta.kotNet') ?? '')).toEqual({ main: { host: '127.0.0.1', port: 9100 } });
    expect(localStorage.getItem('vq.thermalPrinter')).toBe('1');
    expect(localStorage.getItem('vq.cashDrawerOnCash')).toBe('1');
  });
});

describe('the roads', () => {
  it('a network printer gets the bytes through print_raw with the argument names the shell decodes', async () => {
    shellBridge();
    applyPrinterSettings({ net: { main: '127.0.0.1:9100' } });
    await printToStation('grill', [27, 64, 65, 10]);
    expect(calls).toEqual([{ name: 'print_raw', args: { host: '127.0.0.1', port: 9100, bytes: [27, 64, 65, 10] } }]);
  });

  it('the shell\'s text reaches the caller unchanged; a failure without text gets ours', async () => {
    shellBridge();
    const printer = { host: '127.0.0.1', port: 9 };
    answer = async () => { throw new Error('The printer 127.0.0.1:9 did not answer. Switch it on and check its address.'); };
    await expect(printOverNetwork(printer, [1])).rejects.toThrow('The printer 127.0.0.1:9 did not answer. Switch it on and check its address.');
    answer = async () => { throw new Error(''); };
    await expect(printOverNetwork(printer, [1])).rejects.toThrow('The printer 127.0.0.1:9 could not be reached.');
  });

  it('a bridge call that never answers gives up with an honest text', async () => {
    vi.useFakeTimers();
    shellBridge();
    answer = () => new Promise(() => undefined);
    const p = printOverNetwork({ host: '10.0.0.5', port: 9100 }, [1], 1000);
    const check = expect(p).rejects.toThrow('may still come out');
    await vi.advanceTimersByTimeAsync(1000);
    await check;
  });

  it('no road: "no printer is set"; window road: the bytes become a roll page', async () => {
    await expect(printToStation(null, [65, 10])).rejects.toThrow(NO_PRINTER_SET);
    applyPrinterSettings({ via: 'window' });
    await printToStation(null, [65, 10], 9600, 58);
    expect(printed[0]).toContain('width:48mm');
  });

  it('a remembered serial port is found by its ids, written at the baud rate and closed', async () => {
    const { written, closed } = fakeSerial([{ usbVendorId: 1, usbProductId: 2 }, { usbVendorId: 1208, usbProductId: 514 }]);
    applyPrinterSettings({ ports: { main: { usbVendorId: 1208, usbProductId: 514 } } });
    expect(await sendToCounterPrinter([27, 112, 0, 25, 250], 19200)).toBe('serial');
    expect(written).toEqual([{ info: { usbVendorId: 1208, usbProductId: 514 }, baud: 19200, bytes: [27, 112, 0, 25, 250] }]);
    expect(closed).toHaveLength(1);
    applyPrinterSettings({ ports: { main: { usbVendorId: 9, usbProductId: 9 } } });
    await expect(sendToCounterPrinter([1])).rejects.toThrow('The printer is not connected.');
  });

  it('without a remembered printer the clerk picks a port, else a USB printer, else is told', async () => {
    const { written } = fakeSerial([], { usbVendorId: 5, usbProductId: 6 });
    expect(await sendToCounterPrinter([7])).toBe('serial');
    expect(written[0].bytes).toEqual([7]);
    delete (navigator as unknown as Record<string, unknown>).serial;

    const sent: Array<[number, number[]]> = [];
    let closedUsb = 0;
    const device = {
      configuration: null as null | { interfaces: unknown[] },
      open: async () => undefined,
      selectConfiguration: async () => {
        device.configuration = { interfaces: [{ interfaceNumber: 0, alternate: { endpoints: [{ direction: 'in', endpointNumber: 1 }, { direction: 'out', endpointNumber: 2 }] } }] };
      },
      claimInterface: async () => undefined,
      transferOut: async (ep: number, data: Uint8Array) => { sent.push([ep, [...data]]); },
      close: async () => { closedUsb += 1; },
    };
    const filters: unknown[] = [];
    Object.defineProperty(navigator, 'usb', { configurable: true, value: { requestDevice: async (o: unknown) => { filters.push(o); return device; } } });
    expect(await sendToCounterPrinter([8, 9])).toBe('usb');
    expect(filters).toEqual([{ filters: [{ classCode: 7 }] }]);
    expect(sent).toEqual([[2, [8, 9]]]);
    expect(closedUsb).toBe(1);
    delete (navigator as unknown as Record<string, unknown>).usb;

    await expect(sendToCounterPrinter([1])).rejects.toThrow('This browser cannot reach a printer directly.');
  });

  it('labels use only the label target, whatever the switches say', async () => {
    shellBridge();
    applyPrinterSettings({ via: 'window', net: { main: '10.0.0.9' } });
    await expect(printLabels([1])).rejects.toThrow('No label printer is set. Choose one in Print settings > Label printer.');
    applyPrinterSettings({ net: { label: '10.0.0.7:9101' } });
    await printLabels([1, 2]);
    expect(calls[0].args).toEqual({ host: '10.0.0.7', port: 9101, bytes: [1, 2] });
  });
});

function signIn() {
  setSession({
    accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }),
    refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false,
  });
}

const preview = {
  document: {
    sellerSnapshot: { tradeName: 'Anand Kirana' }, documentType: 'TAX_INVOICE', documentNumber: 'INV-7',
    documentDate: '2026-12-15', lines: [{ sourceName: 'Sugar', quantity: '1', unitPricePaise: 4500, lineTotalPaise: 4500 }],
    totalPaise: 4500, paidInCash: true,
  },
  slip: {},
};

describe('printDocument', () => {
  it('A5 asks for 1748 px pages and prints them on A5 sheets', async () => {
    signIn();
    const { seen } = fakeFetch(() => envelope({ printFormat: 'A5', pageCount: 1, pages: [{ image: 'data:image/png;base64,AA&"', width: 1748, height: 2480 }] }));
    expect(await printDocument('INVOICE', 'inv/1', { format: 'A5' })).toBe('dialog');
    expect(seen[0].path).toBe('/billing-deliveries/documents/INVOICE/inv%2F1/pages?printFormat=A5&width=1748');
    expect(printed[0]).toContain('@page{size:A5;margin:0}');
    expect(printed[0]).toContain('src="data:image/png;base64,AA&amp;&quot;"');
  });

  it('a 58 mm roll with the slip printer off asks for 768 px and prints 48 mm wide images', async () => {
    signIn();
    const { seen } = fakeFetch(() => envelope({ printFormat: 'THERMAL_58', pageCount: 1, pages: [{ image: 'x.png', width: 768, height: 900 }] }));
    expect(await printDocument('INVOICE', 'i1', { format: 'THERMAL_58', copies: ['DUPLICATE'] })).toBe('dialog');
    expect(seen[0].path).toBe('/billing-deliveries/documents/INVOICE/i1/pages?printFormat=THERMAL_58&copies=DUPLICATE&width=768');
    expect(printed[0]).toContain('width:48mm');
  });

  it('slip printer on: ESC/POS to the network printer, ORIGINAL first, drawer pulse for cash', async () => {
    signIn();
    shellBridge();
    applyPrinterSettings({ thermalPrinter: true, cashDrawerOnCash: true, net: { main: '127.0.0.1:9100' } });
    const { seen } = fakeFetch(() => envelope(preview));
    expect(await printDocument('INVOICE', 'i1', { format: 'THERMAL_80', copies: ['DUPLICATE', 'ORIGINAL'] })).toBe('network');
    expect(seen[0].path).toBe('/billing-deliveries/documents/INVOICE/i1/preview?printFormat=THERMAL_80');
    const bytes = calls[0].args.bytes as number[];
    expect(bytes.slice(0, 7)).toEqual([27, 64, 27, 112, 0, 25, 250]);
    const text = String.fromCharCode(...bytes);
    expect(text.indexOf('ORIGINAL FOR RECIPIENT')).toBeLessThan(text.indexOf('DUPLICATE FOR TRANSPORTER'));
    expect(text.split('\x1bp').length).toBe(2);
  });

  it.each([
    [{ paidInCash: true }, 1],
    [{}, 0],
    [{ paidInCash: false }, 0],
  ])('a copy the cloud made before the cash payment arrived: counter says %o, drawer pulses %i', async (told, pulses) => {
    signIn();
    shellBridge();
    applyPrinterSettings({ thermalPrinter: true, cashDrawerOnCash: true, net: { main: '127.0.0.1:9100' } });
    fakeFetch(() => envelope({ ...preview, document: { ...preview.document, paidInCash: false } }));
    await printDocument('INVOICE', 'i1', { format: 'THERMAL_80', ...told });
    const text = String.fromCharCode(...(calls[0].args.bytes as number[]));
    expect(text.split('\x1bp').length - 1).toBe(pulses);
  });

  it('slip printer on in a plain browser with no port to reach: a clear refusal, nothing fetched', async () => {
    signIn();
    applyPrinterSettings({ thermalPrinter: true, net: { main: '127.0.0.1:9100' } });
    const { seen } = fakeFetch(() => envelope(preview));
    await expect(printDocument('INVOICE', 'i1', { format: 'THERMAL_80' })).rejects.toThrow('cannot reach a counter printer directly');
    expect(seen).toHaveLength(0);
  });

  it('roll formats are offered only with a slip printer or a roll trade; a remembered roll is ignored elsewhere', () => {
    localStorage.setItem('vq.printFormat', 'THERMAL_80');
    expect(paperChoices('A4')).toEqual(['A4', 'A5']);
    expect(chosenPrintFormat('A4')).toBe('A4');
    expect(chosenPrintFormat('A5')).toBe('A5');
    expect(chosenPrintFormat('THERMAL_80')).toBe('THERMAL_80');
    applyPrinterSettings({ thermalPrinter: true });
    expect(paperChoices('A4')).toEqual(['A4', 'A5', 'THERMAL_80', 'THERMAL_58']);
  });
});

describe('the counter never waits on a printer', () => {
  it('returns at once; the status follows when the printer answers or fails', async () => {
    let finish: (v: 'network') => void = () => undefined;
    const statuses: CounterPrintStatus[] = [];
    printSaleInBackground('i1', (s) => statuses.push(s), {}, () => new Promise((resolve) => { finish = resolve; }));
    expect(statuses).toEqual([{ state: 'printing' }]);
    finish('network');
    await Promise.resolve();
    await Promise.resolve();
    expect(statuses[1]).toMatchObject({ state: 'done', outcome: 'network' });
    expect((statuses[1] as { text: string }).text).toContain('check that the slip came out');

    const failed: CounterPrintStatus[] = [];
    printSaleInBackground('i2', (s) => failed.push(s), {}, async () => { throw new Error(''); });
    await new Promise((r) => setTimeout(r, 0));
    expect(failed[1]).toEqual({ state: 'failed', text: 'Could not print' });
  });
});
