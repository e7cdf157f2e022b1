import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { envelope, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { createScheduler } from '../../cloud/scheduler';
import { resetTransportForTests, useScheduler } from '../../cloud/transport';
import { setTrade } from '../../trades/tradeStore';
import { ProjectSelect, projectPatch } from './project';

let seen: SeenRequest[];
let reply: () => Response | Promise<Response>;

beforeEach(() => {
  localStorage.clear();
  resetTransportForTests();
  resetSessionForTests();
  let t = 0;
  useScheduler(createScheduler({ now: () => t, sleep: async (ms) => { t += ms; }, setTimer: (fn, ms) => { t += ms; queueMicrotask(fn); return 0; }, clearTimer: () => undefined }));
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
  setTrade('contractor');
  reply = () => envelope({ items: [{ id: 'cp_1', code: 'PRJ-1', name: 'Shah Villa' }, { id: 'cp_2', code: null, name: 'Ring road culvert' }] });
  ({ seen } = fakeFetch((req) => (req.path.startsWith('/contract-projects') ? reply() : envelope({}))));
});
afterEach(() => { cleanup(); vi.restoreAllMocks(); });

const flush = async () => { for (let i = 0; i < 6; i++) await act(async () => { await new Promise((r) => setTimeout(r, 0)); }); };
const options = () => Array.from((screen.getByRole('combobox') as HTMLSelectElement).options).map((o) => [o.value, o.textContent]);

describe('the project part of a save', () => {
  it.each([
    ['cp_1', false, { contractProjectId: 'cp_1' }],
    ['cp_1', true, { contractProjectId: 'cp_1' }],
    [null, true, { contractProjectId: null }],
    ['', true, { contractProjectId: null }],
    [null, false, {}],
    [undefined, false, {}],
  ])('project %s, editing %s', (id, editing, patch) => {
    expect(projectPatch(id, editing)).toEqual(patch);
  });
});

describe('the project select', () => {
  it('lists the open projects as code and name, and hands on the chosen id or null', async () => {
    const onChange = vi.fn();
    render(<ProjectSelect id="p" label="Material goes to project / site" value={null} onChange={onChange} />);
    expect(options()).toEqual([['', 'Reading projects…']]);
    await flush();
    expect(options()).toEqual([['', 'No project / site'], ['cp_1', 'PRJ-1 · Shah Villa'], ['cp_2', 'Ring road culvert']]);
    expect(new URL(seen[0].url, 'http://x').searchParams.get('status')).toBe('open');
    fireEvent.change(screen.getByLabelText('Material goes to project / site'), { target: { value: 'cp_2' } });
    fireEvent.change(screen.getByLabelText('Material goes to project / site'), { target: { value: '' } });
    expect(onChange.mock.calls).toEqual([['cp_2'], [null]]);
  }, 20_000);

  it.each([
    ['offline', () => Promise.reject(new TypeError('Failed to fetch'))],
    ['no projects yet', () => envelope({ items: [] })],
  ])('%s: only the empty choice, and a chosen project is kept as the first option', async (_, failing) => {
    reply = failing;
    render(<ProjectSelect id="p" value="cp_9" onChange={() => undefined} />);
    await flush();
    expect(options()).toEqual([['cp_9', 'cp_9'], ['', 'No project / site']]);
    expect((screen.getByLabelText('Project / site') as HTMLSelectElement).value).toBe('cp_9');
  }, 20_000);

  it('is not shown, and reads nothing, in a trade without contract projects', async () => {
    setTrade('kirana');
    const { container } = render(<ProjectSelect id="p" value={null} onChange={() => undefined} />);
    await flush();
    expect(container.innerHTML).toBe('');
    expect(seen.filter((r) => r.path.startsWith('/contract-projects'))).toEqual([]);
  }, 20_000);
});
