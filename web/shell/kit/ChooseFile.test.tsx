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
  it('is a labelled input with its accept list that takes the focus, opened by its button-like label', () => {
    render(<Host onPick={vi.fn()} />);
    const input = screen.getByLabelText('Statement') as HTMLInputElement;
    expect([input.type, input.accept, input.tabIndex]).toEqual(['file', '.csv,.xlsx', 0]);
    expect(input.getAttribute('aria-describedby')).toBe('f-hint');
    expect(screen.getByText('Up to 5 MB.').id).toBe('f-hint');
    input.focus();
    expect(document.activeElement).toBe(input);
    const opener = screen.getByText('Choose file') as HTMLLabelElement;
    expect([opener.tagName, opener.htmlFor, opener.className]).toEqual(['LABEL', 'f', 'btn']);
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
    expect(screen.getByText('Choose another file').tagName).toBe('LABEL');
    expect(input.value).toBe('');
    fireEvent.change(input, { target: { files: [file] } });
    expect(onPick).toHaveBeenCalledTimes(2);
  });
});
