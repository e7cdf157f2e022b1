// Why a restaurant change is refused. Reasons stay in English where they are made (the screens show
// them as they are, the cloud sends the same sentences); the change banner translates kept ones.
import { fill, markText, translateServer, translateWith } from '../../i18n/translate';

export const REFUSED = {
  needType: markText('A new order needs its type'),
  needTable: markText('A table order needs its table'),
  tableRemoved: markText('That table was removed'),
  canPrint: markText('Only someone who can bill may print or close a bill'),
  canDiscount: markText('Only someone who can bill may give a discount or add a service charge'),
  closed: markText('This order is already closed'),
  canMove: markText('Only someone who can bill may move a table'),
  canMerge: markText('Only someone who can bill may merge tables'),
  kotOrderMissing: markText('The order for this KOT is not here yet'),
  dishOrderMissing: markText('The order for this dish is not here yet'),
  billedAddNew: markText('This table was already billed. Add the dish to a new order.'),
  newDishStatus: markText('A new dish starts as not sent or sent'),
  offMenu: markText('That item is not on the menu any more'),
  sayVoid: markText('Say why this dish is cancelled'),
  canVoidSent: markText('Only someone who can bill may cancel a dish already sent to the kitchen'),
  billed: markText('This table was already billed'),
  canReduce: markText('Only someone who can bill may reduce a dish already sent to the kitchen'),
  cancelWhole: markText('To remove the whole dish, cancel it with a reason'),
  sayReduce: markText('Say why the quantity is reduced'),
  canMoveDish: markText('Only someone who can bill may move dishes between tables'),
  targetBilled: markText('That table was already billed'),
} as const;

// Reasons that carry a value, each also a dictionary key.
export const REFUSED_WITH = {
  tableBusy: markText('{0} already has an open order. Add the dishes to it, or bill or merge it first.'),
  finished: markText('"{0}" is finished for today'),
  noPrice: markText('"{0}" has no price'),
} as const;

const TEMPLATES: readonly string[] = Object.values(REFUSED_WITH);

function patternOf(template: string): RegExp {
  const source = template.split('{0}').map((piece) => piece.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('(.+)');
  return new RegExp(`^${source}$`);
}
const PATTERNS = TEMPLATES.map(patternOf);

/** The English reason with its value filled in. */
export function refusalWith(template: string, value: string): string {
  return fill(template, [value]);
}

/** A kept reason in the reader's language: ours with their values, else as the cloud's messages are translated. */
export function translateRefusal(reason: string): string {
  const text = reason.trim();
  for (let i = 0; i < PATTERNS.length; i += 1) {
    const m = PATTERNS[i].exec(text);
    if (m) return translateWith(TEMPLATES[i], m[1]);
  }
  return translateServer(text);
}
