// The endpoint catalogue: screens call these, never apiRequest with a path of their own.
export * from './businesses';
export * from './contacts';
export * from './counter';
export * from './devices';
export * from './files';
export * from './generic';
export * from './invoices';
export * from './lookups';
export * from './payments';
export * from './products';
export * from './receipts';
export * from './releases';
export * from './stock';
export { itemsOf, MAX_PAGES, readAllPages, type ListReply, type Pagination } from './request';
