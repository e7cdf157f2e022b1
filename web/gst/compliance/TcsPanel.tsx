// TCS on every sale: the rate in percent and its section, kept by the cloud and added to each
// bill's total (never to its GST). A party's own rate is set on its page.
import { useState } from 'react';
import { translate } from '../../i18n/translate';
import { Loaded } from '../../shell/kit/Card';
import { useAction } from '../../shell/kit/useAction';
import { useLoad } from '../../shell/state/useLoad';
import { getTcsSettings, saveTcsSettings, type TcsSettings } from './api';
import { tcsRateFromInput } from '../../parties/rules';
import type { TabProps } from './rules';

const percentTyped = (bps: number): string => String(bps / 100);

function TcsForm({ settings }: { settings: TcsSettings }) {
  const [rate, setRate] = useState(percentTyped(settings.rateBps));
  const [section, setSection] = useState(settings.section ?? '');
  const [saved, setSaved] = useState(false);
  const action = useAction();
  const open = settings.sections.filter((s) => !s.until);
  const save = () => {
    setSaved(false);
    // The same reading as a party's own rate; here a blank box means no TCS.
    const read = tcsRateFromInput(rate);
    if ('problem' in read) { action.setError(translate(read.problem)); return; }
    void action.run(async () => { await saveTcsSettings({ rateBps: read.bps ?? 0, section: section || null }); setSaved(true); });
  };
  return (
    <>
      <form className="gc-form" onSubmit={(e) => { e.preventDefault(); save(); }}>
        <label>{translate('TCS on every sale (%) — 0 for none')}
          <input value={rate} inputMode="decimal" maxLength={6} onChange={(e) => { setRate(e.target.value); setSaved(false); action.setError(null); }} />
        </label>
        <label>{translate('Section')}
          <select value={section} onChange={(e) => { setSection(e.target.value); setSaved(false); }}>
            <option value="">—</option>
            {open.map((s) => <option key={s.code} value={s.code}>{translate(s.label)}</option>)}
          </select>
        </label>
        <button type="submit" className="btn primary" disabled={action.busy}>{translate('Save')}</button>
        {saved && <span className="gc-ok" role="status">{translate('Saved')}</span>}
      </form>
      {action.error && <div className="error gc-error" role="alert">{action.error}</div>}
    </>
  );
}

export function TcsPanel({ onSignedOut }: TabProps) {
  const load = useLoad(getTcsSettings, [], onSignedOut);
  return (
    <section className="card gc-card" aria-label={translate('TCS')}>
      <Loaded load={load}>{(s) => <TcsForm settings={s} />}</Loaded>
      <p className="muted gc-note">{translate('TCS is income tax you collect from the buyer and pay to the government. It is added to the bill total, never to GST. A party can have its own rate on its page. Ask your CA before turning it on.')}</p>
    </section>
  );
}
