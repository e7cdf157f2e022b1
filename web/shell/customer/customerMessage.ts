// A display trusts nothing it hears on the channel: a message becomes a state only when its kind
// is known and every field has its type; the UPI code only as checked path data.
import { safeQr, type CustomerLine, type CustomerScreenMessage } from '../../counter/customerFeed';

const text = (v: unknown): v is string => typeof v === 'string';
const textOrNull = (v: unknown): string | null | undefined => (v === null ? null : text(v) ? v : undefined);

function lines(v: unknown): CustomerLine[] | null {
  if (!Array.isArray(v)) return null;
  const out: CustomerLine[] = [];
  for (const l of v) {
    if (!l || typeof l !== 'object') return null;
    const { name, qty, amount } = l as Record<string, unknown>;
    const a = textOrNull(amount);
    if (!text(name) || !text(qty) || a === undefined) return null;
    out.push({ name, qty, amount: a });
  }
  return out;
}

export function readCustomerMessage(raw: unknown): CustomerScreenMessage | null {
  if (!raw || typeof raw !== 'object') return null;
  const m = raw as Record<string, unknown>;
  if (!text(m.shop)) return null;
  const shop = m.shop;
  switch (m.kind) {
    case 'idle':
      return text(m.line) ? { kind: 'idle', shop, line: m.line } : null;
    case 'cart': {
      const l = lines(m.lines);
      const dues = textOrNull(m.dues);
      return l && text(m.total) && dues !== undefined ? { kind: 'cart', shop, total: m.total, dues, lines: l } : null;
    }
    case 'pay': {
      const dues = textOrNull(m.dues);
      return text(m.total) && dues !== undefined ? { kind: 'pay', shop, total: m.total, dues, qr: safeQr(m.qr) } : null;
    }
    case 'thanks':
      return text(m.total) ? { kind: 'thanks', shop, total: m.total } : null;
    default:
      return null;
  }
}
