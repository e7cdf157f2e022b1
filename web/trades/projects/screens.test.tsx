import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';

const calls = vi.hoisted(() => ({
  getContractProject: vi.fn(), getContractRaBill: vi.fn(), previewContractProjectRaBills: vi.fn(), addContractProjectRaBill: vi.fn(),
  updateContractRaBill: vi.fn(), listContractProjectMeasurements: vi.fn(), saveContractProjectBoq: vi.fn(),
}));
vi.mock('../../cloud/endpoints/catalogue', () => ({ tradeCalls: calls }));
vi.mock('../../cloud/endpoints/products', () => ({ listServiceItems: vi.fn().mockResolvedValue({ items: [] }) }));

import { RaBillEditor } from './RaBillEditor';
import { BoqEditor } from './BoqEditor';

afterEach(() => { cleanup(); vi.clearAllMocks(); });

const project = (over: Record<string, unknown> = {}) => ({
  id: 'p1', code: 'P-0001', name: 'Gopi Park', status: 'ACTIVE', contractValuePaise: 10_000_000, overrunBps: 0,
  boq: [{ id: 'b1', lineNo: 1, description: 'Brick masonry', unit: 'CUM', contractQty: '100', ratePaise: 540000, isActive: true }],
  abstract: [{ boqLineId: 'b1', lineNo: 1, description: 'Brick masonry', unit: 'CUM', ratePaise: 540000, contractQty: '100', billedToDate: '40' }],
  figures: { advanceLeftPaise: 0, boqTotalPaise: 0 }, ...over,
});
const figures = { workDonePaise: 100, grossPaise: 118, retentionPaise: 6, advanceRecoveredPaise: 0, liquidatedDamagesPaise: 0, labourCessPaise: 0, gstTdsPaise: 0, netPayablePaise: 112 };
const save = () => screen.getByRole('button', { name: 'Save RA bill' }) as HTMLButtonElement;
const qtyBox = () => screen.getByLabelText('Quantity to date, line 1');

describe('RaBillEditor', () => {
  it('says what is wrong under a quantity, and saves only once the cloud previews it without problems', async () => {
    calls.getContractProject.mockResolvedValue(project());
    calls.previewContractProjectRaBills.mockResolvedValueOnce({ lines: [], problems: ['Line 1: below what is billed'], warnings: [], figures });
    render(<RaBillEditor projectId="p1" go={() => {}} />);
    await screen.findByText('1. Brick masonry');
    fireEvent.change(qtyBox(), { target: { value: '39.999' } });
    expect(screen.getByText('Cannot be less than the 40 already billed')).toBeTruthy();
    await screen.findByText('Line 1: below what is billed', undefined, { timeout: 2000 });
    expect(save().disabled).toBe(true);

    calls.previewContractProjectRaBills.mockResolvedValue({ lines: [{ boqLineId: 'b1', previousQty: '40', thisQty: '10' }], problems: [], warnings: [], figures, retentionBps: 500 });
    fireEvent.change(qtyBox(), { target: { value: '50' } });
    await screen.findByText('Net payable on this bill', undefined, { timeout: 2000 });
    expect(save().disabled).toBe(false);
    const sent = calls.previewContractProjectRaBills.mock.calls.at(-1)!;
    expect(sent[0]).toBe('p1');
    expect(sent[1]).toMatchObject({ lines: [{ boqLineId: 'b1', cumulativeQty: '50' }] });
    expect(sent[1]).not.toHaveProperty('advanceRecoveredPaise');

    fireEvent.change(screen.getByLabelText('Client certified on'), { target: { value: '2000-01-01' } });
    expect(screen.getByText('The certification day cannot be before the day the work was measured.')).toBeTruthy();
    expect(save().disabled).toBe(true);
  });

  it('switching off "final" on a final bill sends isFinal false when the change is saved', async () => {
    calls.getContractProject.mockResolvedValue(project());
    calls.getContractRaBill.mockResolvedValue({ id: 'r1', ra: 'RA-1', number: 1, projectId: 'p1', measuredOn: '2026-02-01', status: 'MEASURED', editable: true, isFinal: true,
      lines: [{ boqLineId: 'b1', lineNo: 1, description: 'Brick masonry', unit: 'CUM', ratePaise: 540000, cumulativeQty: '50', previousQty: '40', thisQty: '10' }] });
    calls.previewContractProjectRaBills.mockResolvedValue({ lines: [], problems: [], warnings: [], figures });
    calls.updateContractRaBill.mockResolvedValue({ id: 'r1' });
    const go = vi.fn();
    render(<RaBillEditor projectId="p1" raId="r1" go={go} />);
    fireEvent.click(await screen.findByRole('switch'));
    await waitFor(() => expect(save().disabled).toBe(false), { timeout: 2000 });
    fireEvent.click(save());
    await waitFor(() => expect(calls.updateContractRaBill).toHaveBeenCalled());
    expect(calls.updateContractRaBill.mock.calls[0][1]).toMatchObject({ isFinal: false, lines: [{ boqLineId: 'b1', cumulativeQty: '50' }] });
    expect(calls.updateContractRaBill.mock.calls[0][1]).not.toHaveProperty('raBillId');
    await waitFor(() => expect(go).toHaveBeenCalledWith({ name: 'projects', raId: 'r1' }));
  });

  it('sends the index typed for a part of the formula and shows a fall in prices as nothing added', async () => {
    const formula = { kind: 'INDEX', fixedBps: 1500, parts: [{ name: 'Labour', shareBps: 5000, baseIndex: '120.5' }, { name: 'Steel', shareBps: 3500, baseIndex: '98' }] };
    calls.getContractProject.mockResolvedValue(project({ escalationFormula: formula }));
    calls.previewContractProjectRaBills.mockResolvedValue({ lines: [], problems: [], warnings: [], figures, retentionBps: 500,
      escalation: { billed: false, paise: -57_857, rows: [{ name: 'Steel', currentIndex: '95', paise: -57_857 }] } });
    render(<RaBillEditor projectId="p1" go={() => {}} />);
    const steel = await screen.findByLabelText('Index now: Steel') as HTMLInputElement;
    expect(steel.placeholder).toBe('Index now (base 98)');
    fireEvent.change(qtyBox(), { target: { value: '50' } });
    fireEvent.change(steel, { target: { value: '95' } });
    await screen.findByText('Prices fell: nothing is added. Raise a credit note if the client is owed it.', undefined, { timeout: 2000 });
    expect(calls.previewContractProjectRaBills.mock.calls.at(-1)![1]).toMatchObject({ escalation: [{ name: 'Steel', currentIndex: '95' }] });
  });

  it('a project on hold takes no new RA bill', async () => {
    calls.getContractProject.mockResolvedValue(project({ status: 'ON_HOLD' }));
    render(<RaBillEditor projectId="p1" go={() => {}} />);
    expect(await screen.findByText('This project is on hold: take it off hold to measure a new RA bill.')).toBeTruthy();
    expect(save().disabled).toBe(true);
  });
});

describe('BoqEditor', () => {
  it('warns of a repeated line but still saves every row as typed, kept lines by id', async () => {
    calls.getContractProject.mockResolvedValue(project({ boq: [
      { id: 'b1', lineNo: 1, description: 'Earth work', unit: 'CUM', contractQty: '10', ratePaise: 540000, isActive: true },
      { id: 'b2', lineNo: 2, description: 'earth  work', unit: 'CUM', contractQty: '5', ratePaise: 540000, isActive: true, locked: true, billedQty: '2' },
    ] }));
    calls.saveContractProjectBoq.mockResolvedValue({});
    const go = vi.fn();
    render(<BoqEditor id="p1" go={go} />);
    expect(await screen.findByText('Line 2 repeats line 1: the same work, unit and rate are listed twice')).toBeTruthy();
    const removes = screen.getAllByRole('button', { name: 'Remove' }) as HTMLButtonElement[];
    expect(removes[1].disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Save bill of quantities' }));
    await waitFor(() => expect(calls.saveContractProjectBoq).toHaveBeenCalled());
    expect(calls.saveContractProjectBoq.mock.calls[0]).toEqual(['p1', { lines: [
      { id: 'b1', description: 'Earth work', unit: 'CUM', contractQty: '10', ratePaise: 540000 },
      { id: 'b2', description: 'earth  work', unit: 'CUM', contractQty: '5', ratePaise: 540000 },
    ] }]);
    expect(go).toHaveBeenCalledWith({ name: 'projects', id: 'p1' });
  });
});
