// Per-computer printer settings, read fresh from storage at every job, and the choice of road
// for each printing target. No screen of this edition writes them (see README, "Printer settings").

export const THERMAL_PRINTER_KEY = 'vq.thermalPrinter';
export const THERMAL_VIA_KEY = 'vq.thermalPrinter.via';
export const CASH_DRAWER_KEY = 'vq.cashDrawerOnCash';
export const KOT_NET_KEY = 'morvanta.kotNet';
export const KOT_PORTS_KEY = 'morvanta.kotPorts';
export const PRINT_FORMAT_KEY = 'vq.printFormat';

export const MAIN_TARGET = 'main';
export const LABEL_TARGET = 'label';
export const DEFAULT_PRINTER_PORT = 9100;

export interface NetPrinter {
  host: string;
  port: number;
}

export interface SerialPrinterId {
  usbVendorId: number;
  usbProductId: number;
}

export interface PrinterSetup {
  via: 'window' | 'port';
  net: Record<string, NetPrinter>;
  ports: Record<string, true>;
}

export type PrinterRoute =
  | { kind: 'window' }
  | { kind: 'net'; printer: NetPrinter }
  | { kind: 'port'; target: string }
  | { kind: 'none' };

function read(key: string): string | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function thermalPrinterOn(): boolean {
  return read(THERMAL_PRINTER_KEY) === '1';
}

export function thermalPrinterVia(): 'window' | 'port' {
  return read(THERMAL_VIA_KEY) === 'window' ? 'window' : 'port';
}

export function cashDrawerOnCash(): boolean {
  return read(CASH_DRAWER_KEY) === '1';
}

const HOST = /^[A-Za-z0-9](?:[A-Za-z0-9.-]{0,251}[A-Za-z0-9])?$/;

/** Letters, digits, dots and hyphens, 1 to 253 characters; a dotted quad has no part above 255. */
export function isPrinterHost(host: string): boolean {
  if (!HOST.test(host)) return false;
  if (/^\d+\.\d+\.\d+\.\d+$/.test(host)) return host.split('.').every((part) => Number(part) <= 255);
  return true;
}

function validPort(port: unknown): number | null {
  return typeof port === 'number' && Number.isInteger(port) && port >= 1 && port <= 65535 ? port : null;
}

/** A stored printer: {host, port} or an address text "host[:port]"; anything else is no printer. */
export function toNetPrinter(value: unknown): NetPrinter | null {
  if (typeof value === 'string') {
    const m = /^([^:\s]+)(?::(\d{1,5}))?$/.exec(value.trim());
    if (!m || !isPrinterHost(m[1])) return null;
    const port = m[2] === undefined ? DEFAULT_PRINTER_PORT : validPort(Number(m[2]));
    return port === null ? null : { host: m[1], port };
  }
  if (!value || typeof value !== 'object') return null;
  const v = value as { host?: unknown; port?: unknown };
  if (typeof v.host !== 'string' || !isPrinterHost(v.host)) return null;
  const port = v.port === undefined || v.port === null ? DEFAULT_PRINTER_PORT : validPort(v.port);
  return port === null ? null : { host: v.host, port };
}

function toSerialId(value: unknown): SerialPrinterId | null {
  if (!value || typeof value !== 'object') return null;
  const v = value as { usbVendorId?: unknown; usbProductId?: unknown };
  return typeof v.usbVendorId === 'number' && typeof v.usbProductId === 'number'
    ? { usbVendorId: v.usbVendorId, usbProductId: v.usbProductId }
    : null;
}

function readObject(key: string): Record<string, unknown> {
  const raw = read(key);
  if (!raw) return {};
  try {
    const parsed: unknown = JSON.parse(raw);
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

export function netPrinters(): Record<string, NetPrinter> {
  const out: Record<string, NetPrinter> = {};
  for (const [target, value] of Object.entries(readObject(KOT_NET_KEY))) {
    const printer = toNetPrinter(value);
    if (printer) out[target] = printer;
  }
  return out;
}

export function serialPrinters(): Record<string, SerialPrinterId> {
  const out: Record<string, SerialPrinterId> = {};
  for (const [target, value] of Object.entries(readObject(KOT_PORTS_KEY))) {
    const id = toSerialId(value);
    if (id) out[target] = id;
  }
  return out;
}

export function printerAddressText(printer: NetPrinter): string {
  return `${printer.host}:${printer.port}`;
}

export function netPrinterAddress(target: string): string {
  const printer = netPrinters()[target];
  return printer ? printerAddressText(printer) : '';
}

export function hasSerialPrinter(target: string): boolean {
  return Boolean(serialPrinters()[target]);
}

export function printerSetup(): PrinterSetup {
  const ports: Record<string, true> = {};
  for (const target of Object.keys(serialPrinters())) ports[target] = true;
  return { via: thermalPrinterVia(), net: netPrinters(), ports };
}

/** The target's own printer beats the main one; within one name the network beats the port. */
export function pickPrinterRoute(target: string | null | undefined, setup: PrinterSetup): PrinterRoute {
  if (setup.via === 'window') return { kind: 'window' };
  const names = target && target !== MAIN_TARGET ? [target, MAIN_TARGET] : [MAIN_TARGET];
  for (const name of names) {
    const printer = setup.net[name];
    if (printer) return { kind: 'net', printer };
    if (setup.ports[name]) return { kind: 'port', target: name };
  }
  return { kind: 'none' };
}

// ---- the per-computer settings file --------------------------------------------------------------

/** What a shop writes once per computer; see README, "Printer settings". */
export interface PrinterSettingsFile {
  thermalPrinter?: boolean;
  via?: 'window' | 'port';
  cashDrawerOnCash?: boolean;
  /** target → "host[:port]" or {host, port} */
  net?: Record<string, unknown>;
  /** target → {usbVendorId, usbProductId} */
  ports?: Record<string, unknown>;
}

/**
 * Writes the settings to this computer's storage keys. Invalid printers are left out and
 * reported back, so a typing slip in the file never becomes a print to a wrong address.
 */
export function applyPrinterSettings(file: PrinterSettingsFile, storage: Storage = localStorage): string[] {
  const refused: string[] = [];
  if (typeof file.thermalPrinter === 'boolean') storage.setItem(THERMAL_PRINTER_KEY, file.thermalPrinter ? '1' : '0');
  if (file.via === 'window' || file.via === 'port') storage.setItem(THERMAL_VIA_KEY, file.via);
  if (typeof file.cashDrawerOnCash === 'boolean') storage.setItem(CASH_DRAWER_KEY, file.cashDrawerOnCash ? '1' : '0');
  if (file.net && typeof file.net === 'object') {
    const net: Record<string, NetPrinter> = {};
    for (const [target, value] of Object.entries(file.net)) {
      const printer = toNetPrinter(value);
      if (printer) net[target] = printer;
      else refused.push(target);
    }
    storage.setItem(KOT_NET_KEY, JSON.stringify(net));
  }
  if (file.ports && typeof file.ports === 'object') {
    const ports: Record<string, SerialPrinterId> = {};
    for (const [target, value] of Object.entries(file.ports)) {
      const id = toSerialId(value);
      if (id) ports[target] = id;
      else refused.push(target);
    }
    storage.setItem(KOT_PORTS_KEY, JSON.stringify(ports));
  }
  return refused;
}
