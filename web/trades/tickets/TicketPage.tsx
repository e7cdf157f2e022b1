// A ticket's page on every ticket desk: its number as heading with the way back to the list, the
// offline notice and the page's error line above the desk's own cards; and the bill lines of the
// status card, each opening its invoice ("Draft" until it is issued).
import type { ReactNode } from 'react';
import { translate } from '../../i18n/translate';
import type { Route } from '../../shell/frame/route';
import { OfflineNotice } from '../desk/OfflineNotice';

export function TicketPage({ heading, backLabel, onBack, offlineWhat, error, children }: {
  heading: string; backLabel: string; onBack: () => void; offlineWhat: string; error: string | null; children: ReactNode;
}) {
  return (
    <div className="tk-desk">
      <div className="between" style={{ gap: 12, flexWrap: 'wrap' }}>
        <h2 style={{ margin: 0 }}>{heading}</h2>
        <button type="button" className="btn" onClick={onBack}>{backLabel}</button>
      </div>
      <OfflineNotice what={offlineWhat} />
      {error && <div className="error" role="alert">{error}</div>}
      {children}
    </div>
  );
}

export function BillLines({ invoices, go }: { invoices: readonly { id: string; invoiceNumber: string | null }[]; go: (r: Route) => void }) {
  if (!invoices.length) return null;
  return (
    <>
      {invoices.map((inv) => (
        <div key={inv.id} className="row" style={{ gap: 8, alignItems: 'center' }} data-bill>
          <span className="muted">{translate('Bill')}</span>
          <button type="button" className="btn link" onClick={() => go({ name: 'invoice', id: inv.id })}>{inv.invoiceNumber ?? translate('Draft')}</button>
        </div>
      ))}
    </>
  );
}
