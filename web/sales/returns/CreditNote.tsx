// The credit-note desk: the list, one note, or the return form, as the route says.
import { documentCalls } from '../../cloud/endpoints/catalogue';
import { markText, translate } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import type { Route, DeskBusiness } from '../../shell/frame/route';
import { useOnline } from '../../shell/state/hooks';
import { useLoad } from '../../shell/state/useLoad';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { StatusPill } from '../../billing/editor/layout';
import { tradeWord } from '../../trades/vocabulary';
import { SalesDeskList, buyerOf, deskModeOf } from '../kit';
import { CreditNoteView } from './CreditNoteView';
import { ReturnForm } from './ReturnForm';
import type { CreditNoteDoc } from './types';

const TABS = [
  { value: 'all', label: markText('All') }, { value: 'DRAFT', label: markText('Draft') }, { value: 'ISSUED', label: markText('Issued') },
  { value: 'CANCELLED', label: markText('Cancelled') },
] as const;

function CreditNoteList({ title, go, business, onSignedOut }: { title?: string; go: (r: Route) => void; business: DeskBusiness | null; onSignedOut: () => void }) {
  const trade = business?.industryType ?? null;
  const word = (k: string) => translate(tradeWord(trade, k));
  return (
    <SalesDeskList<CreditNoteDoc> title={title || translate('Credit Notes')} explain={word('returnsAbout')} noun={translate('Credit notes')}
      newLabel={word('newReturn')} onNew={() => go({ name: 'creditNote', mode: 'new' })}
      tabs={TABS.map((t) => ({ value: t.value, label: translate(t.label) }))}
      load={(q) => documentCalls.listCreditNotes(q)}
      heads={[translate('Credit note'), translate('Customer'), translate('Reason'), translate('Amount'), translate('Status'), '']}
      rowKey={(n) => n.id} onOpen={(n) => go({ name: 'creditNote', id: n.id })} onSignedOut={onSignedOut}
      empty={{ glyph: '↩', title: word('noReturns'), body: word('noReturnsBody') }}
      row={(n) => (<>
        <td><div style={{ fontWeight: 600 }}>{n.creditNoteNumber ?? translate('— draft —')}</div><div className="muted" style={{ fontSize: 12 }}>{n.creditNoteDate ?? ''}</div></td>
        <td>{buyerOf(n.buyerSnapshot).name}</td>
        <td>{n.reason ? translate(n.reason) : ''}</td>
        <td className="num">{formatMoney(n.totalPaise ?? 0)}</td>
        <td><StatusPill status={n.status} /></td>
        <td onClick={(e) => e.stopPropagation()}>
          {n.status === 'DRAFT'
            ? <button type="button" className="btn ghost" onClick={() => go({ name: 'creditNote', id: n.id, mode: 'edit' })}>{translate('Edit')}</button>
            : n.originalInvoiceId && <button type="button" className="btn ghost" onClick={() => go({ name: 'invoice', id: n.originalInvoiceId! })}>{translate('Open the invoice')}</button>}
        </td>
      </>)} />
  );
}

function EditNote({ id, go, business, onSignedOut, online }: { id: string; go: (r: Route) => void; business: DeskBusiness | null; onSignedOut: () => void; online: boolean }) {
  const load = useLoad<CreditNoteDoc>(() => documentCalls.getCreditNote(id) as Promise<CreditNoteDoc>, [id], onSignedOut);
  if (!load.data) return <div className="page">{load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <SkeletonRows count={4} />}</div>;
  return <ReturnForm note={load.data} business={business} go={go} onSignedOut={onSignedOut} online={online} />;
}

export function CreditNote({ route, title, go, business, onSignedOut }: { route: Route; title?: string; go: (r: Route) => void; business: DeskBusiness | null; onSignedOut: () => void }) {
  const online = useOnline();
  const mode = deskModeOf(route);
  if (mode === 'new') return <ReturnForm key={route.invoiceId ?? 'new'} invoiceId={route.invoiceId ?? null} business={business} go={go} onSignedOut={onSignedOut} online={online} />;
  if (mode === 'edit') return <EditNote key={route.id} id={route.id!} business={business} go={go} onSignedOut={onSignedOut} online={online} />;
  if (mode === 'view') return <CreditNoteView key={route.id} id={route.id!} business={business} go={go} onSignedOut={onSignedOut} />;
  return <div className="page"><CreditNoteList title={title} go={go} business={business} onSignedOut={onSignedOut} /></div>;
}
