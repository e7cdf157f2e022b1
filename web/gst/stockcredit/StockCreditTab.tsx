// The "Stock credit" tab: credit on lost stock, and the stock credit of a change of GST status.
// The two cards work alone.
import { LostStockCard } from './LostStockCard';
import { StatusChangeCard } from './StatusChangeCard';

export function StockCreditTab({ onSignedOut, now }: { onSignedOut: () => void; now?: () => number }) {
  return (
    <>
      <LostStockCard onSignedOut={onSignedOut} now={now} />
      <StatusChangeCard onSignedOut={onSignedOut} now={now} />
    </>
  );
}
