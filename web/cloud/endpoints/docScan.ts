// Scanned bills: a page read on this computer goes up as its rows of text, anything else as the file.
import { apiRequest } from '../api';
import { getJson, p, postJson } from './request';

export interface ScanTextCell { x: number; text: string }
export interface ScanTextPage { rows: Array<{ cells: ScanTextCell[] }> }

export function extractDocument<T>(file: File): Promise<T> {
  const form = new FormData();
  form.append('file', file, file.name);
  return apiRequest<T>('/doc-scan/extract', { method: 'POST', body: form });
}

export function extractDocumentText<T>(sourceName: string, pages: ScanTextPage[]): Promise<T> {
  return postJson<T>('/doc-scan/extract-text', { sourceName, pages });
}

export function recentScans<T>(): Promise<{ data: T[] }> {
  return getJson<{ data: T[] }>('/doc-scan/recent');
}

export function discardScan(id: string): Promise<unknown> {
  return postJson(p`/doc-scan/${id}/discard`, {});
}
