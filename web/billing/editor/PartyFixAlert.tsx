// A save the cloud refused for something missing or wrong on the party: the error is said in shop
// words, with a button that opens the party on the field to fix. Any other error shows as it came.
import { useState } from 'react';
import { markText, translate } from '../../i18n/translate';
import { PartyQuickEdit } from '../../parties/PartyQuickEdit';

const FIXES: ReadonlyArray<{ patterns: readonly string[]; field: string; text: string }> = [
  { patterns: ['customer statecode', 'buyer state code'], field: 'p-state', text: markText('This party has no state saved. GST needs it to choose CGST + SGST or IGST.') },
  { patterns: ['gstin is not valid'], field: 'p-gstin', text: markText("This party's GSTIN is not valid. Correct it and try again.") },
  { patterns: ['email address first'], field: 'p-email', text: markText('This party has no email address saved.') },
  { patterns: ['mobile number'], field: 'p-phone', text: markText('This party has no mobile number saved.') },
  { patterns: ['vendor-only contacts'], field: 'p-name', text: markText('This party is saved as a supplier only. Mark them as Customer or Both.') },
];

/** The first fix whose pattern the error's text holds, in any case. */
export function partyFixOf(error: string): { field: string; text: string } | null {
  const t = error.toLowerCase();
  const hit = FIXES.find((f) => f.patterns.some((p) => t.includes(p)));
  return hit ? { field: hit.field, text: hit.text } : null;
}

export function PartyFixAlert({ error, partyId, label, onFixed }: {
  error: string | null; partyId: string | null | undefined; label?: string; onFixed?: (party: Record<string, unknown>) => void;
}) {
  const [open, setOpen] = useState(false);
  const [closed, setClosed] = useState<string | null>(null);
  if (!error || closed === error) return null;
  const fix = partyId ? partyFixOf(error) : null;
  if (!fix) return <div className="error" role="alert">{error}</div>;
  return (
    <div className="error" role="alert">
      {translate(fix.text)}{' '}
      <button type="button" className="btn link" onClick={() => setOpen(true)}>{label ?? translate('Fix customer')}</button>
      {open && (
        <PartyQuickEdit id={partyId} focus={fix.field} onClose={() => setOpen(false)}
          onDone={(p) => { setOpen(false); setClosed(error); onFixed?.(p); }} />
      )}
    </div>
  );
}
