// The entry points that print: any cloud document, the counter's slip printer, a kitchen
// station's printer and the label printer. Settings are read fresh at every call.
import { translate, translateWith } from '../i18n/translate';
import { tradeProfile } from '../trades/tradeProfile';
import { getTrade, getTradeSections } from '../trades/tradeStore';
import {
  COPY_KIND_IDS, PRINT_FORMAT_IDS, copyText, getDocumentPages, previewDocument,
  type CopyKind, type PrintFormat,
} from './delivery';
import { escPosHtml } from './escposPage';
import { printHtml, rollPagesHtml, sheetPagesHtml } from './printWindow';
import {
  LABEL_TARGET, PRINT_FORMAT_KEY, cashDrawerOnCash, netPrinters, pickPrinterRoute, printerSetup,
  serialPrinters, thermalPrinterOn, thermalPrinterVia,
} from './settings';
import { documentBytes } from './slip';
import {
  DEFAULT_BAUD, canPrintOverNetwork, printOverNetwork, printToAskedDevice, webSerial, webUsb,
  writeSerialPrinter,
} from './transports';

/** The reason a job has no road; the kitchen queue words it for the station. Compared exactly. */
export const NO_PRINTER_SET = 'no printer is set';

export type PrintOutcome = 'dialog' | 'network' | 'serial' | 'usb';

export const SHEET_IMAGE_WIDTH: Readonly<Record<'A4' | 'A5', number>> = { A4: 2480, A5: 1748 };
export const ROLL_IMAGE_WIDTH: Readonly<Record<80 | 58, number>> = { 80: 1152, 58: 768 };

/**
 * What the clerk is told after a print left. A network printer's success only means its network
 * took the bytes: an empty roll or a jam is not reported, so the text says to look.
 */
export function printOutcomeText(outcome: PrintOutcome): string {
  switch (outcome) {
    case 'network': return translate('Sent to the printer. Its network took the bill; check that the slip came out.');
    case 'serial':
    case 'usb': return translate('Sent to the printer. Check that the slip came out.');
    default: return translate('The print window is open.');
  }
}

// ---- paper formats on this computer -----------------------------------------------------------

function tradePaper(): string {
  try {
    return tradeProfile(getTrade(), getTradeSections()).paper;
  } catch {
    return 'A4';
  }
}

const isRoll = (f: string): boolean => f === 'THERMAL_80' || f === 'THERMAL_58';

export function paperChoices(paper: string = tradePaper()): PrintFormat[] {
  const rolls = thermalPrinterOn() || isRoll(paper);
  return PRINT_FORMAT_IDS.filter((f) => rolls || !isRoll(f));
}

export function chosenPrintFormat(paper: string = tradePaper()): PrintFormat {
  const choices = paperChoices(paper);
  let remembered: string | null = null;
  try {
    remembered = localStorage.getItem(PRINT_FORMAT_KEY);
  } catch {
    remembered = null;
  }
  if (remembered && (choices as string[]).includes(remembered)) return remembered as PrintFormat;
  if ((choices as string[]).includes(paper)) return paper as PrintFormat;
  return 'A4';
}

export function rememberPrintFormat(format: PrintFormat): void {
  try {
    localStorage.setItem(PRINT_FORMAT_KEY, format);
  } catch {
    /* a full or closed storage only forgets the choice */
  }
}

// ---- printers ---------------------------------------------------------------------------------

/** Prints one job by the station's road (its own printer, else the main one). */
export async function printToStation(stationId: string | null | undefined, bytes: readonly number[],
  baud = DEFAULT_BAUD, paperMm: 80 | 58 = 80): Promise<void> {
  const route = pickPrinterRoute(stationId ?? null, printerSetup());
  switch (route.kind) {
    case 'window': return printHtml(escPosHtml(bytes, paperMm));
    case 'port': return writeSerialPrinter(route.target, bytes, baud);
    case 'net': return printOverNetwork(route.printer, bytes);
    default: throw new Error(NO_PRINTER_SET);
  }
}

/** The counter's slip printer: its network printer, else its serial port, else one the clerk picks. */
export async function sendToCounterPrinter(bytes: readonly number[], baud = DEFAULT_BAUD): Promise<'network' | 'serial' | 'usb'> {
  const route = pickPrinterRoute(null, printerSetup());
  if (route.kind === 'net') {
    await printOverNetwork(route.printer, bytes);
    return 'network';
  }
  if (route.kind === 'port') {
    await writeSerialPrinter(route.target, bytes, baud);
    return 'serial';
  }
  return printToAskedDevice(bytes, baud);
}

/** Label printers: the "label" target only, never the main printer, whatever the "via" switch. */
export async function printLabels(bytes: readonly number[], baud = DEFAULT_BAUD): Promise<void> {
  const printer = netPrinters()[LABEL_TARGET];
  if (printer) return printOverNetwork(printer, bytes);
  if (serialPrinters()[LABEL_TARGET]) return writeSerialPrinter(LABEL_TARGET, bytes, baud);
  throw new Error(translate('No label printer is set. Choose one in Print settings > Label printer.'));
}

// ---- documents --------------------------------------------------------------------------------

export interface PrintDocumentOptions {
  format?: PrintFormat;
  template?: string | null;
  copies?: readonly CopyKind[] | null;
  /** The counter knows cash was just taken; the cloud's copy may not show the payment yet. */
  paidInCash?: boolean;
}

/** Prints a cloud document: slip bytes to a slip printer reached directly, else page images. */
export async function printDocument(documentType: string, documentId: string,
  options: PrintDocumentOptions = {}): Promise<PrintOutcome> {
  const format = options.format ?? chosenPrintFormat();
  const copies = options.copies ?? [];
  const template = options.template ?? null;
  if (isRoll(format)) {
    const paperMm = format === 'THERMAL_80' ? 80 : 58;
    if (!thermalPrinterOn() || thermalPrinterVia() === 'window') {
      const pages = await getDocumentPages(documentType, documentId, format,
        { template, copies, width: ROLL_IMAGE_WIDTH[paperMm] });
      await printHtml(rollPagesHtml(pages.pages, paperMm));
      return 'dialog';
    }
    const direct = webSerial() !== null || webUsb() !== null;
    if (!direct && !(canPrintOverNetwork() && netPrinters().main)) {
      throw new Error(translate('This browser cannot reach a counter printer directly. Use Chrome or Edge, or Download PDF and print that.'));
    }
    const preview = await previewDocument(documentType, documentId, format, template);
    const labels = COPY_KIND_IDS.filter((k) => copies.includes(k)).map(copyText);
    const doc = options.paidInCash === true ? { ...preview.document, paidInCash: true } : preview.document;
    const bytes = documentBytes(doc, paperMm, {
      slip: preview.slip, copies: labels, drawerOnCash: cashDrawerOnCash(),
    });
    return sendToCounterPrinter(bytes);
  }
  const sheet: 'A4' | 'A5' = format === 'A5' ? 'A5' : 'A4';
  const pages = await getDocumentPages(documentType, documentId, sheet,
    { template, copies, width: SHEET_IMAGE_WIDTH[sheet] });
  await printHtml(sheetPagesHtml(pages.pages, sheet));
  return 'dialog';
}

// ---- the counter never waits on a printer ----------------------------------------------------

export type CounterPrintStatus =
  | { state: 'printing' }
  | { state: 'done'; outcome: PrintOutcome; text: string }
  | { state: 'failed'; text: string };

/**
 * Starts printing a sale's bill and returns at once, so the next sale can begin while a slow or
 * switched-off printer is still being tried. The status arrives through the callback.
 */
export function printSaleInBackground(invoiceId: string, onStatus: (status: CounterPrintStatus) => void,
  options: PrintDocumentOptions = {}, print: typeof printDocument = printDocument): void {
  onStatus({ state: 'printing' });
  void print('INVOICE', invoiceId, options).then(
    (outcome) => onStatus({ state: 'done', outcome, text: printOutcomeText(outcome) }),
    (error: unknown) => {
      const message = error instanceof Error ? error.message : '';
      onStatus({ state: 'failed', text: message || translate('Could not print') });
    },
  );
}

/**
 * The reason of a kitchen job without a printer. Kept in English: the kitchen screen recognises
 * it by its start and shows its own translated wording.
 */
export function noPrinterReason(stationName: string | null | undefined): string {
  return `${NO_PRINTER_SET} for ${stationName || 'this counter'}. Choose one under Set up tables > Kitchen stations.`;
}
