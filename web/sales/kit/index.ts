// The sales document kit: what every sales desk builds on.
export { DocPaper, paperColumns } from './DocPaper';
export type { DocPaperProps, Pair } from './DocPaper';
export {
  CONVERT_QUESTION, LIST_PAGE_SIZE, OnlineDocsNotice, SalesDeskList, buyerOf, convertToInvoice, deskModeOf, failureText, useDocActions,
} from './desk';
export type { DeskEmpty, DocActions, SalesDeskListProps } from './desk';
export { AdvanceVoucherLine, AdvancesHeld, advanceGstText, advanceRoute, listAdvancesHeld, refundDateText, takenForText, voucherFileName } from './advances';
export { returnPicks, serialCountMismatches, wholePieces } from './returns';
export type { ReturnLine, ReturnPick } from './returns';
export { ProjectSelect, listOpenProjects, projectPatch } from './project';
export type { ProjectChoice } from './project';
export { HistoryButton } from './HistoryButton';
export type { HistoryEntry } from './HistoryButton';
export { submissionFor } from './submission';
export type { Submission } from './submission';
export { editReasonHeader } from '../../cloud/api';
export type * from './types';
