// Whether mail to a party's address came back: "complained" (marked as spam), "bounced", or null.
export function emailBounceOf(p: Record<string, unknown>): 'complained' | 'bounced' | null {
  const email = String(p.email ?? '').trim().toLowerCase();
  if (!email || email !== String(p.emailBouncedAddress ?? '').trim().toLowerCase()) return null;
  return p.emailBounceReason === 'complained' ? 'complained' : 'bounced';
}
