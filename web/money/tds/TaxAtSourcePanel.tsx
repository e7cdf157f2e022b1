// The TDS / TCS tab of the financial statements desk: the tax customers kept, the tax the shop
// kept, the TCS collected and paid, the quarterly TCS return and the Form 16A certificates. Every
// sum is the cloud's; the tab picks the view and period and lays out the reply.
import { useState } from 'react';
import { markText, translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { useFinancialsPeriod } from '../period';
import { getTaxAtSource, getTcs } from './api';
import { Figure, Loading } from './parts';
import { TcsReturnView } from './TcsReturnView';
import { TdsCertificates } from './TdsCertificates';
import type { TaxAtSourceReply, TaxAtSourceView } from './types';
import './tds.css';

export type { TaxAtSourceView } from './types';

export const TAX_AT_SOURCE_VIEWS: ReadonlyArray<readonly [TaxAtSourceView, string]> = [
  ['receivable', markText('TDS customers deducted')], ['payable', markText('TDS you deducted')], ['tcs', markText('TCS you collected')],
  ['tcsPaid', markText('TCS to claim back')], ['tcsReturn', markText('TCS return (27EQ)')], ['certs', markText('TDS certificates (Form 16A)')],
];

const VIEW_LINES: Readonly<Record<'receivable' | 'payable' | 'tcs' | 'tcsPaid', string>> = {
  receivable: markText('Tax your customers kept from what they paid you. You claim it back against your income tax.'),
  payable: markText('Tax you kept from what you paid suppliers. You owe it to the government.'),
  tcsPaid: markText('Tax collected at source that suppliers added to your purchases. You can claim it back.'),
  tcs: markText('Tax collected at source on your sales.'),
};

type FigureView = keyof typeof VIEW_LINES;
const isFigureView = (v: TaxAtSourceView): v is FigureView => v in VIEW_LINES;

function loaderOf(view: FigureView) {
  switch (view) {
    case 'receivable': return (r: Parameters<typeof getTaxAtSource>[1]) => getTaxAtSource('receivable', r);
    case 'payable': return (r: Parameters<typeof getTaxAtSource>[1]) => getTaxAtSource('payable', r);
    case 'tcs': return (r: Parameters<typeof getTcs>[1]) => getTcs('collected', r);
    case 'tcsPaid': return (r: Parameters<typeof getTcs>[1]) => getTcs('paid', r);
  }
}

export function TaxAtSourcePanel({ onSignedOut, start }: { onSignedOut: () => void; start?: TaxAtSourceView }) {
  const [view, setView] = useState<TaxAtSourceView>(start && TAX_AT_SOURCE_VIEWS.some(([v]) => v === start) ? start : 'receivable');
  const period = useFinancialsPeriod();
  return (
    <div className="tax-at-source">
      <div className="between tax-head">
        <div className="row tax-views" role="group" aria-label={translate('TDS / TCS')}>
          {TAX_AT_SOURCE_VIEWS.map(([v, label]) => (
            <button key={v} type="button" className={v === view ? 'btn primary' : 'btn'} aria-pressed={v === view} onClick={() => setView(v)}>{translate(label)}</button>
          ))}
        </div>
        {isFigureView(view) && period.picker}
      </div>
      {isFigureView(view) && <TaxFigures key={view} view={view} range={period.range} rangeKey={period.key} onSignedOut={onSignedOut} />}
      {view === 'tcsReturn' && <TcsReturnView onSignedOut={onSignedOut} />}
      {view === 'certs' && <TdsCertificates onSignedOut={onSignedOut} />}
    </div>
  );
}

function TaxFigures({ view, range, rangeKey, onSignedOut }: { view: FigureView; range: { from?: string; to?: string }; rangeKey: string; onSignedOut: () => void }) {
  const load = useLoad(() => loaderOf(view)(range), [view, rangeKey], onSignedOut);
  return (
    <section className="card tax-card" aria-label={translate(TAX_AT_SOURCE_VIEWS.find(([v]) => v === view)![1])}>
      <p className="muted" style={{ marginTop: 0 }}>{translate(VIEW_LINES[view])}</p>
      <Loading load={load} rows={4}>{(data) => <TaxReply data={data} payable={view === 'payable'} />}</Loading>
    </section>
  );
}

const onBills = (tax: number, gross: number) => translateWith('{0} on {1}', formatMoney(tax), formatMoney(gross));

export function TaxReply({ data, payable }: { data: TaxAtSourceReply; payable: boolean }) {
  if (!data.available) return <p className="tax-note">{data.note ? translate(data.note) : '—'}</p>;
  const declarations = payable ? data.declarations ?? [] : [];
  return (
    <>
      <div className="kpis tax-figures">
        <Figure label={translate('Amount of bills')} value={formatMoney(data.totalGrossPaise)} testId="tax-gross" />
        <Figure label={translate('Tax kept')} value={formatMoney(data.totalTdsPaise)} testId="tax-kept" />
      </div>
      {data.sections.length === 0 && <p className="muted">{translate('Nothing with TDS in these dates.')}</p>}
      {data.sections.map((s) => (
        <div key={s.section} className="tax-section">
          <div className="between tax-section-head">
            <b>{translateWith('Section {0}', s.section)}</b>
            <span className="num">{onBills(s.tdsPaise, s.grossPaise)}</span>
          </div>
          {s.parties.map((p) => (
            <div key={`${p.contactId ?? ''}:${p.partyName}`} className="between tax-party">
              <span>{p.partyName} <span className="muted">{translateWith('({0} entries)', p.count)}</span></span>
              <span className="num">{onBills(p.tdsPaise, p.grossPaise)}</span>
            </div>
          ))}
        </div>
      ))}
      {declarations.length > 0 && (
        <div className="tax-section">
          <b>{translate('Paid with no TDS: payee gave a 194C(6) declaration')}</b>
          <p className="muted" style={{ margin: '4px 0 8px' }}>
            {translate('These payees own up to 10 goods carriages and gave their PAN. The department is told about them in your TDS return, so keep the list.')}</p>
          {declarations.map((d) => (
            <div key={d.id} className="between tax-party">
              <span>{d.partyName} <span className="muted">{`${d.pan || '—'} · ${dateText(d.date)}`}</span></span>
              <span className="num">{formatMoney(d.amountPaise)}</span>
            </div>
          ))}
        </div>
      )}
    </>
  );
}

