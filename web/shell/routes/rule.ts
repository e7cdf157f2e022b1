// The navigation rule of the counter edition: every screen opens as a desk inside the counter,
// the dashboard leads back to it, and the shop's set-up screens live in the main product.
import { markText } from '../../i18n/translate';
import type { Route } from '../frame/route';

export const MAIN_PRODUCT_SCREENS: ReadonlySet<string> = new Set([
  'settings', 'appearance', 'printSettings', 'notificationSettings', 'paymentGateway', 'connectPayments', 'devices',
  'loginSecurity', 'documents', 'labels', 'team', 'taxSettings', 'numbering', 'posSettings', 'caAccess',
  'caSuggestions', 'gstAdmin', 'archive', 'supportRestores', 'account', 'privacy', 'consent', 'compliance', 'security',
  'businessProfile', 'modules', 'integrations', 'customFields', 'mergeDuplicates', 'bulkEdit', 'dataTools', 'utilities',
  'restaurantSetup', 'gstRateChanges', 'grow', 'store', 'assistant', 'help',
]);

export const MAIN_PRODUCT_NOTE = markText('Change this in Quorvel');

export type RouteDecision = 'back' | 'notice' | 'frame';

export function counterRouteRule(name: string, openDesk: string | null): RouteDecision {
  if (name === 'dashboard' || (openDesk === 'newItem' && name === 'items')) return 'back';
  if (MAIN_PRODUCT_SCREENS.has(name)) return 'notice';
  return 'frame';
}

/** What one `go` does: the route to pass on (or none) and the frame note afterwards. */
export type Navigation = { pass: Route | null; note: string | null };

export function navigate(route: Route, current: Route): Navigation {
  if (route.name === 'counter') return { pass: route, note: null };
  const decision = counterRouteRule(route.name, current.desk?.name ?? null);
  if (decision === 'notice') return { pass: null, note: MAIN_PRODUCT_NOTE };
  if (decision === 'back') return { pass: { name: 'counter' }, note: null };
  return { pass: { name: 'counter', desk: route }, note: null };
}
