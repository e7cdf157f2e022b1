// CSV text for list exports. Cells that a spreadsheet would run as a formula get a leading
// apostrophe, except plain negative numbers, which stay numbers.
const FORMULA_START = /^[=+\-@\t\r]/;
const NEGATIVE_NUMBER = /^-\d+(\.\d+)?$/;

/** A leading apostrophe for a text a spreadsheet would run as a formula; a plain negative number stays. */
export function csvSafeCell(text: string): string {
  return FORMULA_START.test(text) && !NEGATIVE_NUMBER.test(text) ? `'${text}` : text;
}

function cellText(cell: unknown): string {
  const text = csvSafeCell(cell === null || cell === undefined ? '' : String(cell));
  return `"${text.replace(/"/g, '""')}"`;
}

export function toCsv(rows: ReadonlyArray<ReadonlyArray<unknown>>): string {
  return rows.map((row) => Array.from(row, cellText).join(',')).join('\r\n');
}

/** Saves a text as a file through the save-file bridge (dialog in the shell, download in a browser). */
export async function saveTextFile(name: string, text: string, type: string): Promise<void> {
  const { saveFile } = await import('../../cloud/desktop');
  await saveFile(new Blob([text], { type }), name);
}
