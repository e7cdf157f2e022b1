import { describe, expect, it } from 'vitest';
import { QUEUE_RULES, isKeptReadPath, isQueueableWrite, queueRule, writeLabel } from './rules';

describe('kept reads and queue rules', () => {
  it.each([
    ['/rentals', true], ['/rentals?page=2&q=tent', true], ['/rentals/r1', true], ['/rentals/availability', false],
    ['/rentals/calendar', false], ['/rentals/due-back', true], ['/rentals/r1/extra', false],
    ['/dairy/cycles/preview', true], ['/dairy/cycles/c9', true], ['/dairy/cycles/sheet', false],
    ['/fleet/hire-bills/h1', true], ['/fleet/trips/t1/available-lrs', true], ['/fleet/trips/t1/other', false],
    ['/mandi/farmers/f1', true], ['/contract-projects/gov/rate-books/b1/items', true],
    ['/inventory/batches?productId=p1', true], ['/inventory/batches/summary', false], ['/invoices', false], ['/', false],
  ])('GET %s is kept: %s', (path, kept) => {
    expect(isKeptReadPath(path)).toBe(kept);
  });

  it.each([
    ['POST', '/rentals/r1/return', 'Rental return', false],
    ['post', '/rentals?x=1', 'New rental booking', true],
    ['PATCH', '/enrolments/e1', 'Change an enrolment', false],
    ['POST', '/amc/visits/v1/skip', 'AMC visit closed', false],
    ['POST', '/realty/units/u1/cancel-booking', 'Unit booking', false],
    ['PUT', '/care/settings/vet', 'Procedure list', false],
    ['POST', '/contract-projects/gov/rate-books/b1/active', 'Rate book on or off', false],
    ['POST', '/inventory/stock-entries', 'Stock in / out', true],
    ['POST', '/inventory/transfers', 'Stock moved between godowns', true],
  ])('%s %s waits as "%s"', (method, path, label, create) => {
    expect(isQueueableWrite(method, path)).toBe(true);
    expect(writeLabel(method, path)).toBe(label);
    expect(Boolean(queueRule(method, path)?.create)).toBe(create);
  });

  it('queues no other method or path, and labels an unlisted write "Change"', () => {
    expect([isQueueableWrite('GET', '/rentals'), isQueueableWrite('DELETE', '/rentals/r1'), isQueueableWrite('POST', '/invoices')])
      .toEqual([false, false, false]);
    expect(writeLabel('POST', '/invoices')).toBe('Change');
    expect(QUEUE_RULES).toHaveLength(110);
  });
});

describe('the queue rules beside the endpoint catalogue', () => {
  it('queue exactly the writes the catalogue marks as queueable', async () => {
    const { CATALOGUE_OPERATIONS } = await import('../endpoints/catalogue');
    // A "{id}" of the catalogue stands for any one segment; the procedure lists name theirs.
    const queues = (method: string, path: string) => ['x', 'dental'].some((id) => isQueueableWrite(method, path.replaceAll('{id}', id)));
    const differ = CATALOGUE_OPERATIONS.filter((o) => o.method !== 'GET' && queues(o.method, o.path) !== o.queueable)
      .map((o) => `${o.method} ${o.path} (${o.queueable ? 'queueable' : 'sent only'})`);
    expect(differ).toEqual([]);
  });
});
