// The period box of the GST portal tabs: free text, trimmed and upper-cased as it is typed.
import { useId } from 'react';

export function PeriodField({ label, value, onChange }: { label: string; value: string; onChange: (next: string) => void }) {
  const id = useId();
  return (
    <div className="field" style={{ maxWidth: 320 }}>
      <label className="field-label" htmlFor={id}>{label}</label>
      <input id={id} className="input" value={value} maxLength={7} autoComplete="off" spellCheck={false}
        onChange={(e) => onChange(e.target.value.trim().toUpperCase())} />
    </div>
  );
}
