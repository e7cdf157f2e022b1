// The challan list: status tabs over the cloud's first page, each row with its bill-by badge.
import { getLang, markText, translate, translateWith } from '../../i18n/translate';
import { formatDate } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { StatusPill } from '../../billing/editor/layout';
import { DocActionBar } from '../../print/share/DocActionBar';
import { useTrade } from '../../trades/useTrade';
import { SalesDeskList, buyerOf } from '../kit';
import { approvalBillBy, challanReasonLabel, type Challan } from './challanRules';
import { listChallans } from './calls';
import { challanWords } from './words';

const TABS = [
  { value: 'all', label: markText('All') }, { value: 'DRAFT', label: markText('Draft') },
  { value: 'DISPATCHED', label: markText('Dispatched') }, { value: 'CANCELLED', label: markText('Cancelled') },
] as const;

export const CHALLANS_NOUN = markText('Delivery challans');

/** The bill-by badge under a challan's number: only when the bill is due or soon. */
export function BillByBadge({ challan, now }: { challan: Challan; now?: number }) {
  const b = approvalBillBy(challan, now);
  if (!b || b.state === 'open') return null;
  const day = formatDate(`${b.date}T12:00:00+05:30`, getLang());
  return (
    <div style={{ color: 'var(--vq-danger)', fontSize: 12, fontWeight: 600 }}>
      {b.state === 'due' ? translateWith('Bill was due on {0}', day) : translateWith('Bill it by {0}', day)}
    </div>
  );
}

export function ChallanList({ go, onSignedOut }: { go: (r: Route) => void; onSignedOut?: () => void }) {
  const trade = useTrade();
  const words = challanWords(trade.trade);
  const lang = getLang();
  return (
    <SalesDeskList<Challan>
      title={words.title}
      explain={translate('Goods sent out without a bill — on approval, job work or exhibition.')}
      noun={translate(CHALLANS_NOUN)}
      newLabel={translate('+ New Challan')}
      onNew={() => go({ name: 'challans', mode: 'new' })}
      tabs={TABS.map((t) => ({ value: t.value, label: translate(t.label) }))}
      load={listChallans}
      heads={[translate('Challan'), translate('Customer'), translate('Reason'), translate('Lines'), translate('Status'), '']}
      rowKey={(c) => c.id}
      onOpen={(c) => go({ name: 'challans', id: c.id })}
      onSignedOut={onSignedOut}
      empty={{
        glyph: '▤', title: translate('No challans yet'), example: translate('e.g. 20 cartons sent to the Surat branch'),
        body: translate('A challan tracks goods that leave the shop before a bill does. Dispatching one takes the goods out of stock; it can be turned into an invoice later.'),
      }}
      row={(c) => (
        <>
          <td>
            <div style={{ fontWeight: 600 }}>{c.challanNumber ?? translate('— draft —')}</div>
            <div className="muted" style={{ fontSize: 12 }}>{formatDate(`${c.challanDate}T12:00:00+05:30`, lang)}</div>
            <BillByBadge challan={c} />
          </td>
          <td>{buyerOf(c.buyerSnapshot).name}</td>
          <td>{challanReasonLabel(trade.ready ? trade.profile : null, c.reason, lang)}</td>
          <td className="num">{c.lines.length}</td>
          <td><StatusPill status={c.status} /></td>
          <td onClick={(e) => e.stopPropagation()} onKeyDown={(e) => e.stopPropagation()}>
            {c.challanNumber && (
              <DocActionBar compact id={c.id} number={c.challanNumber} party={buyerOf(c.buyerSnapshot).name}
                output={c.status === 'DISPATCHED' ? 'DELIVERY_CHALLAN' : null} />
            )}
          </td>
        </>
      )}
    />
  );
}
