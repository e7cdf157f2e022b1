// The statement panel's cloud calls, through the endpoint catalogue. Nothing here is kept or
// queued: every call needs the cloud.
import { documentCalls } from '../../cloud/endpoints/catalogue';
import type {
  BankReconciliationStatement, BookEntry, LineEntryDraft, LineEntryPost, ReconcileStatus, ReconciliationView,
  StatementImport, StatementImportResult, StatementMapping, StatementPreview,
} from './types';

const calls = documentCalls;

/** 5 MiB: a file of exactly this size is sent, one byte more is refused here. */
export const STATEMENT_FILE_MAX_BYTES = 5_242_880;

function fileForm(file: File): FormData {
  const form = new FormData();
  form.append('file', file, file.name);
  return form;
}

export function previewBankStatement(accountId: string, file: File): Promise<StatementPreview> {
  return calls.previewBankAccountStatements<StatementPreview>(accountId, fileForm(file));
}

/** The same file again, with the mapping the user settled on as JSON text. */
export function importBankStatement(accountId: string, file: File, mapping: StatementMapping): Promise<StatementImportResult> {
  const form = fileForm(file);
  form.append('mapping', JSON.stringify(mapping));
  return calls.importBankAccountStatements<StatementImportResult>(accountId, form);
}

export function getReconciliation(accountId: string, status: ReconcileStatus = 'all'): Promise<ReconciliationView> {
  return calls.getBankAccountReconciliation<ReconciliationView>(accountId, { status });
}

const entryKeys = (entries: readonly Pick<BookEntry, 'kind' | 'id'>[]) => entries.map(({ kind, id }) => ({ kind, id }));

export function matchStatementLine(accountId: string, lineId: string, entries: readonly Pick<BookEntry, 'kind' | 'id'>[]): Promise<unknown> {
  return calls.matchBankAccountReconciliation(accountId, { lineId, entries: entryKeys(entries) });
}

export function unmatchStatementLine(accountId: string, lineId: string): Promise<unknown> {
  return calls.unmatchBankAccountReconciliation(accountId, { lineId });
}

export function ignoreStatementLine(accountId: string, lineId: string, ignored: boolean): Promise<unknown> {
  return calls.ignoreBankAccountReconciliation(accountId, { lineId, ignored });
}

export function getStatementLineDraft(accountId: string, lineId: string): Promise<LineEntryDraft> {
  return calls.getBankAccountReconciliationLineDraft<LineEntryDraft>(accountId, lineId);
}

/** `key` is kept per form, so a save retried after a lost reply books the entry once. */
export function postStatementLine(accountId: string, lineId: string, body: LineEntryPost, key?: string): Promise<unknown> {
  return calls.postBankAccountReconciliationLine(accountId, lineId, body, { key });
}

/** As on a day; without one the cloud's own default day. */
export function getBankVsBooks(accountId: string, asOf?: string): Promise<BankReconciliationStatement> {
  return calls.listBankAccountBrs<BankReconciliationStatement>(accountId, { asOf });
}

export function listStatementImports(accountId: string): Promise<{ imports: StatementImport[] }> {
  return calls.listBankAccountStatements<{ imports: StatementImport[] }>(accountId);
}

export function deleteStatementImport(accountId: string, importId: string): Promise<unknown> {
  return calls.deleteBankAccountStatement(accountId, importId);
}
