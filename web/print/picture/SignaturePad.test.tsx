import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { SignaturePad } from './SignaturePad';

afterEach(cleanup);

function fakeCanvas() {
  const calls: string[] = [];
  const ctx = new Proxy({}, {
    get: (_t, name) => (typeof name === 'string' && !['lineWidth', 'lineCap', 'lineJoin', 'strokeStyle'].includes(name)
      ? (..._a: unknown[]) => { calls.push(name); } : undefined),
    set: () => true,
  });
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(ctx as never);
  vi.spyOn(HTMLCanvasElement.prototype, 'toDataURL').mockReturnValue('data:image/png;base64,QUJD');
  return calls;
}

const pad = () => screen.getByRole('img', { name: 'Signature pad — sign here' });
const button = (name: RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;
const drag = (points: [number, number][]) => {
  const [first, ...rest] = points;
  fireEvent.pointerDown(pad(), { clientX: first[0], clientY: first[1], pointerId: 1 });
  for (const [x, y] of rest) fireEvent.pointerMove(pad(), { clientX: x, clientY: y, pointerId: 1 });
  fireEvent.pointerUp(pad(), { pointerId: 1 });
};

describe('the signature pad', () => {
  it('takes a signature only after 40 px of pen travel, and clears it', async () => {
    const calls = fakeCanvas();
    const onSave = vi.fn();
    render(<SignaturePad onSave={onSave} onCancel={() => {}} />);
    expect(button(/Use this signature/).disabled).toBe(true);
    expect(button(/Clear/).disabled).toBe(true);
    drag([[10, 10]]);
    expect(button(/Use this signature/).disabled).toBe(true);
    drag([[10, 10], [30, 10], [39, 10]]);
    expect(button(/Clear/).disabled).toBe(false);
    expect(button(/Use this signature/).disabled).toBe(true);
    expect(calls).toContain('quadraticCurveTo');
    fireEvent.pointerMove(pad(), { clientX: 200, clientY: 10, pointerId: 1 }); // the pen is up: nothing counts
    expect(button(/Use this signature/).disabled).toBe(true);
    drag([[40, 10], [40, 21]]); // 29 + 11 px
    expect(button(/Use this signature/).disabled).toBe(false);
    await userEvent.click(button(/Use this signature/));
    expect(onSave).toHaveBeenCalledWith('data:image/png;base64,QUJD');
    await userEvent.click(button(/Clear/));
    expect(calls).toContain('clearRect');
    expect(button(/Use this signature/).disabled).toBe(true);
    expect(button(/Clear/).disabled).toBe(true);
  });

  it('shows it is saving and keeps its buttons in Tab order', async () => {
    fakeCanvas();
    const onCancel = vi.fn();
    const { rerender } = render(<SignaturePad onSave={() => {}} onCancel={onCancel} />);
    drag([[0, 0], [100, 0]]);
    const user = userEvent.setup();
    await user.tab();
    expect(document.activeElement).toBe(button(/Clear/));
    await user.tab();
    expect(document.activeElement).toBe(button(/Cancel/));
    await user.keyboard('{Enter}');
    expect(onCancel).toHaveBeenCalledOnce();
    await user.tab();
    expect(document.activeElement).toBe(button(/Use this signature/));
    rerender(<SignaturePad busy onSave={() => {}} onCancel={onCancel} />);
    expect(button(/Saving…/).disabled).toBe(true);
    expect(button(/Clear/).disabled).toBe(true);
  });
});
