// The trade-field kit: one family of inputs every form shares (bill editor, counter lines, items,
// parties, purchases). Props of each part: the fields, the values, onChange with the whole new
// object (none when emptied), the keys a refusal named (bad), an id prefix and suggestions.
import './tradeForms.css';

export { setTradeFieldValue, filledFieldCount, addListEntries, missesPattern } from './fieldValue';
export { TradeFieldInput, type TradeFieldInputProps, type Suggestions } from './TradeFieldInput';
export {
  TradeFieldGrid, TradeFieldsChip, LineTradeFields,
  type TradeFieldsProps, type TradeFieldGridProps, type TradeFieldsChipProps, type LineTradeFieldsProps,
} from './TradeFieldGrid';
export { fieldGroups, GROUP_TITLES, type FieldGroupOf } from './groups';
export { tradeFieldsOn, useTradeFieldsOn } from './useTradeFieldsOn';
export { fieldValueText, tradeValuesText } from './valueText';
export { TradeFieldsForm, type TradeFieldsFormProps } from './TradeFieldsForm';
export { PrescriptionChip, type PrescriptionChipProps } from './PrescriptionChip';
export {
  PartyTradeFields, partyTradeForm, usePartyTradePlan,
  type PartyTradeFieldsProps, type PartyTradeForm, type PartyTradePlanState,
} from './PartyTradeFields';
