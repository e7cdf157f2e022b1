// Printing and document delivery, as the counter, the document screens and the restaurant use them.
export { DRAWER_KICK, EscPosWriter, columnsFor, escPosQr, slipAscii, slipMoney, slipPair, slipWrap } from './escpos';
export { documentBytes, receiptBytes, LIQUOR_NOTE, slipPayWord } from './slip';
export type { SlipOptions, ThermalDocument, ThermalLine } from './slip';
export { escPosHtml, escPosLines } from './escposPage';
export type { SlipLine } from './escposPage';
export {
  cashDrawerOnCash, hasSerialPrinter, netPrinterAddress, pickPrinterRoute, printerAddressText, printerSetup,
  thermalPrinterOn, thermalPrinterVia, applyPrinterSettings, MAIN_TARGET, LABEL_TARGET,
} from './settings';
export type { NetPrinter, PrinterRoute, PrinterSetup, PrinterSettingsFile, SerialPrinterId } from './settings';
export { canPrintOverNetwork, printOverNetwork, writeSerialPrinter, printToAskedDevice } from './transports';
export { printElement, printHtml, printPageImages, rollPagesHtml, sheetPagesHtml } from './printWindow';
export {
  NO_PRINTER_SET, chosenPrintFormat, paperChoices, printDocument, printLabels, printOutcomeText, printSaleInBackground,
  printToStation, rememberPrintFormat, sendToCounterPrinter,
} from './printing';
export type { CounterPrintStatus, PrintDocumentOptions, PrintOutcome } from './printing';
export {
  dismissKitchenJob, kitchenQueueState, onKitchenQueue, queueKitchenTickets, retryKitchenJob,
} from './kitchenQueue';
export type { KitchenPrintJob, KitchenQueueState, KitchenResult } from './kitchenQueue';
export * from './delivery';
export { OfflineReceipt } from './OfflineReceipt';
export { PageImages } from './PageImages';
export { localBillPill, offlineReceiptModel } from './offlineReceipt';
