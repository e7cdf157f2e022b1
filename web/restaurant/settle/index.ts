// Settling a running order: the split checks, the request to the cloud, the bill made offline and
// the settle panel.
export * from './splits';
export * from './request';
export { walkInContact, phoneKey, WALK_IN_CUSTOMER } from './walkIn';
export { settleOffline, resumeOfflineSettles, settleMarkOf, offlineBillLines, type OfflineSettle, type SettleMark, type SettleProduct } from './offline';
export { settleOnline, attemptFor, type SettleAttempt } from './online';
export { SettlePanel, SettleOrderPanel, type SettlePanelProps } from './SettlePanel';
