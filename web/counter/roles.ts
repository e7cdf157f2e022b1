// Counter roles and the action matrix: whether an action runs, needs a manager's PIN, or is refused.
import { markText } from '../i18n/translate';
import { floorToolCandidates, GUARDED_ACTIONS, type CounterRules, type FloorTool } from './config';

export type CounterRole = 'admin' | 'manager' | 'cashier' | 'floor';
export type Cell = 'yes' | 'pin' | 'no';

export const COUNTER_ROLES: readonly CounterRole[] = ['admin', 'manager', 'cashier', 'floor'];
export const ROLE_WORDS: Readonly<Record<CounterRole, string>> = {
  admin: markText('Admin'), manager: markText('Manager'), cashier: markText('Cashier'), floor: markText('Floor staff'),
};

type Row = { word: string; cells: readonly [Cell, Cell, Cell, Cell] };

export const POS_ACTIONS = {
  sell: { word: markText('Sell'), cells: ['yes', 'yes', 'yes', 'no'] },
  takePayment: { word: markText('Take payment'), cells: ['yes', 'yes', 'yes', 'no'] },
  holdBill: { word: markText('Hold a bill'), cells: ['yes', 'yes', 'yes', 'no'] },
  discountOverCap: { word: markText('Discount above the limit'), cells: ['yes', 'yes', 'pin', 'no'] },
  priceChange: { word: markText('Change a price'), cells: ['yes', 'yes', 'pin', 'no'] },
  void: { word: markText('Cancel a sale'), cells: ['yes', 'yes', 'pin', 'no'] },
  refund: { word: markText('Refund'), cells: ['yes', 'yes', 'pin', 'no'] },
  openDrawer: { word: markText('Open the cash drawer'), cells: ['yes', 'yes', 'pin', 'no'] },
  deleteLine: { word: markText('Delete a line'), cells: ['yes', 'yes', 'pin', 'no'] },
  closeShift: { word: markText('Close the shift'), cells: ['yes', 'yes', 'yes', 'no'] },
  priceCheck: { word: markText('Price check'), cells: ['yes', 'yes', 'yes', 'yes'] },
  addCustomer: { word: markText('Add a customer'), cells: ['yes', 'yes', 'yes', 'yes'] },
  labelList: { word: markText('Label list'), cells: ['yes', 'yes', 'yes', 'yes'] },
  stockCount: { word: markText('Stock count'), cells: ['yes', 'yes', 'no', 'yes'] },
  addItem: { word: markText('Add an item'), cells: ['yes', 'yes', 'no', 'yes'] },
  sendToCounter: { word: markText('Send to counter'), cells: ['yes', 'yes', 'no', 'yes'] },
  editItemPrice: { word: markText('Change an item’s price'), cells: ['yes', 'yes', 'no', 'pin'] },
  approveCount: { word: markText('Approve a stock count'), cells: ['yes', 'no', 'no', 'no'] },
  seeCost: { word: markText('See cost prices'), cells: ['yes', 'yes', 'no', 'no'] },
  seeReports: { word: markText('See reports'), cells: ['yes', 'yes', 'no', 'no'] },
  billHistory: { word: markText('Bill history'), cells: ['yes', 'yes', 'no', 'no'] },
} as const satisfies Record<string, Row>;

export type PosAction = keyof typeof POS_ACTIONS;

export interface CounterWho { role: string | null; noPinStaff: boolean }

/** `pinSet`: the person has a PIN whose hash the cloud keeps to itself (it is checked online only). */
export interface StaffRow { id: string; name: string; posRole: CounterRole | null; pin: unknown; pinSet?: boolean; isActive: boolean }

export function hasPin(s: StaffRow): boolean {
  return Boolean(s.pin) || s.pinSet === true;
}

function isRole(r: unknown): r is CounterRole {
  return typeof r === 'string' && (COUNTER_ROLES as readonly string[]).includes(r);
}

export function actionCell(role: string | null | undefined, action: string, noPinStaff: boolean): Cell {
  const row = (POS_ACTIONS as Record<string, Row>)[action];
  if (!row || !Object.prototype.hasOwnProperty.call(POS_ACTIONS, action)) return 'no';
  if (!isRole(role)) return noPinStaff ? row.cells[0] : 'no';
  return row.cells[COUNTER_ROLES.indexOf(role)];
}

export function decideAction(who: CounterWho, action: string, rules: Pick<CounterRules, 'managerPinFor'>, hasApprover: boolean): Cell {
  const cell = actionCell(who.role, action, who.noPinStaff);
  if (cell !== 'pin') return cell;
  if (who.role === 'cashier' && (GUARDED_ACTIONS as readonly string[]).includes(action)) {
    return (rules.managerPinFor as readonly string[]).includes(action) && hasApprover ? 'pin' : 'yes';
  }
  return hasApprover ? 'pin' : 'no';
}

export function approversFor<T extends StaffRow>(staff: readonly T[], action: string): T[] {
  return staff.filter((s) => s.isActive && hasPin(s) && (s.posRole === 'manager' || s.posRole === 'admin')
    && actionCell(s.posRole, action, false) === 'yes');
}

export function isFloorRole(who: CounterWho): boolean {
  return actionCell(who.role, 'sell', who.noPinStaff) === 'no';
}

const FLOOR_TOOLS: readonly FloorTool[] = ['priceCheck', 'labelList', 'stockCount', 'addItem', 'addCustomer'];

export function floorToolsFor(trade: string | null | undefined, sections: readonly string[], who: CounterWho): FloorTool[] {
  return floorToolCandidates(trade, sections)
    .filter((t): t is FloorTool => (FLOOR_TOOLS as readonly string[]).includes(t))
    .filter((t) => actionCell(who.role, t, who.noPinStaff) !== 'no');
}

export function actionWord(action: string): string {
  return (POS_ACTIONS as Record<string, Row>)[action]?.word ?? action;
}
