// Kitchen tickets: the bytes of KOTs, cancel slips and pre-bills, the guest's bill message, and
// the notices of their printing.
export { kotBytes, preBillBytes, slipTime, SLIP_PAPER_MM, type KotSlip, type PreBill } from './slips';
export { guestBillLabels, guestBillShopName, guestBillText, type GuestBillLabels } from './guestBill';
export { orderSlipWhere, orderWhere, type OrderPlace } from './where';
export { kitchenFailureText, noticeSnapshots, type NoticeSnapshot } from './printNotices';
export { KitchenPrintNotices } from './KitchenPrintNotices';
