// The frame's one-file chooser: the file input itself takes the focus (the style sheet rings the
// button-like label while it has it), the label opens the picker, and the chosen file's name
// stands beside it.
import type { ChangeEvent } from 'react';
import { translate } from '../../i18n/translate';

export type ChooseFileProps = {
  id: string;
  accept: string;
  file: File | null;
  onPick: (file: File | null) => void;
  label: string;
  hint?: string;
  disabled?: boolean;
};

export function ChooseFile({ id, accept, file, onPick, label, hint, disabled }: ChooseFileProps) {
  const picked = (e: ChangeEvent<HTMLInputElement>) => {
    const chosen = e.target.files?.[0] ?? null;
    // Cleared, so picking the same file again is seen as a new pick.
    e.target.value = '';
    onPick(chosen);
  };
  return (
    <div className="field">
      <span className="field-label" id={`${id}-label`}>{label}</span>
      <span className="choose-file">
        <input id={id} type="file" accept={accept} disabled={disabled} onChange={picked}
          aria-labelledby={`${id}-label`} aria-describedby={hint ? `${id}-hint` : undefined} />
        <label htmlFor={id} className={`btn${disabled ? ' is-disabled' : ''}`}>
          {file ? translate('Choose another file') : translate('Choose file')}
        </label>
        <span className={file ? 'choose-file-name' : 'choose-file-name muted'}>{file ? file.name : translate('No file chosen')}</span>
      </span>
      {hint && <span id={`${id}-hint`} className="muted" style={{ fontSize: 11.5 }}>{hint}</span>}
    </div>
  );
}
