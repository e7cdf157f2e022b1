// Printing and sharing a document wherever it is shown: the card, the action row and its dialog.
export { PrintShareCard, deliveryState } from './PrintShareCard';
export type { PrintShareCardProps } from './PrintShareCard';
export { DocActionBar, MENU_ROOM_PX } from './DocActionBar';
export type { DocActionBarProps, DocMenuItem } from './DocActionBar';
export { SharePanel, shareSummary } from './SharePanel';
export type { ShareTarget } from './SharePanel';
export { downloadFileName, isEmailAddress, openHttpsLink, shareAsImage, whatsappDocument } from './documentShare';
export { ReceiptCard } from './ReceiptCard';
export type { ReceiptCardProps } from './ReceiptCard';
