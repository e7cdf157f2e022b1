// The Tally tab of the financial statements desk.
export function TallyExport() {
  return null;
}
