// Staff commission for a services shop or a garage: the month's sheet worked out by the cloud from
// the bill lines that name a person ("Done by"), payouts, the staff list and the commission rules.
// A panel with one property, so another desk can show it as a tab of its own.
import { useMemo, useState, type FormEvent } from 'react';
import { translate } from '../../i18n/translate';
import { newIdempotencyKey } from '../../cloud/ids';
import { formatMoney } from '../../shell/format';
import { Card, Loaded, Table } from '../../shell/kit/Card';
import { useAction } from '../../shell/kit/useAction';
import { useOnline } from '../../shell/state/hooks';
import { useLoad } from '../../shell/state/useLoad';
import {
  addStaff, exportStaffCommission, getStaffCommission, listStaff, listStaffRates, removeStaff, removeStaffRate, saveStaffRate,
  settleStaffCommission, type CommissionRow, type ExportFormat, type RuleMode,
} from './api';
import { EXPORTS, MESSAGES, currentMonth, payoutPaise, ruleBody, rulePerson, ruleText } from './rules';
import './staff.css';

type Where = 'sheet' | 'staff' | 'rules';
type Paying = { row: CommissionRow; amount: string; key: string };

export function StaffCommission({ onSignedOut }: { onSignedOut?: () => void }) {
  const online = useOnline();
  const [month, setMonth] = useState(currentMonth);
  const [staffV, setStaffV] = useState(0);
  const [rulesV, setRulesV] = useState(0);
  const [sheetV, setSheetV] = useState(0);
  const staff = useLoad(listStaff, [staffV], onSignedOut);
  const rules = useLoad(listStaffRates, [rulesV], onSignedOut);
  const sheet = useLoad(() => getStaffCommission(month), [month, sheetV], onSignedOut);
  const reloadSheet = () => setSheetV((v) => v + 1);

  const action = useAction();
  const [where, setWhere] = useState<Where>('sheet');
  const [paying, setPaying] = useState<Paying | null>(null);
  const [name, setName] = useState('');
  const [person, setPerson] = useState('');
  const [mode, setMode] = useState<RuleMode>('PERCENT');
  const [rate, setRate] = useState('');
  const people = useMemo(() => [...(staff.data ?? [])].sort((a, b) => a.name.localeCompare(b.name)), [staff.data]);

  // One action at a time; its failure shows on the card that started it.
  const run = (at: Where, fn: () => Promise<unknown>) => { setWhere(at); return action.run(fn); };
  const refuse = (at: Where, sentence: string) => { setWhere(at); action.setError(translate(sentence)); };
  const errorLine = (at: Where) => (where === at && action.error ? <div className="error staff-error" role="alert">{action.error}</div> : null);

  const save = async (e: FormEvent) => {
    e.preventDefault();
    const typed = ruleBody(person, mode, rate);
    if ('error' in typed) { refuse('rules', typed.error); return; }
    if (await run('rules', () => saveStaffRate(typed.body))) { setRate(''); setRulesV((v) => v + 1); reloadSheet(); }
  };
  const add = async (e: FormEvent) => {
    e.preventDefault();
    const typed = name.trim();
    if (!typed) { refuse('staff', MESSAGES.name); return; }
    if (await run('staff', () => addStaff(typed))) { setName(''); setStaffV((v) => v + 1); reloadSheet(); }
  };
  const pay = async (e: FormEvent) => {
    e.preventDefault();
    if (!paying) return;
    const paise = payoutPaise(paying.amount);
    const staffId = paying.row.staffId;
    if (paise === null || !staffId) { refuse('sheet', MESSAGES.pay); return; }
    if (await run('sheet', () => settleStaffCommission({ staffId, amountPaise: paise }, paying.key))) { setPaying(null); reloadSheet(); }
  };
  const openPay = (row: CommissionRow) => {
    if (paying?.row.staffId !== row.staffId) action.setError(null);
    setPaying((p) => (p && p.row.staffId === row.staffId ? p : { row, amount: '', key: newIdempotencyKey() }));
  };
  const exportAs = (format: ExportFormat) => void run('sheet', () => exportStaffCommission(month, format));

  const monthPicker = (
    <div className="row staff-head">
      <label className="staff-month">
        <span>{translate('Month')}</span>
        <input type="month" value={month} onChange={(e) => { if (e.target.value) { setMonth(e.target.value); setPaying(null); } }} />
      </label>
      {EXPORTS.map(([format, label]) => (
        <button key={format} type="button" className="btn" disabled={action.busy} onClick={() => exportAs(format)}>{translate(label)}</button>
      ))}
    </div>
  );

  return (
    <div className="desk staff-commission">
      <Card title={translate('Staff commission')} right={monthPicker}>
        {errorLine('sheet')}
        <Loaded load={sheet}>
          {(s) => (s.items.length === 0 ? <p className="muted">{translate('No bill lines with a "Done by" name in this month.')}</p> : (
            <>
              <div className="staff-scroll">
                <Table
                  head={[translate('Person'), translate('Lines'), translate('Sales'), translate('Commission'), translate('Paid so far'), translate('Still due'), '']}
                  rows={[
                    ...s.items.map((r) => [
                      r.name, String(r.lines), formatMoney(r.salesPaise), <b key="c">{formatMoney(r.commissionPaise)}</b>,
                      formatMoney(r.settledPaise), <b key="d">{formatMoney(r.duePaise)}</b>,
                      <button key="p" type="button" className="btn" disabled={!online || !r.staffId || r.duePaise <= 0} onClick={() => openPay(r)}>
                        {translate('Pay commission')}
                      </button>,
                    ]),
                    [<b key="t">{translate('Total commission')}</b>, '', '', <b key="tc">{formatMoney(s.totalCommissionPaise)}</b>, '',
                      <b key="td">{formatMoney(s.totalDuePaise)}</b>, ''],
                  ]}
                />
              </div>
              {s.unknownNames.length > 0 && (
                <p className="staff-small">{translate('Names on bills that are not on the staff list yet:')} {s.unknownNames.join(', ')}</p>
              )}
            </>
          ))}
        </Loaded>
        {sheet.data?.note && <p className="muted staff-small">{sheet.data.note}</p>}
        {paying && (
          <form className="row staff-pay" aria-label={translate('Pay commission')} onSubmit={(e) => void pay(e)}>
            <b>{paying.row.name}</b>
            <input aria-label={translate('Amount in rupees')} placeholder={translate('Amount in rupees')} inputMode="decimal" autoFocus
              value={paying.amount} onChange={(e) => { const amount = e.target.value; setPaying((p) => (p ? { ...p, amount, key: newIdempotencyKey() } : p)); }} />
            <button type="submit" className="btn primary" disabled={action.busy || !online}>{translate('Pay')}</button>
            <button type="button" className="btn" onClick={() => setPaying(null)}>{translate('Cancel')}</button>
          </form>
        )}
      </Card>

      <Card title={translate('Staff')}>
        <form className="row staff-form" onSubmit={(e) => void add(e)}>
          <label className="staff-field">
            <span>{translate('Name')}</span>
            <input value={name} maxLength={60} placeholder={`${translate('Name, like ')}${translate('Meena')}`} onChange={(e) => setName(e.target.value)} />
          </label>
          <button type="submit" className="btn primary" disabled={action.busy || !online}>{translate('Add to staff')}</button>
        </form>
        {errorLine('staff')}
        <Loaded load={staff}>
          {() => (people.length === 0
            ? <p className="muted">{translate('Add the people whose work you pay commission on. The bill line then offers their names.')}</p>
            : <Table head={[translate('Name'), '']} rows={people.map((p) => [
                p.name,
                <button key="r" type="button" className="btn" disabled={!online || action.busy}
                  onClick={() => void run('staff', () => removeStaff(p.id)).then((ok) => { if (ok) { setStaffV((v) => v + 1); reloadSheet(); } })}>
                  {translate('Remove')}
                </button>,
              ])} />)}
        </Loaded>
      </Card>

      <Card title={translate('Commission rules')}>
        <p className="muted staff-small staff-note">{translate("A person's own rule wins over the everyone rule. A % is of the value before GST; an amount is paid for each unit sold.")}</p>
        <form className="row staff-form" onSubmit={(e) => void save(e)}>
          <label className="staff-field">
            <span>{translate('Person')}</span>
            <select value={person} onChange={(e) => setPerson(e.target.value)}>
              <option value="">{translate('Everyone')}</option>
              {people.map((p) => <option key={p.id} value={p.id}>{p.name}</option>)}
            </select>
          </label>
          <label className="staff-field">
            <span>{translate('Kind')}</span>
            <select value={mode} onChange={(e) => setMode(e.target.value === 'FLAT' ? 'FLAT' : 'PERCENT')}>
              <option value="PERCENT">{translate('Percent of the value')}</option>
              <option value="FLAT">{translate('Amount for each unit')}</option>
            </select>
          </label>
          <label className="staff-field staff-rate">
            <span>{translate('Rate')}</span>
            <input value={rate} inputMode="decimal" placeholder={mode === 'PERCENT' ? '10' : '25'} onChange={(e) => setRate(e.target.value)} />
          </label>
          <button type="submit" className="btn primary" disabled={action.busy || !online}>{translate('Save rule')}</button>
        </form>
        {errorLine('rules')}
        <Loaded load={rules}>
          {(list) => (list.length === 0 ? <p className="muted">{translate('No rules yet: nobody earns commission.')}</p> : (
            <Table head={[translate('Person'), translate('Rule'), '']} rows={list.map((r) => [
              staff.data ? rulePerson(r, staff.data) : r.staffId ? '—' : translate('Everyone'),
              ruleText(r),
              <button key="r" type="button" className="btn" disabled={!online || action.busy}
                onClick={() => void run('rules', () => removeStaffRate(r.id)).then((ok) => { if (ok) { setRulesV((v) => v + 1); reloadSheet(); } })}>
                {translate('Remove')}
              </button>,
            ])} />
          ))}
        </Loaded>
      </Card>
    </div>
  );
}
