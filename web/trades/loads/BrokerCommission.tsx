// Broker commission of a month: what each broker or agent earned on the dispatched loads, what is
// still to pay, and the mark that it was paid.
import { useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { Loaded } from '../../shell/kit/Card';
import { useAction } from '../../shell/kit/useAction';
import { useOnline } from '../../shell/state/hooks';
import { useLoad } from '../../shell/state/useLoad';
import { OfflineNotice } from '../desk/OfflineNotice';
import { istToday } from '../factory/factoryBits';
import { failureText } from '../tickets/ticketRules';
import { bpsText } from './mfgSections';
import { brokerMonth, markBrokerPaid, type BrokerReply } from './api';

const money = (p: number | null | undefined) => (typeof p === 'number' ? formatMoney(p) : '—');

export function BrokerCommission() {
  const online = useOnline();
  const [month, setMonth] = useState(() => istToday().slice(0, 7));
  const [tick, setTick] = useState(0);
  const load = useLoad(() => brokerMonth(month), [month, tick]);
  const act = useAction({ after: () => setTick((t) => t + 1), describe: (e) => failureText(e) });
  const head = [translate('Load'), translate('Date'), translate('Customer'), translate('Value'), translate('Percent'), translate('Commission'), translate('Paid')];
  return (
    <>
      <OfflineNotice what={translate('Broker commission')} serverFigures />
      <div className="card tk-card" data-broker-commission>
        <div className="row" style={{ gap: 12, flexWrap: 'wrap', alignItems: 'center', marginBottom: 10 }}>
          <input type="month" aria-label={translate('Month')} value={month} style={{ width: 'auto', maxWidth: 200 }}
            onChange={(e) => e.target.value && setMonth(e.target.value)} />
          {load.data && <b data-month-total>{translateWith('Commission {0} · still to pay {1}', formatMoney(load.data.totalCommissionPaise), formatMoney(load.data.totalDuePaise))}</b>}
        </div>
        {act.error && <div className="error" role="alert" style={{ marginBottom: 8 }}>{act.error}</div>}
        <Loaded load={load}>
          {(r: BrokerReply) => r.items.length === 0 ? <div className="muted">{translate('No dispatched load with a broker or agent in this month.')}</div> : (
            <div className="stack" style={{ gap: 16 }}>
              {r.items.map((b) => (
                <div key={b.brokerContactId} data-broker={b.broker}>
                  <div className="between" style={{ gap: 10, flexWrap: 'wrap', marginBottom: 6 }}>
                    <div><b>{b.broker}</b> <span className="muted">{translateWith('Commission {0} · to pay {1}', formatMoney(b.commissionPaise), formatMoney(b.duePaise))}</span></div>
                    {b.duePaise > 0 && (
                      <button type="button" className="btn" disabled={!online || act.busy}
                        onClick={() => void act.run(() => markBrokerPaid(r.month, b.brokerContactId))}>{translate('Mark as paid')}</button>
                    )}
                  </div>
                  {b.unpricedLoads > 0 && <div className="muted" style={{ marginBottom: 6 }}>{translateWith('{0} loads have no rate, so no commission is worked out for them.', b.unpricedLoads)}</div>}
                  <div className="tk-scroll">
                    <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
                      <thead><tr>{head.map((h) => <th key={h} style={{ textAlign: 'left' }}>{h}</th>)}</tr></thead>
                      <tbody>
                        {b.rows.map((x) => (
                          <tr key={x.number}>
                            <td>{x.number}</td><td>{x.on}</td><td>{x.customerName}</td><td>{money(x.basePaise)}</td>
                            <td>{bpsText(x.bps)}%</td><td>{money(x.commissionPaise)}</td><td>{x.paidOn || '—'}</td>
                          </tr>
                        ))}
                      </tbody>
                    </table>
                  </div>
                </div>
              ))}
            </div>
          )}
        </Loaded>
        <div className="muted" style={{ fontSize: 12.5, marginTop: 12 }}>{translate('A record of what you owe. The payment itself is entered in Cash & Bank or as an expense.')}</div>
      </div>
    </>
  );
}
