// The restaurant desks, loaded as a module of their own the first time one of them is shown.
export { Tables } from './floor/Tables';
export { BookingsPanel } from './floor/BookingsPanel';
export { DeliveryAppChip, OrderFromPicker } from './floor/DeliveryApps';
export {
  APP_ORDER_REF, DELIVERY_APPS, compareNatural, deliveryAppName, guestFlagText, sortAreas, sortTables, tableLabel,
} from './floor/floorRules';
export { kitchenBeep, kitchenSoundOn } from './floor/sound';
export { useDeliveryApps, useFloor } from './floor/useFloor';
export * from './tickets';
export { RunningOrder } from './running/RunningOrder';
export { Kitchen } from './kitchen/Kitchen';
