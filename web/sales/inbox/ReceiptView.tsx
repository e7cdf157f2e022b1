// A payment's receipt as it was made: the receipt's own snapshot of the figures, never the
// payment's state now.
import { translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney } from '../../shell/format';
import { payModeLabel } from '../../messaging/shareTexts';
import { receivedPaise, tdsLine, type PaymentReceipt } from './words';

export function PaymentReceiptView({ receipt, onBack }: { receipt: PaymentReceipt; onBack: () => void }) {
  const s = receipt.documentSnapshot ?? {};
  const tds = tdsLine(s);
  const mode = [payModeLabel(s.source), (s.reference ?? '').trim()].filter(Boolean).join(' · ');
  return (
    <div className="sales-desk payment-receipt">
      <div className="row" style={{ alignItems: 'center', gap: 10, marginBottom: 14 }}>
        <h1 style={{ fontSize: 26, margin: 0, flex: 1 }}>{translate('Payment receipt')}</h1>
        <button type="button" className="btn" onClick={onBack}>{translate('← Back')}</button>
        <button type="button" className="btn primary" onClick={() => window.print()}>{translate('Print')}</button>
      </div>
      <div className="card doc-paper" style={{ padding: 24, maxWidth: 640 }}>
        <div style={{ fontWeight: 700, letterSpacing: 2 }}>{translate('RECEIPT')}</div>
        <div className="row" style={{ justifyContent: 'space-between', marginTop: 6 }}>
          <span>{receipt.receiptNumber ? `${translate('No')} ${receipt.receiptNumber}` : ''}</span>
          <span>{s.receivedAt ? dateText(s.receivedAt) : ''}</span>
        </div>
        <div style={{ marginTop: 12 }}>
          <span className="muted">{translate('Received from')}</span> <b>{(s.payerName ?? '').trim() || '—'}</b>
        </div>
        <div style={{ fontSize: 32, fontWeight: 700, margin: '12px 0' }}>{formatMoney(receivedPaise(s))}</div>
        {tds && <div>{tds}</div>}
        {mode && <div className="muted">{mode}</div>}
        <table className="table" style={{ width: '100%', marginTop: 12 }}>
          <thead><tr><th>{translate('Against invoice')}</th><th className="num">{translate('Amount')}</th><th className="num">{translate('Balance after')}</th></tr></thead>
          <tbody>
            {(s.allocations ?? []).map((a, i) => (
              <tr key={a.invoiceId ?? i}>
                <td>{a.invoiceNumber || '—'}{a.raBillNumber ? ` · ${translateWith('RA bill {0}', a.raBillNumber)}` : ''}</td>
                <td className="num">{formatMoney(a.amountPaise ?? 0)}</td>
                <td className="num">{a.balanceDuePaise == null ? '—' : formatMoney(a.balanceDuePaise)}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <div className="muted" style={{ fontSize: 12, marginTop: 12 }}>
          {translateWith('Generated {0}. Figures as recorded when this receipt was made.', receipt.createdAt ? dateText(receipt.createdAt) : '—')}
        </div>
      </div>
    </div>
  );
}
