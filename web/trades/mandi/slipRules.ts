// A lot's papers: which slip, on what paper, its file name and message, and the tag's slip bytes
// written by the shop's own ESC/POS writer.
import { markText, translateWith } from '../../i18n/translate';
import { EscPosWriter, slipAscii } from '../../print/escpos';
import type { PaperMm } from '../../print/escpos';
import { lotTagLink } from './lotRules';
import { qty } from './parts';
import type { MandiLot } from './types';

export const SLIP_KINDS: readonly { key: string; word: string }[] = [
  { key: 'AAMAD', word: markText('Aamad slip (arrival receipt)') }, { key: 'GATE', word: markText('Gate pass') },
  { key: 'TOKEN', word: markText('Token') }, { key: 'TAG', word: markText('Lot tag with QR') },
];
export const SLIP_PAPERS: readonly { key: string; word: string }[] = [
  { key: 'A5', word: markText('A5 page') }, { key: 'ROLL80', word: markText('80 mm roll') }, { key: 'ROLL58', word: markText('58 mm roll') },
];
export const MAX_LOT_PHOTOS = 6;

export const slipFileName = (lotNo: number | string, kind: string): string => `lot-${lotNo}-${kind.toLowerCase()}.pdf`;

export const slipMessage = (l: Pick<MandiLot, 'lotNo' | 'produce' | 'netQty' | 'unit'>): string =>
  translateWith('Lot {0}: {1}, {2} {3}.', l.lotNo, l.produce ?? '', l.netQty, l.unit ?? '');

/** The lot tag for the slip printer: number, farmer, produce and weight, and the QR the arrivals screen reads back. */
export function lotTagBytes(l: MandiLot, paperMm: PaperMm = 80): number[] {
  const w = new EscPosWriter(paperMm).initialise().align(1).double(true).line(slipAscii(`LOT ${l.lotNo}`)).double(false);
  w.line(slipAscii([l.arrivalDate, l.farmerName].filter(Boolean).join(' - ')));
  w.line(slipAscii(`${l.produce ?? ''} - ${l.bags} bags - ${qty(l.netQty, l.unit)}`));
  w.feed().qr(lotTagLink(l.id), 6).feed();
  return w.align(0).feed().cut().bytes();
}
