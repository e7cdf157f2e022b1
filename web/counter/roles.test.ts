import { describe, expect, it } from 'vitest';
import { actionCell, approversFor, decideAction, floorToolsFor, isFloorRole, POS_ACTIONS, type StaffRow } from './roles';

const rules = { managerPinFor: ['void', 'refund', 'discountOverCap'] as ('void' | 'refund' | 'discountOverCap')[] };
const staff: StaffRow[] = [
  { id: 'a', name: 'Hetal', posRole: 'manager', pin: { salt: '00', hash: '00', iterations: 1 }, isActive: true },
  { id: 'b', name: 'Kiran', posRole: 'cashier', pin: { salt: '00', hash: '00', iterations: 1 }, isActive: true },
  { id: 'c', name: 'Old', posRole: 'admin', pin: { salt: '00', hash: '00', iterations: 1 }, isActive: false },
  { id: 'd', name: 'NoPin', posRole: 'admin', pin: null, isActive: true },
];

describe('role matrix and guard outcomes', () => {
  // [role, action, noPinStaff, rules lists it?, has approver, answer]
  it.each([
    ['cashier', 'void', false, true, true, 'pin'],
    ['cashier', 'refund', false, true, true, 'pin'],
    ['cashier', 'discountOverCap', false, true, true, 'pin'],
    ['cashier', 'priceChange', false, true, true, 'yes'],
    ['cashier', 'openDrawer', false, true, true, 'yes'],
    ['cashier', 'deleteLine', false, true, true, 'yes'],
    ['cashier', 'void', false, true, false, 'yes'],
    ['cashier', 'void', false, false, true, 'yes'],
    ['cashier', 'stockCount', false, true, true, 'no'],
    ['cashier', 'seeCost', false, true, true, 'no'],
    ['manager', 'void', false, true, true, 'yes'],
    ['manager', 'approveCount', false, true, true, 'no'],
    ['admin', 'approveCount', false, true, true, 'yes'],
    ['floor', 'sell', false, true, true, 'no'],
    ['floor', 'editItemPrice', false, true, true, 'pin'],
    ['floor', 'editItemPrice', false, true, false, 'no'],
    ['floor', 'priceCheck', false, true, true, 'yes'],
    ['boss', 'sell', false, true, true, 'no'],
    ['boss', 'priceCheck', false, true, true, 'no'],
    [null, 'approveCount', true, true, true, 'yes'],
    [null, 'void', true, true, true, 'yes'],
    ['cashier', 'fly', false, true, true, 'no'],
    ['cashier', 'toString', false, true, true, 'no'],
  ])('%s / %s (no PIN staff %s, listed %s, approver %s) → %s', (role, action, noPin, listed, approver, want) => {
    const r = listed ? rules : { managerPinFor: [] };
    expect(decideAction({ role, noPinStaff: noPin }, action, r, approver)).toBe(want);
  });

  it('every action of the matrix has a cell per role, and an unknown role without PIN staff gets the admin column', () => {
    for (const a of Object.keys(POS_ACTIONS)) expect(actionCell('someone', a, true)).toBe(actionCell('admin', a, false));
  });

  it('approvers are active managers or admins with a PIN whose own cell is yes', () => {
    expect(approversFor(staff, 'void').map((s) => s.id)).toEqual(['a']);
    expect(approversFor(staff, 'approveCount').map((s) => s.id)).toEqual([]);
  });

  it('floor role and floor tools', () => {
    expect(isFloorRole({ role: 'floor', noPinStaff: false })).toBe(true);
    expect(isFloorRole({ role: 'cashier', noPinStaff: false })).toBe(false);
    expect(isFloorRole({ role: 'boss', noPinStaff: false })).toBe(true);
    expect(floorToolsFor('kirana', [], { role: 'floor', noPinStaff: false })).toEqual(['priceCheck', 'stockCount', 'labelList', 'addItem', 'addCustomer']);
    expect(floorToolsFor('kirana', [], { role: 'cashier', noPinStaff: false })).toEqual(['priceCheck', 'labelList', 'addCustomer']);
    expect(floorToolsFor('kirana', [], { role: 'boss', noPinStaff: false })).toEqual([]);
    expect(floorToolsFor('restaurant', [], { role: 'floor', noPinStaff: false })).toEqual(['addCustomer', 'priceCheck']);
  });
});
