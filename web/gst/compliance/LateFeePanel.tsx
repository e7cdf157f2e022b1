// What a late return costs: the late fee and the interest on tax paid late, as the cloud works
// them out for the return, period and filing day chosen.
import { useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney, istDay } from '../../shell/format';
import { useAction } from '../../shell/kit/useAction';
import { getLateFee, type LateFeeAnswer } from './api';
import { dayText, formLabel } from './labels';
import { defaultPeriodFor, lateFeeForms, periodTyped, isPeriodFor, addDays } from './rules';
import type { TabProps } from './rules';

function Row({ label, value, strong }: { label: string; value: string; strong?: boolean }) {
  return <div className={`gc-row${strong ? ' strong' : ''}`}><span className="gc-row-label">{label}</span><span className="gc-row-value">{value}</span></div>;
}

export function LateFeePanel({ composition, now = Date.now }: TabProps) {
  const forms = lateFeeForms(composition);
  const [form, setForm] = useState<string>(forms[0]);
  const [period, setPeriod] = useState(() => defaultPeriodFor(forms[0], now()));
  const [filedOn, setFiledOn] = useState(() => istDay(now()));
  const [answer, setAnswer] = useState<LateFeeAnswer | null>(null);
  const action = useAction();

  const pick = (f: string) => { setForm(f); setPeriod(defaultPeriodFor(f, now())); setAnswer(null); action.setError(null); };
  const work = () => {
    if (!isPeriodFor(form, period)) {
      action.setError(form === 'CMP08' ? translate('Type a quarter like Q22026.') : form === 'GSTR9' || form === 'GSTR4' ? translate('Type a year like FY2025.')
        : translate('Type a month like 082026 or a quarter like Q22026.'));
      return;
    }
    const day = filedOn.trim();
    if (day !== '' && addDays(day, 0) === null) { action.setError(translate('Type the day as YYYY-MM-DD.')); return; }
    void action.run(async () => { setAnswer(await getLateFee({ returnType: form, period, filedOn: day || undefined })); });
  };

  return (
    <section className="card gc-card" aria-label={translate('Late fee')}>
      <div className="gc-choices" role="group" aria-label={translate('Return')}>
        {forms.map((f) => (
          <button key={f} type="button" className={f === form ? 'btn primary' : 'btn'} aria-pressed={f === form} onClick={() => pick(f)}>{formLabel(f)}</button>
        ))}
      </div>
      <form className="gc-form" onSubmit={(e) => { e.preventDefault(); work(); }}>
        <label>{translate('Period (082026, Q22026 or FY2025)')}
          <input value={period} onChange={(e) => { setPeriod(periodTyped(e.target.value)); setAnswer(null); }} maxLength={10} />
        </label>
        <label>{translate('Filing / paying on (YYYY-MM-DD)')}
          <input value={filedOn} onChange={(e) => { setFiledOn(e.target.value); setAnswer(null); }} maxLength={10} inputMode="numeric" />
        </label>
        <button type="submit" className="btn primary" disabled={action.busy}>{translate('Work out the cost')}</button>
      </form>
      {action.error && <div className="error gc-error" role="alert">{action.error}</div>}
      {answer && (
        <div data-testid="gc-late-answer">
          <Row label={translate('Due date')} value={dayText(answer.dueDate)} />
          <Row label={translate('Days late')} value={String(answer.lateFee.daysLate)} />
          <Row label={translate('Late fee (CGST + SGST/UTGST)')} value={formatMoney(answer.lateFee.totalPaise)} />
          {answer.interest.days > 0 && (
            <Row label={translateWith('Interest 18% a year on {0} tax', formatMoney(answer.interest.cashTaxPaise))} value={formatMoney(answer.interest.interestPaise)} />
          )}
          <Row label={translate('Total cost of the delay')} value={formatMoney(answer.totalPaise)} strong />
          {answer.alreadyFiled && <p className="gc-note">{translate('This return is already filed — this is what the delay cost.')}</p>}
          <p className="muted gc-foot">{answer.lateFee.citation}{answer.interest.days > 0 ? ` · ${answer.interest.citation}` : ''}</p>
        </div>
      )}
    </section>
  );
}
