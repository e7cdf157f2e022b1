// The party list's Groups tab: make and delete party groups, add and remove members and, in a
// pharmacy, set one discount on MRP for a whole group. Everything here needs the connection.
import { useCallback, useEffect, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { ApiError } from '../../cloud/errors';
import { useOnline } from '../../shell/state/hooks';
import { useTrade } from '../../trades/useTrade';
import { DeleteButton } from '../PartyParts';
import { GROUP_CALLS, type ContactGroup, type GroupCalls, type GroupMember } from './cardsApi';

const messageOf = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : translate(fallback));
const Skeleton = () => <div aria-busy="true">{[0, 1, 2].map((i) => <div key={i} className="skeleton-row vq-skeleton" style={{ height: 14, margin: '6px 0' }} />)}</div>;
type Read<T> = { data: T | null; error: string | null };

function useRead<T>(read: () => Promise<T>, deps: unknown[]): Read<T> & { again: () => void } {
  const [state, setState] = useState<Read<T>>({ data: null, error: null });
  const [round, setRound] = useState(0);
  useEffect(() => {
    let live = true;
    read().then((data) => { if (live) setState({ data, error: null }); }, (e: unknown) => {
      if (live && !(e instanceof ApiError && e.status === 401)) setState({ data: null, error: messageOf(e, 'That did not go through') });
    });
    return () => { live = false; };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [...deps, round]);
  return { ...state, again: useCallback(() => setRound((n) => n + 1), []) };
}

/** "3 members · For caterers". */
export const memberLine = (g: ContactGroup) => {
  const n = g.memberCount ?? 0;
  return translateWith('{0} member{1}{2}', n, n === 1 ? '' : 's', g.description ? ` · ${g.description}` : '');
};

/** The MRP discount typed: at most two digits, 0 to 50; null when it cannot be applied. */
export function mrpPercent(text: string): number | null {
  if (!/^\d{1,2}$/.test(text)) return null;
  const n = Number(text);
  return n <= 50 ? n : null;
}

export function GroupMrpDiscount({ group, calls }: { group: ContactGroup; calls: GroupCalls }) {
  const [text, setText] = useState('');
  const [note, setNote] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const pct = mrpPercent(text);
  const apply = async () => {
    if (pct === null) return;
    setBusy(true);
    try {
      const r = await calls.setGroupMrpDiscount(group.id, pct);
      const n = r?.customers ?? 0;
      setNote(pct === 0 ? translateWith('Discount on MRP cleared for {0} customers.', n) : translateWith('{0}% off MRP set for {1} customers.', pct, n));
    } catch (e) {
      setNote(messageOf(e, 'That did not go through'));
    } finally { setBusy(false); }
  };
  return (
    <div className="card group-mrp" style={{ padding: 12, marginBottom: 12 }}>
      <label className="field">{translate('Discount on MRP for everyone in this group (%)')}
        <input inputMode="numeric" maxLength={2} placeholder="0 – 50" value={text} onChange={(e) => setText(e.target.value.replace(/\D/g, '').slice(0, 2))} /></label>
      <button type="button" className="btn" disabled={pct === null || busy} onClick={() => void apply()}>{translate('Apply to the group')}</button>
      <p className="hint">{translate('Put 0 to clear it. Schedule H / H1 / X medicines never take it. A customer can still be changed on their own page.')}</p>
      {note && <p role="status">{note}</p>}
    </div>
  );
}

export function GroupMembers({ group, calls, onChanged, onDeleted }: { group: ContactGroup; calls: GroupCalls; onChanged: () => void; onDeleted: () => void }) {
  const trade = useTrade();
  const members = useRead(() => calls.listGroupMembers(group.id), [group.id]);
  const [search, setSearch] = useState('');
  const [found, setFound] = useState<GroupMember[]>([]);
  const [running, setRunning] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    if (search.trim().length < 2) { setFound([]); return undefined; }
    let live = true;
    calls.searchContacts(search.trim()).then((rows) => { if (live) setFound(rows); }, () => { if (live) setFound([]); });
    return () => { live = false; };
  }, [search, calls]);
  const act = async (key: string, fn: () => Promise<unknown>, after: () => void = () => { members.again(); onChanged(); }) => {
    setRunning(key);
    setFailure(null);
    try { await fn(); after(); } catch (e) { setFailure(messageOf(e, 'That did not go through')); } finally { setRunning(null); }
  };
  const inGroup = new Set((members.data ?? []).map((m) => m.id));
  const offered = found.filter((c) => !inGroup.has(c.id)).slice(0, 8);
  return (
    <section className="card group-members" aria-label={group.name} style={{ padding: 14 }}>
      <div className="between" style={{ gap: 8 }}>
        <h4 style={{ margin: 0 }}>{group.name}</h4>
        <DeleteButton label="Delete group" what={group.name} busy={running === 'delete'}
          onConfirm={() => void act('delete', () => calls.deleteContactGroup(group.id), onDeleted)} />
      </div>
      {trade.trade === 'pharmacy' && <GroupMrpDiscount group={group} calls={calls} />}
      <h5>{translate('Add a party')}</h5>
      <input type="search" aria-label={translate('Add a party')} placeholder={translate('Search by name, phone or GSTIN…')} value={search} onChange={(e) => setSearch(e.target.value)} />
      {offered.map((c) => (
        <div key={c.id} className="between" style={{ gap: 8, padding: '4px 0' }} data-testid="group-offer">
          <span>{c.displayName} <span className="muted">{c.phone ?? ''}</span></span>
          <button type="button" className="btn small" disabled={running === `add:${c.id}`} onClick={() => void act(`add:${c.id}`, () => calls.addGroupMembers(group.id, [c.id]))}>{translate('+ Add')}</button>
        </div>
      ))}
      <h5>{translate('In this group')}</h5>
      {members.error ? <p role="alert">{members.error}</p> : !members.data ? <Skeleton /> : !members.data.length
        ? <p className="hint">{translate('Nobody yet. Search above to add parties.')}</p>
        : members.data.map((m) => (
          <div key={m.id} className="between" style={{ gap: 8, padding: '4px 0' }} data-testid="group-member">
            <span>{m.displayName} <span className="muted">{m.phone || m.email || ''}</span></span>
            <button type="button" className="btn link" disabled={running === `remove:${m.id}`} onClick={() => void act(`remove:${m.id}`, () => calls.removeGroupMember(group.id, m.id))}>{translate('Remove')}</button>
          </div>
        ))}
      {failure && <p role="alert">{failure}</p>}
    </section>
  );
}

export function PartyGroups({ calls = GROUP_CALLS }: { onSignedOut?: () => void; calls?: GroupCalls }) {
  const online = useOnline();
  const groups = useRead(() => (online ? calls.listContactGroups() : Promise.resolve([])), [online]);
  const [chosen, setChosen] = useState<string | null>(null);
  const [name, setName] = useState('');
  const [description, setDescription] = useState('');
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  if (!online) return <p className="hint">{translate('Groups need a connection.')}</p>;
  const create = async () => {
    setBusy(true);
    setFailure(null);
    try {
      const body: { name: string; description?: string } = { name: name.trim() };
      if (description.trim()) body.description = description.trim();
      const made = await calls.createContactGroup(body);
      if (made?.id) setChosen(made.id);
      setName('');
      setDescription('');
      groups.again();
    } catch (e) {
      setFailure(messageOf(e, 'Could not create the group'));
    } finally { setBusy(false); }
  };
  const group = groups.data?.find((g) => g.id === chosen) ?? null;
  return (
    <div className="party-groups-tab" style={{ display: 'grid', gridTemplateColumns: 'minmax(240px, 1fr) minmax(300px, 2fr)', gap: 16, alignItems: 'start' }}>
      <div>
        <section className="card" aria-label={translate('New group')} style={{ padding: 14, marginBottom: 12 }}>
          <h4 style={{ margin: 0 }}>{translate('New group')}</h4>
          <input aria-label={translate('Group name')} placeholder={translate('Wholesale buyers')} value={name} onChange={(e) => setName(e.target.value)} />
          <input aria-label={translate('Group description')} placeholder={translate('What it is for (optional)')} value={description} onChange={(e) => setDescription(e.target.value)} />
          <button type="button" className="btn primary" disabled={busy || !name.trim()} onClick={() => void create()}>{translate(busy ? 'Creating…' : 'Create group')}</button>
          {failure && <p role="alert">{failure}</p>}
        </section>
        {groups.error ? <p role="alert">{groups.error}</p> : !groups.data ? <Skeleton /> : !groups.data.length ? <p className="hint">{translate('No groups yet.')}</p> : (
          <div style={{ display: 'grid', gap: 6 }}>
            {groups.data.map((g) => (
              <button key={g.id} type="button" className="btn group-pick" aria-pressed={g.id === chosen} onClick={() => setChosen(g.id)}
                style={{ textAlign: 'left', border: g.id === chosen ? '2px solid var(--vq-accent)' : undefined }}>
                <div>{g.name}</div><div className="muted" style={{ fontSize: 11.5 }}>{memberLine(g)}</div>
              </button>
            ))}
          </div>
        )}
      </div>
      <div>
        {group ? <GroupMembers key={group.id} group={group} calls={calls} onChanged={groups.again} onDeleted={() => { setChosen(null); groups.again(); }} />
          : groups.data?.length ? <p className="hint">{translate('Pick a group to see and change who is in it.')}</p> : null}
      </div>
    </div>
  );
}
