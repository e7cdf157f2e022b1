// Pieces every dairy tab shares: the farmer field, labelled fields, the failure line and the void prompt.
import type { ReactNode } from 'react';
import { get } from '../../cloud/localdb';
import { markText, translate } from '../../i18n/translate';
import { FarmerPicker, type Farmer } from '../mandi/FarmerPicker';
import type { Route } from '../../shell/frame/route';
import { voidReason } from './dairyRules';

export interface DeskProps { go: (r: Route) => void; onSignedOut?: () => void }
export type { Farmer };

export const FAILED = markText('That did not work');
export const errorText = (e: unknown): string => (e instanceof Error && e.message ? e.message : translate(FAILED));

export function Field({ label, req, hint, bad, children, wide }: { label: string; req?: boolean; hint?: ReactNode; bad?: boolean; wide?: boolean; children: ReactNode }) {
  return (
    <label className="field" style={wide ? { gridColumn: '1 / -1' } : undefined}>
      <span>{label}{req && <span aria-hidden="true"> *</span>}</span>
      {children}
      {hint && <span className={bad ? 'error' : 'muted'} style={{ fontSize: 11.5 }}>{hint}</span>}
    </label>
  );
}

/** "Farmer" with its required mark: the supplier search, its "add new" the farmer form; a chip once chosen. */
export function FarmerField({ value, onPick }: { value: Farmer | null; onPick: (f: Farmer | null) => void }) {
  return (
    <div className="field">
      <span>{translate('Farmer')}<span aria-hidden="true"> *</span></span>
      <FarmerPicker value={value} onPick={onPick} />
    </div>
  );
}

/** The farmer's server id when known by now, else the id he was picked by. */
export async function farmerIdOf(f: Farmer): Promise<string> {
  if (!f.local) return f.id;
  const row = await get('contacts', f.id).catch(() => undefined);
  return typeof row?.serverId === 'string' && row.serverId ? row.serverId : f.id;
}

/** Asks why an entry is wrong; a short answer or a cancel gives null and nothing is sent. */
export const askVoidReason = (): string | null => voidReason(window.prompt(translate('Why is this entry wrong?')));

export const GRID = { display: 'grid', gridTemplateColumns: 'repeat(auto-fit, minmax(170px, 1fr))', gap: 12, alignItems: 'start' } as const;
