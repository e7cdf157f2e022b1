// The quarterly TCS return (Form 27EQ): the collections of a quarter with the buyers' PANs, the
// days the TCS must be paid by, and the CSV to file or hand to the CA.
import { useMemo, useState } from 'react';
import { getLang, plural, translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney, monthName } from '../../shell/format';
import { saveTextFile } from '../../reports';
import { useAction } from '../../shell/kit/useAction';
import { useLoad } from '../../shell/state/useLoad';
import { getTcsReturn } from './api';
import { DANGER, Figure, Loading } from './parts';
import { quarterLabel, recentQuarters, tcsReturnFileName, tcsReturnText } from './tdsRules';
import type { TcsReturnReply } from './types';

/** "Oct 2026" for "2026-10"; another text as it is. */
function monthText(month: string): string {
  const m = /^(\d{4})-(\d{2})$/.exec(month);
  return m ? `${monthName(`${month}-15T12:00:00+05:30`, getLang())} ${m[1]}` : month;
}

const onBills = (tax: number, gross: number) => translateWith('{0} on {1}', formatMoney(tax), formatMoney(gross));

export function TcsReturnView({ onSignedOut }: { onSignedOut: () => void }) {
  const quarters = useMemo(() => recentQuarters(new Date()), []);
  const [period, setPeriod] = useState(quarters[0]);
  const load = useLoad(() => getTcsReturn(period), [period], onSignedOut);
  const save = useAction();
  // The file is of the quarter on screen: none while another quarter is being read.
  const data = load.loading ? null : load.data;
  const rows = data?.rows ?? [];
  const writeFile = (reply: TcsReturnReply) => save.run(() => saveTextFile(tcsReturnFileName(reply.period), tcsReturnText(reply), 'text/csv'));
  return (
    <section className="card tax-card" aria-label={translate('TCS return (27EQ)')}>
      <div className="between" style={{ gap: 10, flexWrap: 'wrap' }}>
        <label className="tax-pick">{translate('Quarter')}
          <select value={period} onChange={(e) => setPeriod(e.target.value)}>
            {quarters.map((q) => <option key={q} value={q}>{quarterLabel(q)}</option>)}
          </select>
        </label>
        <button type="button" className="btn" disabled={!data || rows.length === 0 || save.busy} onClick={() => { if (data) void writeFile(data); }}>
          {translate('CSV')}</button>
      </div>
      <p className="muted">{translate('Tax you collected at source on your sales, quarter by quarter, with the buyer\'s PAN. File it on the income tax department\'s utility (Form 27EQ) or hand the CSV to your CA.')}</p>
      {save.error && <div className="error" role="alert">{save.error}</div>}
      <Loading load={load} rows={4}>{(reply) => <ReturnBody reply={reply} />}</Loading>
    </section>
  );
}

function ReturnBody({ reply }: { reply: TcsReturnReply }) {
  const missing = reply.totals.withoutPan;
  return (
    <>
      <div className="kpis tax-figures">
        <Figure label={translate('Amount of bills')} value={formatMoney(reply.totals.grossPaise)} />
        <Figure label={translate('TCS collected')} value={formatMoney(reply.totals.tcsPaise)} />
        <Figure label={translate('Return due on')} value={reply.filingDueOn ? dateText(reply.filingDueOn) : '—'} />
      </div>
      {missing > 0 && (
        <div className="error" role="alert">
          {plural('{0} bill has a buyer with no PAN. The department rejects a line without one: add the PAN on the customer.',
            '{0} bills have a buyer with no PAN. The department rejects a line without one: add the PAN on the customer.', missing)}
        </div>
      )}
      {reply.rows.length === 0 && <p className="muted">{translate('No TCS was collected in this quarter, so there is no return to file.')}</p>}
      {reply.sections.map((s) => (
        <div key={s.section} className="tax-section">
          <div className="between tax-section-head">
            <b>{translateWith('Section {0}', s.section)}</b>
            <span className="num">{onBills(s.tcsPaise, s.grossPaise)}</span>
          </div>
          {reply.rows.filter((r) => r.section === s.section).map((r) => (
            <div key={r.id} className="between tax-party" data-testid="tcs-row">
              <span>
                {r.partyName}{' '}
                {r.pan ? <span className="muted">{r.pan}</span> : <span style={{ color: DANGER }}>{translate('PAN not given')}</span>}
                <span className="muted">{` · ${dateText(r.date)}${r.reference ? ` · ${r.reference}` : ''}`}</span>
              </span>
              <span className="num">{onBills(r.tcsPaise, r.grossPaise)}</span>
            </div>
          ))}
        </div>
      ))}
      {reply.months.length > 0 && (
        <div className="tax-section">
          <b>{translate('Pay the TCS to the government by')}</b>
          {reply.months.map((m) => (
            <div key={m.month} className="between tax-party">
              <span>{translateWith('{0} (collected in {1})', dateText(m.depositDueOn), monthText(m.month))}</span>
              <span className="num">{formatMoney(m.tcsPaise)}</span>
            </div>
          ))}
        </div>
      )}
    </>
  );
}
