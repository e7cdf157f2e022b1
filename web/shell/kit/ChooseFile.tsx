// The frame's one-file chooser: a real button (so the keyboard reaches it) over a hidden file
// input, and the chosen file's name beside it.
import { useRef, type ChangeEvent } from 'react';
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
  const input = useRef<HTMLInputElement>(null);
  const picked = (e: ChangeEvent<HTMLInputElement>) => {
    const chosen = e.target.files?.[0] ?? null;
    // Cleared, so picking the same file again is seen as a new pick.
    e.target.value = '';
    onPick(chosen);
  };
  return (
    <div className="field choose-file">
      <label htmlFor={id}>{label}</label>
      <input ref={input} id={id} type="file" accept={accept} className="sr-only" tabIndex={-1}
        disabled={disabled} onChange={picked} aria-describedby={hint ? `${id}-hint` : undefined} />
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', minWidth: 0 }}>
        <button type="button" className="btn" disabled={disabled} aria-controls={id} onClick={() => input.current?.click()}>
          {file ? translate('Choose another file') : translate('Choose file')}
        </button>
        <span className={file ? undefined : 'muted'} style={{ fontSize: 12.5, overflowWrap: 'anywhere', minWidth: 0 }}
          data-testid={`${id}-name`}>
          {file ? file.name : translate('No file chosen')}
        </span>
      </div>
      {hint && <div id={`${id}-hint`} className="muted" style={{ fontSize: 11.5 }}>{hint}</div>}
    </div>
  );
}
