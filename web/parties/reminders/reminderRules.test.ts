import { describe, expect, it } from 'vitest';
import { badPlaceholder, daysFromInput, notSentReason, quietHoursSavable, reminderPill, remindAllChosen, ruleBlocksSaving, ruleForSaving, newRule } from './reminderRules';

describe('reminder rules', () => {
  it.each([
    ['Hi {{ customerName }}, pay {{amount}}', true, '{{amount}}'],
    ['short msg', true, null],
    ['Hi {{customerName}}, {{ amountDue }} by {{dueDate}}', false, null],
  ])('%s blocks saving: %s', (text, blocks, bad) => {
    expect(ruleBlocksSaving({ ...newRule(), templateBody: text })).toBe(blocks);
    expect(badPlaceholder(text)).toBe(bad);
  });

  it('saves an on-the-due-date rule with 0 days whatever the hidden field held', () => {
    expect(ruleForSaving({ ...newRule(), id: 'r1', offsetKind: 'ON_DUE', offsetDays: 7 })).toEqual(expect.objectContaining({ offsetKind: 'ON_DUE', offsetDays: 0 }));
    expect(ruleForSaving({ ...newRule(), id: 'r1' })).not.toHaveProperty('id');
  });

  it('keeps typed days between 0 and 180', () => {
    expect([daysFromInput('200'), daysFromInput('-3'), daysFromInput('x'), daysFromInput('14')]).toEqual([180, 0, 0, 14]);
  });

  it('saves quiet hours only with both times or neither', () => {
    expect([quietHoursSavable('22:00', ''), quietHoursSavable('', ''), quietHoursSavable('22:00', '07:00')]).toEqual([false, true, true]);
  });

  it('never counts a party reminded today, even when ticked', () => {
    const parties = [
      { contactId: 'a', name: 'A', balancePaise: 1, invoiceCount: 1, overduePaise: 1 },
      { contactId: 'b', name: 'B', balancePaise: 1, invoiceCount: 1, overduePaise: 1, remindedToday: true },
    ];
    expect(remindAllChosen(parties, new Set(['a', 'b']), [{ estimateId: 'q1' }], new Set(['q1']))).toEqual({ contactIds: ['a'], estimateIds: ['q1'], count: 2 });
  });

  it('reads the outcome codes and pills', () => {
    expect(notSentReason('opted_out')).toBe('Skipped — this customer opted out');
    expect(notSentReason('carrier_down_today')).toBe('Not sent — carrier down today');
    expect([reminderPill({ status: 'SENT' }).label, reminderPill({ status: 'QUEUED', skipReason: 'x' }).label, reminderPill({ status: 'QUEUED' }).label]).toEqual(['Sent', 'Not sent', 'Waiting']);
  });
});
