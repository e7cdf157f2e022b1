import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';

const calls = vi.hoisted(() => ({ getCareSettings: vi.fn(), createCarePlan: vi.fn() }));
vi.mock('../../cloud/endpoints/catalogue', () => ({ tradeCalls: calls }));

import { CareIntake } from './CareIntake';

afterEach(() => { cleanup(); vi.clearAllMocks(); });

const startButton = () => screen.getByRole('button', { name: 'Start the plan' }) as HTMLButtonElement;

describe('CareIntake', () => {
  it('says the procedure list is empty, and holds the button until a typed procedure has its price', async () => {
    calls.getCareSettings.mockResolvedValue({ procedures: [] });
    render(<CareIntake section="dental" open={() => {}} />);
    await screen.findByText(/Your procedure list is empty/);
    expect(startButton().disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Or a walk-in name'), { target: { value: 'Asha Patel' } });
    expect(startButton().disabled).toBe(false);
    fireEvent.change(screen.getByLabelText('Procedure'), { target: { value: 'Braces' } });
    expect(startButton().disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Price (₹)'), { target: { value: '25,000' } });
    expect(startButton().disabled).toBe(false);
  });

  it('opens the new plan, or goes back to the list when the plan waits on this computer', async () => {
    calls.getCareSettings.mockResolvedValue({ procedures: [{ section: 'vet', name: 'Vaccination', ratePaise: 50000 }] });
    for (const [reply, want] of [[{ id: 'cp1' }, { id: 'cp1' }], [{ queued: true }, {}]] as const) {
      calls.createCarePlan.mockResolvedValueOnce(reply);
      const open = vi.fn();
      render(<CareIntake section="vet" open={open} />);
      await waitFor(() => expect(calls.getCareSettings).toHaveBeenCalled());
      fireEvent.change(screen.getByLabelText('Or a walk-in name'), { target: { value: 'Ravi Desai' } });
      fireEvent.change(screen.getByLabelText("Animal's name"), { target: { value: 'Moti' } });
      expect(startButton().disabled).toBe(true);
      fireEvent.change(screen.getByLabelText('Kind of animal'), { target: { value: 'DOG' } });
      fireEvent.change(screen.getByLabelText('Procedure'), { target: { value: 'vaccination' } });
      await screen.findByLabelText('Price (₹), empty = from the list');
      fireEvent.click(startButton());
      await waitFor(() => expect(open).toHaveBeenCalledWith(want));
      expect(calls.createCarePlan.mock.lastCall?.[0]).toMatchObject({ section: 'vet', patientName: 'Ravi Desai', animalName: 'Moti', species: 'DOG',
        visits: [{ procedure: 'vaccination' }] });
      cleanup();
    }
  });
});
