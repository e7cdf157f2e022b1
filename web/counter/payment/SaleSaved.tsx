// "Sale saved": what the clerk tells the customer, the bill's number, and the print rule. Lives
// beside the sale screen so it stays up after the payment dialog and the cart are gone.
import { useEffect, useRef, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { Modal } from '../../shell/kit/Modal';
import { formatMoney } from '../../shell/format';
import { printSaleInBackground, type CounterPrintStatus } from '../../print/printing';
import { OfflineReceipt } from '../../print/OfflineReceipt';
import { PrintShareCard } from '../../print/share';
import type { CounterRules } from '../config';
import type { SaleResult } from './sale';
import { scanBurst } from '../scanBurst';

export function SaleSaved({ result, rule, business, customer, onNewSale, onScan }: {
  result: SaleResult; rule: CounterRules['printAfterPay']; business: unknown; onNewSale: () => void;
  /** The sale's customer, whose phone and e-mail the share card offers. */
  customer?: { displayName?: string; name?: string; phone?: string; email?: unknown } | null;
  /** A scanner's whole code typed while this shows: the next sale starts with it. */
  onScan?: (code: string) => void;
}) {
  const [status, setStatus] = useState<CounterPrintStatus | null>(null);
  const [receipt, setReceipt] = useState(false);
  const [sharing, setSharing] = useState(false);
  const started = useRef(false);
  const practice = !result.bill && !result.server;

  function print() {
    if (result.server) printSaleInBackground(result.server.id, setStatus, { paidInCash: result.paidInCash === true });
    else if (result.bill) setReceipt(true);
  }

  // "always" prints at once, in the background: the next sale never waits for the printer.
  useEffect(() => {
    if (rule === 'always' && !practice && !started.current) { started.current = true; print(); }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // Taken before the focused button sees it, so a scan's Enter never presses "New sale" as well.
  const scanRef = useRef(onScan);
  scanRef.current = onScan;
  useEffect(() => {
    if (receipt) return;
    const burst = scanBurst();
    const onKey = (e: KeyboardEvent) => {
      if (e.isComposing || !scanRef.current) return;
      const step = burst.feed({ key: e.key, time: e.timeStamp, ctrlKey: e.ctrlKey, altKey: e.altKey, metaKey: e.metaKey });
      if (!step) return;
      e.preventDefault();
      e.stopPropagation();
      if (step.kind === 'scan') scanRef.current(step.code);
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [receipt]);

  const billLine = practice ? translate('Practice sale: nothing was saved.')
    : result.server ? (result.server.number ? translateWith('Bill {0}', result.server.number) : translate('The bill is issued.'))
      : result.bill?.invoiceNumber ? translateWith('Bill {0}', result.bill.invoiceNumber)
        : result.wasOnline ? translate('The bill is saved. Its number comes in a moment.') : translate('The bill gets its number when the internet is back.');

  // Over the counter, as a dialog of its own: the counter underneath keeps its layout.
  if (receipt && result.bill) {
    return (
      <Modal title={translate('Receipt')} onClose={() => setReceipt(false)}>
        <OfflineReceipt business={business as never} bill={result.bill as never} onClose={() => setReceipt(false)} />
      </Modal>
    );
  }
  return (
    <Modal title={translate('Sale saved')} onClose={onNewSale} wide={sharing}>
      <div data-testid="sale-saved" style={{ display: 'flex', flexDirection: 'column', gap: 8 }}>
        <p><span>{translate('Total')}</span> <strong>{formatMoney(result.totalPaise)}</strong></p>
        {result.mode === 'CASH' && result.changePaise > 0 && <p className="pay-change">{translateWith('Change to give: {0}', formatMoney(result.changePaise))}</p>}
        <p className="sale-bill">{billLine}</p>
        {status && <p role="status">{status.state === 'printing' ? translate('Printing…') : status.text || translate('Could not print')}</p>}
        <div className="pos-save">
          {rule !== 'never' && !practice && <button type="button" className="btn" onClick={print}>{translate('Print / share')}</button>}
          {result.server?.number && !sharing && <button type="button" className="btn" onClick={() => setSharing(true)}>{translate('Share')}</button>}
          <button type="button" className="btn primary" autoFocus onClick={onNewSale}>{translate('New sale')}</button>
        </div>
        {sharing && result.server?.number && (
          <PrintShareCard documentType="INVOICE" documentId={result.server.id} documentNumber={result.server.number} totalPaise={result.totalPaise}
            customerName={customer?.displayName || customer?.name || null} customerPhone={customer?.phone ?? null}
            customerEmail={typeof customer?.email === 'string' ? customer.email : null} />
        )}
      </div>
    </Modal>
  );
}
