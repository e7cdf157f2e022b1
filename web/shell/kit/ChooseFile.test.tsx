import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { ChooseFile } from './ChooseFile';

afterEach(() => cleanup());

function Host({ onPick }: { onPick: (f: File | null) => void }) {
  const [file, setFile] = useState<File | null>(null);
  return <ChooseFile id="f" accept=".csv,.xlsx" file={file} label="Statement" hint="Up to 5 MB."
    onPick={(f) => { setFile(f); onPick(f); }} />;
}

describe('ChooseFile', () => {
  it('is a labelled input with its accept list, reached by a real button that opens the picker', () => {
    render(<Host onPick={vi.fn()} />);
    const input = screen.getByLabelText('Statement') as HTMLInputElement;
    expect([input.type, input.accept]).toEqual(['file', '.csv,.xlsx']);
    expect(input.getAttribute('aria-describedby')).toBe('f-hint');
    const button = screen.getByRole('button', { name: 'Choose file' });
    button.focus();
    expect(document.activeElement).toBe(button);
    const opened = vi.spyOn(input, 'click');
    fireEvent.click(button);
    expect(opened).toHaveBeenCalledTimes(1);
    expect(screen.getByText('No file chosen')).toBeTruthy();
  });

  it('hands over one file, shows its name, and takes the same file picked again', () => {
    const onPick = vi.fn();
    render(<Host onPick={onPick} />);
    const input = screen.getByLabelText('Statement') as HTMLInputElement;
    const file = new File(['a'], 'may.csv');
    fireEvent.change(input, { target: { files: [file, new File(['b'], 'other.csv')] } });
    expect(onPick).toHaveBeenLastCalledWith(file);
    expect(screen.getByText('may.csv')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Choose another file' })).toBeTruthy();
    expect(input.value).toBe('');
    fireEvent.change(input, { target: { files: [file] } });
    expect(onPick).toHaveBeenCalledTimes(2);
  });
});
