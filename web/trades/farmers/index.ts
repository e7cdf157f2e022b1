// The farmer kit the trade desks that buy from farmers or collect at the door share.
export { FarmerForm, ACCOUNT_NOT_SAVED, type FarmerFormProps } from './FarmerForm';
export { farmerParty, farmerProblems, farmerCanSave, EMPTY_FARMER, type FarmerFields } from './farmerRules';
export { collectionSheetCsv, collectionSheetHtml, sheetDueTotal, plainAmount, keptAreas,
  type CollectionSheet, type CollectionArea, type CollectionRow, type CollectionSheetLabels, type BillState } from './collectionSheet';
