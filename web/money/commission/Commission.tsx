// The commission desk: a rate per mechanic or mason, what each earned in a period from the bills
// that name him and what is still to pay, what he owes the shop, a leaderboard, his credit limit,
// and commission paid out or set off in his khata. The cloud works out every figure.
import { useMemo, useState } from 'react';
import { translate } from '../../i18n/translate';
import { filterParties } from '../../cloud/filters/parties';
import type { Go } from '../../shell/frame/route';
import { formatMoney, percentText, toBps } from '../../shell/format';
import { Card, Loaded, Table } from '../../shell/kit/Card';
import { useAction } from '../../shell/kit/useAction';
import { usePeriod } from '../../shell/kit/usePeriod';
import { useLocalRows, useOnline } from '../../shell/state/hooks';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { useTrade } from '../../trades/useTrade';
import { deleteMechanicRate, getCommission, listMechanicRates, saveMechanicRate, type CommissionRow } from './api';
import { CreditLimitDialog, PayCommissionDialog } from './dialogs';
import { commissionPeople } from './rules';
import './commission.css';

type Person = { id: string; name: string };
type Open = { kind: 'limit' | 'pay'; row: CommissionRow } | null;

export function Commission({ go, onSignedOut, online }: { go: Go; onSignedOut?: () => void; online?: boolean }) {
  const reachable = useOnline();
  const isOnline = online ?? reachable;
  const trade = useTrade();
  const mode = commissionPeople(trade.profile);
  const word = translate(mode.word);
  const rows = useLocalRows('contacts');
  const people = useMemo<Person[] | undefined>(() => {
    const tagged = filterParties(rows as never, '', 'CUSTOMER', mode.tag);
    return tagged?.map((r) => ({ id: String((r as { serverId?: string | null }).serverId ?? (r as { id: string }).id), name: String(r.displayName ?? '') }));
  }, [rows, mode.tag]);

  const period = usePeriod();
  const [version, setVersion] = useState(0);
  const rates = useLoad(listMechanicRates, [version], onSignedOut);
  const figures = useLoad(() => getCommission(period.range), [period.key, version], onSignedOut);
  const reload = () => setVersion((v) => v + 1);

  const [personId, setPersonId] = useState('');
  const [pct, setPct] = useState('');
  const [asking, setAsking] = useState<string | null>(null);
  const [open, setOpen] = useState<Open>(null);
  const action = useAction();

  if (!people) return <div className="desk commission"><SkeletonRows count={4} /></div>;
  if (people.length === 0) {
    return (
      <div className="desk commission">
        <Card>
          <p>{translate(mode.mason ? 'Tag a customer as mason or contractor in Customers.' : 'Tag a customer as mechanic in Customers.')}</p>
          <button type="button" className="btn primary" onClick={() => go({ name: 'customers' })}>{translate('Customers')}</button>
        </Card>
      </div>
    );
  }
  const nameOf = (id: string) => people.find((p) => p.id === id)?.name ?? word;

  const save = async () => {
    const bps = toBps(pct);
    if (!personId || bps === null) { action.setError(translate('Pick a person or a category, and the %')); return; }
    if (await action.run(() => saveMechanicRate({ contactId: personId, rateBps: bps }))) { setPct(''); reload(); }
  };
  const remove = async (id: string) => {
    setAsking(null);
    if (await action.run(() => deleteMechanicRate(id))) reload();
  };

  const offline = !isOnline && <div className="muted commission-offline" role="status">{translate('You are offline — this needs the internet.')}</div>;

  return (
    <div className="desk commission">
      <Card title={translate('Commission')}>
        {offline}
        <div className="row commission-form">
          <select aria-label={word} value={personId} onChange={(e) => setPersonId(e.target.value)}>
            <option value="">-</option>
            {people.map((p) => <option key={p.id} value={p.id}>{p.name}</option>)}
          </select>
          <input aria-label={translate('Commission %')} placeholder="2" inputMode="decimal" value={pct} style={{ width: 90 }}
            onChange={(e) => setPct(e.target.value)} onKeyDown={(e) => { if (e.key === 'Enter') void save(); }} />
          <button type="button" className="btn primary" disabled={!isOnline || action.busy} onClick={() => void save()}>{translate('Save')}</button>
        </div>
        {action.error && <div className="error" role="alert">{action.error}</div>}
        <Loaded load={rates}>
          {(list) => (list.length === 0 ? <p className="muted">{translate('No commission rates yet.')}</p> : (
            <Table head={[word, translate('Rate'), '']} rows={list.map((r) => [
              nameOf(r.contactId),
              percentText(r.rateBps),
              asking === r.id ? (
                <span className="row commission-ask">
                  {translate('Remove this rate?')}
                  <button type="button" className="btn danger" disabled={!isOnline || action.busy} onClick={() => void remove(r.id)}>{translate('Remove')}</button>
                  <button type="button" className="btn" onClick={() => setAsking(null)}>{translate('Not yet')}</button>
                </span>
              ) : <button type="button" className="btn" disabled={!isOnline} onClick={() => setAsking(r.id)}>{translate('Remove')}</button>,
            ])} />
          ))}
        </Loaded>
      </Card>

      <Card title={translate('Commission')} right={period.picker}>
        <Loaded load={figures}>
          {(f) => (f.items.length === 0 ? <p className="muted">{translate('No commission rates yet.')}</p> : (
            <>
              <div className="commission-scroll">
                <Table
                  head={[word, translate('Sales in this period'), translate('Returns in this period'), translate('Commission in this period'),
                    translate('Commission still to pay (all time)'), translate('Owes the shop now'), translate('Credit limit'), '']}
                  rows={[
                    ...f.items.map((r) => [
                      r.name,
                      formatMoney(r.salesPaise),
                      formatMoney(r.returnsPaise),
                      <b key="c">{formatMoney(r.commissionPaise)}</b>,
                      <b key="d">{formatMoney(r.duePaise)}</b>,
                      formatMoney(r.owesPaise),
                      <button key="l" type="button" className="btn link" disabled={!isOnline} onClick={() => setOpen({ kind: 'limit', row: r })}>
                        {r.creditLimitPaise === null ? translate('No limit') : formatMoney(r.creditLimitPaise)}
                      </button>,
                      <button key="p" type="button" className="btn" disabled={!isOnline || r.duePaise <= 0} onClick={() => setOpen({ kind: 'pay', row: r })}>
                        {translate('Pay commission')}
                      </button>,
                    ]),
                    [<b key="t">{translate('Total commission')}</b>, '', '', formatMoney(f.totalCommissionPaise), <b key="td">{formatMoney(f.totalDuePaise)}</b>, '', '', ''],
                  ]}
                />
              </div>
              <p className="muted commission-note">{translate('Commission in this period follows the dates picked above. Commission still to pay counts every sale so far, less what you have already paid. The rows stay in name order when you pay.')}</p>
              {f.note && <p className="muted commission-note">{f.note}</p>}
              <p className="muted commission-note">{translate('Commission is a shop expense and is not printed on the bill.')}</p>
            </>
          ))}
        </Loaded>
      </Card>

      <Card title={translate(mode.mason ? 'Mason leaderboard' : 'Mechanic leaderboard')} right={period.picker}>
        <Loaded load={figures}>
          {(f) => (f.leaderboard.length === 0
            ? <p className="muted">{translate(mode.mason ? 'No sales through a mason in this period.' : 'No sales through a mechanic in this period.')}</p>
            : (
              <>
                <Table head={['#', word, translate('Sales in this period'), translate('Commission in this period')]}
                  rows={f.leaderboard.map((l, i) => [
                    String(f.items.find((r) => r.contactId === l.contactId)?.rank ?? i + 1),
                    l.name, formatMoney(l.netSalesPaise), formatMoney(l.commissionPaise),
                  ])} />
                <p className="muted commission-note">{translate('Ranked by sales after returns, before GST.')}</p>
              </>
            ))}
        </Loaded>
      </Card>

      {open?.kind === 'limit' && <CreditLimitDialog row={open.row} online={isOnline} onClose={() => setOpen(null)} onSaved={reload} />}
      {open?.kind === 'pay' && <PayCommissionDialog row={open.row} online={isOnline} onClose={() => setOpen(null)} onPaid={reload} />}
    </div>
  );
}
