// Documents and exports saved straight to a file.
import { translateWith } from '../../i18n/translate';
import { rawDownload } from '../api';
import { saveBlobAs, type SavedFile } from '../desktop';

/** Downloads a binary reply and saves it; null when the clerk cancelled the save dialog. */
export async function downloadToFile(path: string, fileName: string): Promise<SavedFile | null> {
  const blob = await rawDownload(path, (status) => translateWith('Could not download that file ({0})', status));
  return saveBlobAs(blob, fileName);
}

/** A CSV export that came inside the envelope as {csv, fileName}. */
export function saveCsvExport(reply: { csv: string; fileName: string }): Promise<SavedFile | null> {
  return saveBlobAs(new Blob([reply.csv], { type: 'text/csv' }), reply.fileName);
}
