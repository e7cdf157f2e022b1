// The cloud's Tally files, each rendered there and read here as a file.
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import type { TallyPartKind, TallyRange } from './tallyFiles';

export function downloadTallyPart(part: TallyPartKind, range: TallyRange): Promise<Blob> {
  const q: Record<string, string> = { part };
  if (range.from) q.from = range.from;
  if (range.to) q.to = range.to;
  return documentCalls.downloadAccountingTallyExport(q);
}
