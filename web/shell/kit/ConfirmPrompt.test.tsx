import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { ConfirmPrompt } from './ConfirmPrompt';
import { askForPin, confirmPrompt } from '../../cloud/confirm';
import type { ConfirmAnswer, ConfirmRequest } from '../../cloud/confirm';

afterEach(cleanup);

function ask(r: ConfirmRequest): Promise<ConfirmAnswer | null> {
  let p!: Promise<ConfirmAnswer | null>;
  act(() => { p = confirmPrompt()!(r); });
  return p;
}

describe('ConfirmPrompt', () => {
  it('asks for a reason and answers it trimmed', async () => {
    render(<ConfirmPrompt />);
    const answer = ask({ needReason: true, needPin: false, message: 'Bill INV-7 is issued.' });
    expect(screen.getByText('Why are you changing this?')).toBeTruthy();
    expect(screen.getByText("The reason is saved in the bill's history, and printed on a cancelled copy.")).toBeTruthy();
    fireEvent.click(screen.getByText('Confirm'));
    expect(screen.getByRole('alert').textContent).toBe('Write a reason first.');
    fireEvent.change(screen.getByPlaceholderText('For example: wrong rate typed'), { target: { value: '  wrong rate  ' } });
    await act(async () => { fireEvent.click(screen.getByText('Confirm')); });
    await expect(answer).resolves.toEqual({ reason: 'wrong rate' });
  });

  it('exchanges the PIN for a step-up token, clears the PIN when that fails', async () => {
    const pins: string[] = [];
    let fail = true;
    render(<ConfirmPrompt exchangePin={async (pin) => { pins.push(pin); if (fail) throw new Error('Wrong PIN'); return 'st-9'; }} />);
    const answer = ask({ needReason: false, needPin: true, message: 'm' });
    expect(screen.getByText('Confirm with your PIN')).toBeTruthy();
    const field = () => screen.getByLabelText('Your app-lock PIN') as HTMLInputElement;
    fireEvent.change(field(), { target: { value: '12a3' } });
    expect(field().value).toBe('123');
    fireEvent.click(screen.getByText('Confirm'));
    expect(screen.getByRole('alert').textContent).toBe('Enter your 4 to 6 digit PIN.');
    fireEvent.change(field(), { target: { value: '1234567' } });
    expect(field().value).toBe('123456');
    await act(async () => { fireEvent.click(screen.getByText('Confirm')); });
    expect(screen.getByRole('alert').textContent).toBe('Wrong PIN');
    expect(field().value).toBe('');
    fail = false;
    fireEvent.change(field(), { target: { value: '4321' } });
    await act(async () => { fireEvent.click(screen.getByText('Confirm')); });
    await expect(answer).resolves.toEqual({ stepUpToken: 'st-9' });
    expect(pins).toEqual(['123456', '4321']);
  });

  it('answers an older request with null when a new one comes, and on a change of screen', async () => {
    const { rerender } = render(<ConfirmPrompt screenKey="a" />);
    const first = ask({ needReason: true, needPin: false, message: 'one' });
    const second = ask({ needReason: true, needPin: false, message: 'two' });
    await expect(first).resolves.toBeNull();
    expect(screen.getByText('two')).toBeTruthy();
    rerender(<ConfirmPrompt screenKey="b" />);
    await expect(second).resolves.toBeNull();
    expect(screen.queryByText('two')).toBeNull();
  });

  it('asks for the PIN alone with the message as its lead, and fails plainly without a dialog', async () => {
    await expect(askForPin('Approve this refund')).rejects.toThrow('Could not ask for your PIN. Try again.');
    render(<ConfirmPrompt exchangePin={async () => 'st-1'} />);
    let token!: Promise<string | null>;
    act(() => { token = askForPin('Approve this refund'); });
    expect(screen.getAllByText('Approve this refund')).toHaveLength(2);
    fireEvent.change(screen.getByLabelText('Your app-lock PIN'), { target: { value: '4826' } });
    await act(async () => { fireEvent.click(screen.getByText('Confirm')); });
    await expect(token).resolves.toBe('st-1');
  });

  it('answers null on Cancel', async () => {
    render(<ConfirmPrompt />);
    const answer = ask({ needReason: true, needPin: true, message: 'm' });
    expect(screen.getByText('This bill is finished. Your shop asks for your PIN and a reason before it is changed. Both are saved in its history.')).toBeTruthy();
    fireEvent.click(screen.getByText('Cancel'));
    await expect(answer).resolves.toBeNull();
  });
});
