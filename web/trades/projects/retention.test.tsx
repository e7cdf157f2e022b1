import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';

const calls = vi.hoisted(() => ({ addContractProjectRetentionRelease: vi.fn(), downloadContractProjectsRetentionReleasePdf: vi.fn() }));
vi.mock('../../cloud/endpoints/catalogue', () => ({ tradeCalls: calls, documentCalls: { listBankAccounts: vi.fn().mockResolvedValue({ items: [] }) } }));

import { RetentionCard, billsHoldingRetention, releaseCeiling } from './RetentionCard';
import { advanceBlock } from './RaBillPage';
import type { ContractProject, RaSummary } from './parts';

afterEach(() => { cleanup(); vi.clearAllMocks(); });

const bill = (n: number, held: number, status = 'ISSUED'): RaSummary => ({
  id: `r${n}`, ra: `RA-${n}`, number: n, measuredOn: '2026-02-01', status: 'BILLED', invoice: { id: `i${n}`, status }, retentionHeldPaise: held,
});
const project = (raBills: RaSummary[], held: number): ContractProject => ({
  id: 'p1', code: 'P-0001', name: 'Gopi Park', contactId: 'c1', clientName: 'Mehta', contractValuePaise: 1, startOn: '2026-01-01', status: 'COMPLETED',
  boq: [], raBills, retentionBps: 500, retentionDueOn: '2026-01-31', retentionDue: 'OVERDUE',
  figures: { retentionHeldPaise: held, retentionWithheldPaise: held, retentionReleasedPaise: 0 } as ContractProject['figures'],
});

describe('retention release', () => {
  it('offers only issued bills that hold retention, oldest first, and caps at the chosen one', () => {
    const bills = [bill(3, 500), bill(1, 300), bill(2, 0), bill(4, 900, 'DRAFT'), { ...bill(5, 100), status: 'CANCELLED' }];
    expect(billsHoldingRetention(bills).map((b) => b.ra)).toEqual(['RA-1', 'RA-3']);
    const p = project(bills, 800);
    expect(releaseCeiling(p, '')).toBe(800);
    expect(releaseCeiling(p, 'r1')).toBe(300);
  });

  it('refuses on screen more than the chosen bill holds though the project holds more, and sends the bill chosen', async () => {
    calls.addContractProjectRetentionRelease.mockResolvedValue({ id: 'rr1' });
    const onChanged = vi.fn();
    render(<RetentionCard project={project([bill(1, 30_000), bill(2, 50_000)], 80_000)} onChanged={onChanged} />);
    expect(screen.getByText('This retention is overdue: ask the client to release it.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Release retention' }));
    fireEvent.change(screen.getByLabelText('For which RA bill'), { target: { value: 'r1' } });
    const amount = screen.getByLabelText('Retention released (₹)') as HTMLInputElement;
    expect(amount.placeholder).toBe('Up to ₹300.00');
    fireEvent.change(amount, { target: { value: '300.01' } });
    expect(screen.getByText('More than the retention held (₹300.00)')).toBeTruthy();
    const record = screen.getByRole('button', { name: 'Record release' }) as HTMLButtonElement;
    expect(record.disabled).toBe(true);
    fireEvent.change(amount, { target: { value: '300' } });
    expect(record.disabled).toBe(false);
    fireEvent.click(record);
    await waitFor(() => expect(calls.addContractProjectRetentionRelease).toHaveBeenCalled());
    expect(calls.addContractProjectRetentionRelease.mock.calls[0]).toEqual(['p1', { amountPaise: 30_000, source: 'BANK', raBillId: 'r1' }]);
    await waitFor(() => expect(onChanged).toHaveBeenCalled());
  });
});

describe('putting the advance against the bill', () => {
  it.each([
    [{ advanceBlockedBecause: null }, true, null],
    [{ advanceBlockedBecause: 'NOT_ISSUED' }, false, 'Issue the bill first; then the advance recovered goes against it.'],
    [{ advanceBlockedBecause: 'ALREADY_APPLIED' }, false, 'The advance recovered on this bill is already against it.'],
    [{ invoice: { id: 'i', status: 'ISSUED' }, advanceRecoveredPaise: 100, advanceAppliedPaise: 0 }, true, null],
    [{ invoice: { id: 'i', status: 'ISSUED' }, advanceRecoveredPaise: 100, advanceAppliedPaise: 100 }, false, 'Issue the bill first; then the advance recovered goes against it once.'],
    [{ invoice: { id: 'i', status: 'DRAFT' }, advanceRecoveredPaise: 100 }, false, 'Issue the bill first; then the advance recovered goes against it once.'],
  ] as const)('%j', (ra, ok, tip) => expect(advanceBlock(ra as Parameters<typeof advanceBlock>[0])).toEqual({ ok, tip }));
});

describe('the project form refused for its client', () => {
  it('offers "Fix customer" when the cloud names the party, and says any other refusal as it came', async () => {
    const { ProjectForm } = await import('./ProjectForm');
    const stored = { ...project([], 0), status: 'ACTIVE', name: 'Gopi Park', contractValuePaise: 5_000_000, startOn: '2026-01-05' };
    Object.assign(calls, { getContractProject: vi.fn().mockResolvedValue(stored), updateContractProject: vi.fn() });
    const update = (calls as unknown as { updateContractProject: ReturnType<typeof vi.fn> }).updateContractProject;
    update.mockRejectedValueOnce(new Error('Vendor-only contacts cannot be the client of a project: mark them as Customer or Both.'))
      .mockRejectedValueOnce(new Error('Another project has the code P-0001.'));
    render(<ProjectForm editId="p1" go={() => {}} />);
    const saveButton = await screen.findByRole('button', { name: 'Save project' });
    fireEvent.click(saveButton);
    expect(await screen.findByRole('button', { name: 'Fix customer' })).toBeTruthy();
    expect(screen.getByText(/This party is saved as a supplier only/)).toBeTruthy();
    fireEvent.click(saveButton);
    expect(await screen.findByText('Another project has the code P-0001.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Fix customer' })).toBeNull();
  });
});
