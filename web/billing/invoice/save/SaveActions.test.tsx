import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { blankPayNow, type PayNow } from './payNow';
import { SaveActions } from './SaveActions';

afterEach(cleanup);
// A first render of the dialog kit is slow on a busy machine.
const ROOM = { timeout: 20_000 };

function Frame({ online = true, onSave = vi.fn() }: { online?: boolean; onSave?: (a: string) => void }) {
  const [p, setP] = useState<PayNow>(blankPayNow);
  return <SaveActions isNew online={online} ready busy={null} ewayOn={false} dontSend={false} onDontSend={vi.fn()} payNow={p} onPayNow={setP}
    totalPaise={10_000} onSave={onSave} />;
}
const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;

describe('the save buttons with paid now', () => {
  it('two tenders with a blank first amount cannot be saved until it is typed; an amount above the total reddens the chip', ROOM, () => {
    const onSave = vi.fn();
    render(<Frame onSave={onSave} />);
    fireEvent.click(screen.getByLabelText('Paid now'));
    fireEvent.click(button('Cash ▾'));
    fireEvent.click(button('+ Add payment type'));
    fireEvent.change(screen.getByLabelText('Amount paid'), { target: { value: '40' } });
    expect(button('Review & Save').disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Amount paid now, blank for the whole bill'), { target: { value: '60' } });
    expect(button('Review & Save').disabled).toBe(false);
    fireEvent.change(screen.getByLabelText('Amount paid now, blank for the whole bill'), { target: { value: '70' } });
    expect(button('Save as Draft').disabled).toBe(true); // 70 + 40 is more than the bill
    fireEvent.change(screen.getByLabelText('Amount paid now, blank for the whole bill'), { target: { value: '100.50' } });
    fireEvent.click(button('Done'));
    expect(button('Cash + UPI ▾').style.borderColor).toBe('var(--vq-danger)');
    fireEvent.click(button('Cash + UPI ▾'));
    fireEvent.change(screen.getByLabelText('Amount paid now, blank for the whole bill'), { target: { value: '60' } });
    fireEvent.click(button('Done'));
    fireEvent.click(button('Save as Draft'));
    expect(onSave).toHaveBeenCalledWith('list');
  });

  it('offline, sending needs the internet while saving here does not', ROOM, () => {
    render(<Frame online={false} />);
    expect([button('Send on WhatsApp').disabled, button('Send on WhatsApp').title]).toEqual([true, 'Needs the internet']);
    expect(button('Review & Save').disabled).toBe(false);
    expect(screen.getByText(/Offline: the bill is saved here/)).toBeTruthy();
  });
});
