// The freight quote while the clerk types: asked 300 ms after the zone, weight or COD amount last
// changed; a change clears the shown quote at once, a reply to an older ask is dropped, and a
// failed quote shows nothing.
import { useEffect, useRef, useState } from 'react';
import { SEARCH_AFTER_MS } from '../tickets/TicketList';
import { quoteCourier } from './api';
import { quoteAsk, type Quote } from './courierRules';

export function useQuote(zone: string, weight: string, cod: string): Quote | null {
  const [quote, setQuote] = useState<Quote | null>(null);
  const asked = useRef(0);
  const ask = quoteAsk(zone, weight, cod);
  const key = ask ? `${ask.zone}|${ask.weightGrams}|${ask.codPaise}` : '';
  useEffect(() => {
    const n = ++asked.current;
    setQuote(null);
    if (!ask) return undefined;
    const t = setTimeout(() => {
      quoteCourier(ask).then((q) => { if (asked.current === n && q) setQuote(q); }, () => {});
    }, SEARCH_AFTER_MS);
    return () => clearTimeout(t);
    // Keyed on what is asked, not on the ask object made afresh each render.
  }, [key]);
  return quote;
}
