// Permission boxes and roles. They only shape the screens: the cloud decides and enforces.
export type RoleId = 'owner' | 'admin' | 'accountant' | 'sales' | 'staff' | 'viewer' | 'captain';
export const ROLES: readonly RoleId[] = ['owner', 'admin', 'accountant', 'sales', 'staff', 'viewer', 'captain'];

export const PERMISSION_BOXES = [
  'dashboard.read', 'billing.read', 'billing.write', 'billing.cancel', 'billing.share', 'billing.adjust', 'billing.refund',
  'invoice.create', 'payments.read', 'payments.write', 'pos.read', 'contacts.read', 'contacts.write', 'contacts.edit',
  'contacts.delete', 'suppliers.read', 'catalog.read', 'catalog.write', 'inventory.read', 'inventory.write', 'purchases.read',
  'purchases.write', 'finance.read', 'finance.write', 'banking.read', 'banking.write', 'accounting.read', 'accounting.write',
  'accounting.reports', 'reports.read', 'gst.read', 'gst.file', 'data.export', 'exports.read', 'settings.read', 'modules.read',
  'documents.read', 'ai.read', 'security.read',
] as const;
export type PermissionBox = (typeof PERMISSION_BOXES)[number];

/** Allowed unless the shop's record carries a list of boxes without this one (exact match). */
export function hasBox(business: { myBoxes?: unknown } | null | undefined, boxId: string): boolean {
  if (!business || !Array.isArray(business.myBoxes)) return true;
  return business.myBoxes.includes(boxId);
}
