import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { createScheduler } from '../../cloud/scheduler';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { resetTransportForTests, useScheduler } from '../../cloud/transport';
import { STATEMENT_FILE_MAX_BYTES } from './api';
import { StatementImportForm } from './StatementImportForm';
import type { StatementImportResult, StatementPreview } from './types';

beforeEach(() => {
  resetTransportForTests();
  resetSessionForTests();
  useScheduler(createScheduler({ sleep: async () => undefined }));
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r',
    expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); });

const HEADERS = ['Txn Date', 'Description', '', 'Withdrawal', 'Deposit', 'Amount', 'Dr/Cr', 'Balance'];
const BARE: StatementPreview = {
  fileName: 'may.csv', rowCount: 31, headers: HEADERS, headerRow: 2,
  sampleRows: [['01/05/2026', 'UPI/RAMESH', 'UTR1', '', '500.00', '', '', '10,500.00']],
};
const RESULT: StatementImportResult = { imported: 28, duplicates: 2, skipped: 1, autoMatchSuggestions: 0, errors: [] };

function cloud(preview: StatementPreview = BARE, result: StatementImportResult = RESULT, importFails = false) {
  return fakeFetch((req) => {
    if (req.path.endsWith('/statements/preview')) return envelope(preview);
    if (req.path.endsWith('/statements/import')) return importFails ? failure(400, 'The mapping names a column the file does not have') : envelope(result);
    return failure(404, 'no');
  });
}

const sent = (seen: SeenRequest[], end: string) => seen.filter((r) => r.path.endsWith(end));
const mappingOf = (r: SeenRequest) => JSON.parse((r.body as FormData).get('mapping') as string);
const csv = (name = 'may.csv', bytes = 64) => new File([new Uint8Array(bytes)], name, { type: 'text/csv' });

function mount(props: Partial<{ onChanged: () => void; onGoToMatching: () => void }> = {}) {
  const onChanged = props.onChanged ?? vi.fn();
  const onGoToMatching = props.onGoToMatching ?? vi.fn();
  render(<StatementImportForm accountId="ba1" onChanged={onChanged} onGoToMatching={onGoToMatching} />);
  return { onChanged, onGoToMatching };
}

function pick(file: File) {
  fireEvent.change(screen.getByLabelText('Bank statement file (CSV or Excel)'), { target: { files: [file] } });
}

const choose = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
const importButton = () => screen.getByRole('button', { name: 'Import these lines' }) as HTMLButtonElement;

describe('choosing the file', () => {
  it('sends a file of exactly 5 MiB and refuses one byte more with the size text, asking nothing', async () => {
    const { seen } = cloud();
    mount();
    pick(csv('big.csv', STATEMENT_FILE_MAX_BYTES + 1));
    expect(screen.getByRole('alert').textContent).toBe('That file is bigger than 5 MB. Download a shorter period from the bank.');
    expect(seen).toHaveLength(0);
    expect(screen.queryByLabelText('Date')).toBeNull();

    pick(csv('edge.csv', STATEMENT_FILE_MAX_BYTES));
    await screen.findByLabelText('Date');
    expect(screen.queryByText(/bigger than 5 MB/)).toBeNull();
    const [preview] = sent(seen, '/statements/preview');
    expect(((preview.body as FormData).get('file') as File).size).toBe(STATEMENT_FILE_MAX_BYTES);
    expect(seen).toHaveLength(1);
  });

  it('shows where the mapping came from, the columns by position and the sample cells', async () => {
    cloud({ ...BARE, mappingSource: 'saved', mapping: { headerRow: 2, date: 0, narration: 1, debit: 3, credit: 4, amount: null, drCr: null, reference: 2, balance: 7, dateFormat: 'DMY' } });
    mount();
    pick(csv());
    expect(await screen.findByText('Saved for this account · 31 rows in may.csv')).toBeTruthy();
    const options = within(screen.getByLabelText('Balance')).getAllByRole('option').map((o) => o.textContent);
    expect(options).toEqual(['Not in this file', 'Txn Date', 'Description', 'Column 3', 'Withdrawal', 'Deposit', 'Amount', 'Dr/Cr', 'Balance']);
    expect(within(screen.getByLabelText('Date')).getAllByRole('option')[0].textContent).toBe('Pick a column…');
    expect((screen.getByLabelText('Balance') as HTMLSelectElement).value).toBe('7');
    expect((screen.getByLabelText('Column names are on row') as HTMLInputElement).value).toBe('3');
    expect(within(screen.getByRole('region', { name: 'Sample rows' })).getByText('UPI/RAMESH')).toBeTruthy();
    expect(importButton().disabled).toBe(false);
  });
});

describe('the mapping', () => {
  it('names the gaps in order and keeps the import off until date, narration and one money column are chosen', async () => {
    cloud();
    mount();
    pick(csv());
    await screen.findByText('Pick which column holds what. · 31 rows in may.csv');
    expect((screen.getByLabelText('Date written as') as HTMLSelectElement).value).toBe('DMY');
    expect((screen.getByLabelText('Money columns') as HTMLSelectElement).value).toBe('split');
    const steps: Array<[string, string, string | null]> = [
      ['Date', '0', 'Pick the Narration column.'],
      ['Narration', '1', 'Pick the Withdrawal / Deposit columns, or the one Amount column.'],
      ['Deposit (money in)', '4', null],
    ];
    expect(screen.getByText('Pick the Date column.')).toBeTruthy();
    expect(importButton().disabled).toBe(true);
    for (const [label, value, gap] of steps) {
      choose(label, value);
      if (gap) {
        expect(screen.getByText(gap)).toBeTruthy();
        expect(importButton().disabled).toBe(true);
      }
    }
    expect(screen.queryByText(/^Pick the /)).toBeNull();
    expect(importButton().disabled).toBe(false);
    // Back to no date: the first gap again.
    choose('Date', '');
    expect(screen.getByText('Pick the Date column.')).toBeTruthy();
    expect(importButton().disabled).toBe(true);
  });

  it.each([['', 0], ['0', 0], ['1', 0], ['2.7', 1], ['-3', 0], ['3', 2]])('a header row typed as %j is sent as %i', async (typed, row) => {
    const { seen } = cloud({ ...BARE, mapping: { headerRow: 4, date: 0, narration: 1, debit: 3, credit: null, amount: null, drCr: null, reference: null, balance: null, dateFormat: 'DMY' }, mappingSource: 'detected' });
    mount();
    pick(csv());
    await screen.findByLabelText('Column names are on row');
    fireEvent.change(screen.getByLabelText('Column names are on row'), { target: { value: typed } });
    fireEvent.click(importButton());
    await waitFor(() => expect(sent(seen, '/statements/import')).toHaveLength(1));
    expect(mappingOf(sent(seen, '/statements/import')[0]).headerRow).toBe(row);
    // The preview is not asked again.
    expect(sent(seen, '/statements/preview')).toHaveLength(1);
  });

  it('switching the money shape clears the other shape\'s columns, and the same file goes with the mapping', async () => {
    const { seen } = cloud({ ...BARE, mapping: { headerRow: 2, date: 0, narration: 1, debit: 3, credit: 4, amount: null, drCr: null, reference: 2, balance: 7, dateFormat: 'DMY' }, mappingSource: 'saved' });
    mount();
    const file = csv();
    pick(file);
    await screen.findByLabelText('Withdrawal (money out)');
    choose('Money columns', 'single');
    expect(screen.queryByLabelText('Withdrawal (money out)')).toBeNull();
    expect((screen.getByLabelText('Amount') as HTMLSelectElement).value).toBe('');
    expect(screen.getByText('Pick the Withdrawal / Deposit columns, or the one Amount column.')).toBeTruthy();
    choose('Amount', '5');
    choose('Dr / Cr column', '6');
    choose('Money columns', 'split');
    expect((screen.getByLabelText('Withdrawal (money out)') as HTMLSelectElement).value).toBe('');
    expect((screen.getByLabelText('Deposit (money in)') as HTMLSelectElement).value).toBe('');
    expect(importButton().disabled).toBe(true);
    choose('Deposit (money in)', '4');
    choose('Date written as', 'YMD');
    fireEvent.click(importButton());
    await waitFor(() => expect(sent(seen, '/statements/import')).toHaveLength(1));
    const req = sent(seen, '/statements/import')[0];
    const went = (req.body as FormData).get('file') as File;
    expect([went.name, went.size]).toEqual([file.name, file.size]);
    expect(mappingOf(req)).toEqual({ headerRow: 2, date: 0, narration: 1, debit: null, credit: 4, amount: null, drCr: null,
      reference: 2, balance: 7, dateFormat: 'YMD' });
  });
});

describe('importing', () => {
  const ready = { ...BARE, mapping: { headerRow: 2, date: 0, narration: 1, debit: 3, credit: 4, amount: null, drCr: null, reference: null, balance: null, dateFormat: 'DMY' as const }, mappingSource: 'saved' };

  it('replaces the form with the counts, the days, the suggestions and the row errors, and tells the desk', async () => {
    cloud(ready, { imported: 28, duplicates: 2, skipped: 1, fromDate: '2026-05-01', toDate: '2026-05-31', autoMatchSuggestions: 5,
      errors: [{ row: 7, message: 'No date' }, { row: 9, message: 'Amount unreadable' }] });
    const { onChanged, onGoToMatching } = mount();
    pick(csv());
    fireEvent.click(await screen.findByRole('button', { name: 'Import these lines' }));
    const notice = await screen.findByRole('status');
    await within(notice).findByText('28 lines added');
    expect(notice.textContent).toContain('28 lines added · 2 already there · 1 skipped · 01 May 2026 – 31 May 2026');
    expect(within(notice).getByText('5 lines already have a suggested match.')).toBeTruthy();
    expect(within(notice).getAllByRole('listitem').map((li) => li.textContent)).toEqual(['Row 7: No date', 'Row 9: Amount unreadable']);
    expect(screen.queryByLabelText('Date')).toBeNull();
    expect(onChanged).toHaveBeenCalledTimes(1);
    fireEvent.click(within(notice).getByRole('button', { name: 'Go to matching' }));
    expect(onGoToMatching).toHaveBeenCalledTimes(1);
  });

  it('leaves the days and the suggestion line out when not given, and a failure keeps the form with its reason', async () => {
    cloud(ready, { imported: 1, duplicates: 0, skipped: 0, fromDate: '2026-05-01', autoMatchSuggestions: 0 }, true);
    mount();
    pick(csv());
    fireEvent.click(await screen.findByRole('button', { name: 'Import these lines' }));
    expect((await screen.findByRole('alert')).textContent).toBe('That did not go through. The mapping names a column the file does not have');
    expect(screen.getByLabelText('Date')).toBeTruthy();
    vi.unstubAllGlobals();
    const { seen } = cloud(ready, { imported: 1, duplicates: 0, skipped: 0, fromDate: '2026-05-01', autoMatchSuggestions: 0 });
    fireEvent.click(importButton());
    const notice = await screen.findByRole('status');
    await within(notice).findByText('1 line added');
    expect(notice.textContent).not.toContain('May 2026');
    expect(notice.textContent).not.toContain('suggested match');
    expect(seen.map((r) => r.path)).toEqual(['/bank-accounts/ba1/statements/import']);
  });
});
