// The restaurant's order model: types, the rule set, the local apply and its queue, numbering,
// price rules and the floor record.
export * from './types';
export { reduceRestaurantChange, type ReduceResult } from './reduce';
export { applyRestaurantLocally, applyRestaurantInStep, restaurantContext, restaurantOrders, restaurantQueue, nextStamp } from './local';
export {
  canBillRestaurant, restaurantRole, stationFor, groupNewByStation, applyPriceRules, priceRuleApplies, mergeOrderStatus,
  keepHigherDishStatus,
} from './rules';
export {
  qtyToMillis, millisToQty, serviceChargeOf, nextDayNumber, nextTokenNumber, indiaDay, indiaMinute, usedKotNumbers,
  usedTokenNumbers, nextKotNumbers, nextOrderToken, type UsedNumber,
} from './numbers';
export { kitchenSendChange } from './kitchen';
export { readFloor, saveFloor, onFloorSaved, FLOOR_KEY } from './floor';
export { REFUSED, REFUSED_WITH, translateRefusal } from './reasons';
