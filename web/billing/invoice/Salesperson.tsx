// The salesperson of a bill: a choice among the shop's active team members, shown only when more
// than one person bills for the shop (and the team can be read, which needs the internet).
import { useEffect, useState } from 'react';
import { listTeamMembers } from '../../cloud/endpoints/businesses';
import { itemsOf } from '../../cloud/endpoints/request';
import { translate } from '../../i18n/translate';
import { DocCell } from '../editor/layout';

export interface TeamChoice { userId: string; label: string }

type Member = { userId?: unknown; role?: unknown; isActive?: unknown; status?: unknown; deactivatedAt?: unknown;
  user?: { name?: unknown; phone?: unknown; email?: unknown } | null };

const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : '');

/** Active members by name, else phone, else e-mail, else role; the signed-in one marked " (you)". */
export function teamChoices(reply: unknown, me: string | null): TeamChoice[] {
  return itemsOf<Member>(reply)
    .filter((m) => text(m.userId) && m.isActive !== false && !m.deactivatedAt && !['INACTIVE', 'DEACTIVATED', 'REMOVED'].includes(text(m.status).toUpperCase()))
    .map((m) => {
      const who = text(m.user?.name) || text(m.user?.phone) || text(m.user?.email) || text(m.role);
      return { userId: text(m.userId), label: m.userId === me ? `${who}${translate(' (you)')}` : who };
    });
}

export function SalespersonCell({ value, onChange, online, me }: { value: string; onChange: (userId: string) => void; online: boolean; me: string | null }) {
  const [team, setTeam] = useState<TeamChoice[]>([]);
  useEffect(() => {
    if (!online) return;
    let live = true;
    listTeamMembers().then((r) => { if (live) setTeam(teamChoices(r, me)); }, () => undefined);
    return () => { live = false; };
  }, [online, me]);
  if (!online || team.length < 2) return null;
  const known = team.some((t) => t.userId === value);
  return (
    <DocCell label={translate('Salesperson')} htmlFor="inv-salesperson">
      <select id="inv-salesperson" value={known ? value : ''} onChange={(e) => onChange(e.target.value)}>
        {!known && <option value="">—</option>}
        {team.map((t) => <option key={t.userId} value={t.userId}>{t.label}</option>)}
      </select>
    </DocCell>
  );
}
