// The restaurant's sync: the batch to the cloud, its answer, the sends, kept refusals, the banner and the screens' pull.
export {
  buildRestaurantBatch, applyRestaurantReply, RESTAURANT_BATCH_LIMITS, waitingChanges, type RestaurantSyncBatch,
  type RestaurantSyncReply,
} from './batch';
export {
  sendRestaurantBatch, pushRestaurantChanges, applyRestaurantChange, applyRestaurantChangeSoon, canSendRestaurantNow,
  SEND_SOON_MS, type SendResult,
} from './send';
export {
  keepRestaurantRefusals, restaurantRefusals, clearRestaurantRefusals, onRestaurantRefusals, REFUSALS_KEY,
  type KeptRefusal,
} from './refusals';
export { RestaurantChangeBanner } from './RestaurantChangeBanner';
export { usePulledNow } from './usePulledNow';
