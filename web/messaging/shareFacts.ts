// The facts a share text is made of, read from the cloud's preview of the document and the shop's
// record, and the shop's own WhatsApp wording. A failed read only leaves its part out.
import { listMyBusinesses, type Business } from '../cloud/endpoints/businesses';
import { currentBusinessId } from '../cloud/session';
import { previewDocument } from '../print/delivery';
import { formatMoney } from '../shell/format';
import { translate } from '../i18n/translate';
import {
  DOC_MESSAGE_KIND, DOC_TITLES, poweredByLine, shareMessage, shareWords, type ShareFacts, type ShareLine,
} from './shareTexts';
import { ownWhatsAppBody, readTemplates } from './messaging';

export interface ShareReads {
  preview: typeof previewDocument;
  businesses: () => Promise<Business[]>;
  templates: () => Promise<unknown>;
}

const liveReads: ShareReads = {
  preview: previewDocument,
  businesses: listMyBusinesses,
  templates: readTemplates,
};

function shopName(b: Business | null | undefined): string | null {
  const trade = typeof b?.tradeName === 'string' ? b.tradeName.trim() : '';
  const legal = typeof b?.legalName === 'string' ? b.legalName.trim() : '';
  return trade || legal || null;
}

async function currentShop(reads: ShareReads): Promise<Business | null> {
  try {
    const id = currentBusinessId();
    return (await reads.businesses()).find((b) => String(b.id) === id) ?? null;
  } catch {
    return null;
  }
}

export async function shareFacts(documentType: string, documentId: string, number: string | null | undefined,
  totalPaise: number | null | undefined, reads: ShareReads = liveReads): Promise<ShareFacts> {
  const [preview, shop] = await Promise.all([
    reads.preview(documentType, documentId, 'A4').catch(() => null),
    currentShop(reads),
  ]);
  const doc = (preview?.document ?? {}) as unknown as Record<string, unknown>;
  const slip = (preview?.slip ?? {}) as unknown as Record<string, unknown>;
  const total = typeof totalPaise === 'number' && totalPaise !== 0 ? totalPaise : null;
  const balance = typeof doc.balanceDuePaise === 'number' ? doc.balanceDuePaise : 0;
  const lines: ShareLine[] = (Array.isArray(doc.lines) ? doc.lines : []).map((l: Record<string, unknown>) => ({
    name: String(l?.sourceName ?? ''),
    quantity: typeof l?.quantity === 'number' || typeof l?.quantity === 'string' ? l.quantity : null,
    unit: typeof l?.unit === 'string' ? l.unit : null,
    isCharge: l?.isCharge === true,
  }));
  const payLink = typeof slip.payLink === 'string' && slip.payLink ? slip.payLink
    : typeof slip.upiUri === 'string' && slip.upiUri ? slip.upiUri : null;
  return {
    title: translate(DOC_TITLES[documentType] ?? documentType),
    number: String(number ?? ''),
    amount: total === null ? null : formatMoney(total),
    due: balance > 0 && balance !== totalPaise ? formatMoney(balance) : null,
    lines,
    payLink,
    shop: shopName(shop),
    words: shareWords(),
    powered: poweredByLine(),
  };
}

/** The message of a document for a customer: the shop's own WhatsApp wording first. None for a type without one. */
export async function customShareMessage(documentType: string, facts: { party?: string | null; number?: string | null;
  totalPaise?: number | null; link?: string | null }, reads: ShareReads = liveReads): Promise<string | null> {
  const kind = DOC_MESSAGE_KIND[documentType];
  if (!kind) return null;
  const [shop, templates] = await Promise.all([
    currentShop(reads),
    reads.templates().catch(() => null),
  ]);
  const own = ownWhatsAppBody(templates, kind);
  const total = typeof facts.totalPaise === 'number' ? facts.totalPaise : null;
  const amount = total === null ? '' : formatMoney(total).replace(/^₹\s?/, '');
  return shareMessage(kind, {
    party: facts.party, number: facts.number, link: facts.link, amount,
    shop: shopName(shop) ?? translate('our shop'),
  }, own);
}
