// A transporter's hire, repair and toll bills are supplier bills: the words that give them away
// and the purchase bill they start. The kinds' names are the purchase editor's own.
import { translate } from '../../i18n/translate';
import { SERVICE_PURCHASE_KINDS as KIND_NAMES, isTransportTrade } from '../../purchases/editor/serviceKinds';
import { categoryKey } from './categories';

export { isTransportTrade };

export type ServicePurchaseKind = (typeof KIND_NAMES)[number]['key'];

const WORDS: Readonly<Record<ServicePurchaseKind, readonly string[]>> = {
  hire: ['hire', 'rent', 'kiraya', 'bhada', 'market vehicle', 'किराया', 'भाड़ा', 'ભાડું', 'ભાડે'],
  repair: ['repair', 'garage', 'service', 'maintenance', 'mechanic', 'मरम्मत', 'સમારકામ', 'રિપેર'],
  toll: ['toll', 'fastag', 'टोल', 'ટોલ'],
};

export const SERVICE_PURCHASE_KINDS: ReadonlyArray<{ key: ServicePurchaseKind; label: string; words: readonly string[] }> =
  KIND_NAMES.map((k) => ({ ...k, words: WORDS[k.key] }));

/** The kind whose trigger word the text holds, as a whole word (plurals count); null for none. */
export function servicePurchaseKindOf(text: string | null | undefined): ServicePurchaseKind | null {
  const hay = ` ${categoryKey(text)} `;
  if (!hay.trim()) return null;
  for (const kind of SERVICE_PURCHASE_KINDS) {
    if (kind.words.some((w) => hay.includes(` ${categoryKey(w)} `))) return kind.key;
  }
  return null;
}

export interface PurchaseGuideLine {
  description: string; hsnCode: string; quantity: string; unitCost: string; gstRate: string; productId: string;
}
export interface PurchaseGuide { vendorName: string; vendorGstin: string; contactId: string; lines: PurchaseGuideLine[] }

/** The purchase bill a service expense becomes: one line of the description, quantity 1, at the amount. */
export function servicePurchaseDraft(kind: ServicePurchaseKind, description: string, amount: string): PurchaseGuide {
  const label = SERVICE_PURCHASE_KINDS.find((k) => k.key === kind)?.label ?? '';
  return {
    vendorName: '', vendorGstin: '', contactId: '',
    lines: [{ description: description.trim() || translate(label), hsnCode: '', quantity: '1', unitCost: amount.trim(), gstRate: '', productId: '' }],
  };
}
