import { describe, expect, it } from 'vitest';
import { cycleLabel, planState, runActions, templateBody, templateLines } from './plan';

describe('recurring plans', () => {
  it.each([
    ['active while isActive', { isActive: true, events: [{ type: 'CANCELLED' }] }, 'active'],
    ['paused when the newest move is a resume after a cancel', { isActive: false, events: [{ type: 'RESUMED' }, { type: 'CANCELLED' }] }, 'paused'],
    ['cancelled when the newest move is a cancel', { isActive: false, events: [{ type: 'CANCELLED' }, { type: 'PAUSED' }] }, 'cancelled'],
    ['paused with no events', { isActive: false, events: [] }, 'paused'],
    ['other events are passed over', { isActive: false, events: [{ type: 'EDITED' }, { type: 'CANCELLED' }] }, 'cancelled'],
  ] as const)('%s', (_, plan, state) => {
    expect(planState(plan as never)).toBe(state);
  });

  it('names the known cycles and shows an unknown one as its code', () => {
    expect(cycleLabel('QUARTERLY')).toEqual({ text: 'Every quarter', known: true });
    expect(cycleLabel('DAILY')).toEqual({ text: 'DAILY', known: false });
  });

  it('keeps only template lines naming an item or a service with a quantity, the quantity as text', () => {
    const lines = templateLines({ lines: [
      { productId: 'pr_milk', quantity: 30 }, { serviceItemId: 'sv_amc', quantity: '1', unitPricePaise: 50000 },
      { quantity: '2' }, { productId: '', quantity: '1' }, { productId: 'pr_x' }, 'junk', null,
    ] });
    expect(lines).toEqual([{ productId: 'pr_milk', quantity: '30' }, { serviceItemId: 'sv_amc', quantity: '1', unitPricePaise: 50000 }]);
    expect(templateLines({ lines: 'none' })).toEqual([]);
    expect(templateLines(null)).toEqual([]);
  });

  it('saves the template with the keys the form does not show, and drops an emptied note and price list', () => {
    const saved = { lines: [], notes: 'Old', priceListId: 'pl_1', deliverySlot: 'morning' };
    const lines = [{ productId: 'pr_milk', quantity: '30' }];
    expect(templateBody(saved, lines, '  ', null)).toEqual({ lines, deliverySlot: 'morning' });
    expect(templateBody(saved, lines, ' Ring twice ', 'pl_2')).toEqual({ lines, deliverySlot: 'morning', notes: 'Ring twice', priceListId: 'pl_2' });
  });

  it.each([
    ['a made run opens its draft only', { status: 'DRAFT_CREATED', invoiceId: 'in_1' }, ['open']],
    ['a made run without its bill offers nothing', { status: 'DRAFT_CREATED', invoiceId: null }, []],
    ['a failed run is made now or retried', { status: 'FAILED', invoiceId: null }, ['generate', 'retry']],
    ['a scheduled run is made now', { status: 'SCHEDULED' }, ['generate']],
    ['a cancelled run offers nothing', { status: 'CANCELLED' }, []],
  ] as const)('%s', (_, run, actions) => {
    expect(runActions(run)).toEqual(actions);
  });
});
