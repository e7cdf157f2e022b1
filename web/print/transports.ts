// The roads out of the interface to a printer: the shell's print_raw for network printers,
// Web Serial and WebUSB. Each is detected and skipped where the web view lacks it.
import { invokeCommand, isPackagedBuild } from '../cloud/bridge';
import { translate, translateWith } from '../i18n/translate';
import { serialPrinters, type NetPrinter } from './settings';

// ---- Web Serial and WebUSB, as far as this module uses them ------------------------------------

export interface SerialPortLike {
  getInfo(): { usbVendorId?: number; usbProductId?: number };
  open(options: { baudRate: number }): Promise<void>;
  close(): Promise<void>;
  writable: { getWriter(): { write(chunk: Uint8Array): Promise<void>; releaseLock(): void; close?(): Promise<void> } } | null;
}

export interface SerialLike {
  getPorts(): Promise<SerialPortLike[]>;
  requestPort(options?: unknown): Promise<SerialPortLike>;
}

export interface UsbEndpointLike { direction: string; endpointNumber: number }
export interface UsbAlternateLike { endpoints: UsbEndpointLike[] }
export interface UsbInterfaceLike { interfaceNumber: number; alternate?: UsbAlternateLike; alternates?: UsbAlternateLike[] }

export interface UsbDeviceLike {
  configuration: { interfaces: UsbInterfaceLike[] } | null;
  open(): Promise<void>;
  selectConfiguration(n: number): Promise<void>;
  claimInterface(n: number): Promise<void>;
  transferOut(endpoint: number, data: Uint8Array): Promise<unknown>;
  close(): Promise<void>;
}

export interface UsbLike {
  requestDevice(options: { filters: Array<{ classCode: number }> }): Promise<UsbDeviceLike>;
}

export const USB_PRINTER_CLASS = 7;
export const DEFAULT_BAUD = 9600;

export function webSerial(): SerialLike | null {
  const s = typeof navigator === 'undefined' ? undefined : (navigator as unknown as { serial?: SerialLike }).serial;
  return s && typeof s.getPorts === 'function' ? s : null;
}

export function webUsb(): UsbLike | null {
  const u = typeof navigator === 'undefined' ? undefined : (navigator as unknown as { usb?: UsbLike }).usb;
  return u && typeof u.requestDevice === 'function' ? u : null;
}

/** Network printers need the desktop shell: a web page cannot open a socket. */
export function canPrintOverNetwork(): boolean {
  return isPackagedBuild();
}

// ---- network printers through the shell --------------------------------------------------------

/**
 * The shell bounds a send at about 12 s; this guard only keeps a bridge call that never answers
 * (a name lookup that hangs) from holding the kitchen queue for ever.
 */
export const NETWORK_ANSWER_LIMIT_MS = 30_000;

export async function printOverNetwork(printer: NetPrinter, bytes: readonly number[],
  limitMs = NETWORK_ANSWER_LIMIT_MS): Promise<void> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(translateWith(
      'The printer {0}:{1} gave no answer in time. The ticket may still come out; look before printing it again.',
      printer.host, printer.port))), limitMs);
  });
  try {
    await Promise.race([
      invokeCommand('print_raw', { host: printer.host, port: printer.port, bytes: Array.from(bytes) }),
      late,
    ]);
  } catch (error) {
    const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
    throw new Error(message || translateWith('The printer {0}:{1} could not be reached.', printer.host, printer.port));
  } finally {
    clearTimeout(timer);
  }
}

// ---- serial ports ------------------------------------------------------------------------------

async function writePort(port: SerialPortLike, bytes: readonly number[], baud: number): Promise<void> {
  await port.open({ baudRate: baud });
  try {
    const writer = port.writable?.getWriter();
    if (!writer) throw new Error(translate('The printer is not connected. Switch it on, plug it in, and print again.'));
    try {
      await writer.write(Uint8Array.from(bytes));
    } finally {
      writer.releaseLock();
    }
  } finally {
    await port.close().catch(() => undefined);
  }
}

/** Writes to the serial port remembered for the target, found again among the granted ports. */
export async function writeSerialPrinter(target: string, bytes: readonly number[], baud = DEFAULT_BAUD): Promise<void> {
  const serial = webSerial();
  const id = serialPrinters()[target];
  if (!serial || !id) throw new Error(translate('This browser cannot reach a USB printer. Use Chrome or Edge.'));
  const ports = await serial.getPorts();
  const port = ports.find((p) => {
    const info = p.getInfo();
    return info.usbVendorId === id.usbVendorId && info.usbProductId === id.usbProductId;
  });
  if (!port) throw new Error(translate('The printer is not connected. Switch it on, plug it in, and print again.'));
  await writePort(port, bytes, baud);
}

/** No printer remembered: the clerk picks a serial port, else a USB printer, each time. */
export async function printToAskedDevice(bytes: readonly number[], baud = DEFAULT_BAUD): Promise<'serial' | 'usb'> {
  const serial = webSerial();
  if (serial) {
    const port = await serial.requestPort();
    await writePort(port, bytes, baud);
    return 'serial';
  }
  const usb = webUsb();
  if (usb) {
    const device = await usb.requestDevice({ filters: [{ classCode: USB_PRINTER_CLASS }] });
    await device.open();
    try {
      if (!device.configuration) await device.selectConfiguration(1);
      let claim: { iface: number; endpoint: number } | null = null;
      for (const iface of device.configuration?.interfaces ?? []) {
        const alternates = iface.alternates ?? (iface.alternate ? [iface.alternate] : []);
        const out = alternates.flatMap((a) => a.endpoints).find((e) => e.direction === 'out');
        if (out) {
          claim = { iface: iface.interfaceNumber, endpoint: out.endpointNumber };
          break;
        }
      }
      if (!claim) throw new Error(translate('This USB device has no output endpoint — is it a printer?'));
      await device.claimInterface(claim.iface);
      await device.transferOut(claim.endpoint, Uint8Array.from(bytes));
    } finally {
      await device.close().catch(() => undefined);
    }
    return 'usb';
  }
  throw new Error(translate('This browser cannot reach a printer directly. Use Chrome or Edge, or download the PDF.'));
}
