// The shop's godowns as the stock screens pick among them: the kept list first, then the cloud's.
import { useEffect, useState } from 'react';
import { getJson } from '../cloud/endpoints/request';
import { currentBusinessId } from '../cloud/session';
import { useOnline } from '../shell/state/hooks';
import { translate } from '../i18n/translate';

export interface Godown { id: string; name: string; isDefault?: boolean }
export interface GodownChoice { godowns: Godown[]; choice: string | null; setChoice: (id: string) => void; godownId: string | null }

export const godownKey = (kind: 'list' | 'choice', scope?: string) =>
  ['morvanta', 'godown', kind === 'choice' && scope ? `choice-${scope}` : kind, currentBusinessId() ?? 'none'].join('.');

/** The active godowns of a GET /godowns reply. */
export function activeGodowns(r: { items?: Array<Record<string, unknown>> } | null | undefined): Godown[] {
  return (r?.items ?? []).filter((g) => g.isActive !== false)
    .map((g) => ({ id: String(g.id), name: String(g.name ?? ''), isDefault: g.isDefault === true }));
}

/** Keeps the list the stock screens pick from. */
export function keepGodowns(list: Godown[]): void {
  try { localStorage.setItem(godownKey('list'), JSON.stringify(list)); } catch { /* ignored */ }
}

export function readList(): Godown[] {
  try {
    const v = JSON.parse(localStorage.getItem(godownKey('list')) ?? '[]');
    return Array.isArray(v) ? v.filter((g) => g && typeof g.id === 'string') : [];
  } catch {
    return [];
  }
}

function pick(list: Godown[], kept: string | null): string | null {
  if (kept && list.some((g) => g.id === kept)) return kept;
  return list.find((g) => g.isDefault)?.id ?? list[0]?.id ?? null;
}

export function useGodownChoice(scope?: string): GodownChoice {
  const online = useOnline();
  const [godowns, setGodowns] = useState<Godown[]>(readList);
  const [choice, setChoiceState] = useState<string | null>(() => {
    let kept: string | null = null;
    try { kept = localStorage.getItem(godownKey('choice', scope)); } catch { /* default */ }
    return pick(readList(), kept);
  });
  useEffect(() => {
    if (!online) return;
    let live = true;
    getJson<{ items?: Array<Record<string, unknown>> }>('/godowns').then((r) => {
      if (!live) return;
      const list = activeGodowns(r);
      keepGodowns(list);
      setGodowns(list);
      setChoiceState((c) => pick(list, c));
    }, () => undefined);
    return () => { live = false; };
  }, [online]);
  const setChoice = (id: string) => {
    setChoiceState(id);
    try { localStorage.setItem(godownKey('choice', scope), id); } catch { /* ignored */ }
  };
  return { godowns, choice, setChoice, godownId: godowns.length >= 2 ? choice : null };
}

export function GodownSelect({ g, label }: { g: GodownChoice; label: string }) {
  if (g.godowns.length < 2) return null;
  return (
    <label className="field">
      <span>{label}</span>
      <select value={g.choice ?? ''} onChange={(e) => g.setChoice(e.target.value)}>
        {g.godowns.map((d) => <option key={d.id} value={d.id}>{d.isDefault ? `${d.name} · ${translate('default')}` : d.name}</option>)}
      </select>
    </label>
  );
}
