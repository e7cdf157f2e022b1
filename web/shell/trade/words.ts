// The screen words of a trade with its sections, as the trade profiles give them.
export type ScreenWords = Partial<Record<'items' | 'creditNote' | 'customers' | 'suppliers' | 'collection' | 'salesOrders' | 'challans' | 'stock' | 'aliasExample', string>>;
export type EnrolWords = { list?: string; plans?: string; [word: string]: string | undefined };

export function tradeVocabulary(_trade: string, _sections: readonly string[]): { words: ScreenWords; enrol?: EnrolWords } {
  return { words: {} };
}
