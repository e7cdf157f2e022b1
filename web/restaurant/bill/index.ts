// Restaurant bills priced on this computer: the table-goods rule, the service charge line and the
// discount checks of a table.
export {
  DEFAULT_TABLE_RATE_BPS, RESTAURANT_SAC, SERVICE_CHARGE_NAME, TABLE_GOODS_RULE, isServiceCode, priceTableBill, rateTableLine,
  tableGoodsAtDishRate, tableRateOf,
  type LineRating, type PricedTableBill, type RateOptions, type RatedTableLine, type ServiceChargeLine, type TableBillLine,
  type TableBillTerms, type TableItem,
} from './tableBill';
export {
  DISCOUNT_ABOVE_LIMIT, DISCOUNT_NEEDS_REASON, discountLimitCheck, parsePercentOrZero, parseRupeesOrZero, plainPercent,
  type DiscountAsk,
} from './discount';
