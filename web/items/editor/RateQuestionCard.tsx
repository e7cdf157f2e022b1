// The card that asks which of a code's rates applies to this item and records the answer.
import { useState } from 'react';
import { markText, translate } from '../../i18n/translate';
import { guessListedDrug, LISTED_NIL_GOODS, LISTED_VARIANTS, optionRateText, type GstRateOption } from './gstRates';

const LISTED_FIRST: Record<string, string> = {
  lifesaving: markText('Nil only if it is one of the listed drugs…'),
  blood_nil: markText('Nil only if it is human blood or one of its components…'),
  contraceptive_nil: markText('Nil only if it is a contraceptive…'),
};
const LISTED_BUTTON: Record<string, string> = {
  lifesaving: markText('Listed drug'), blood_nil: markText('Human blood'), contraceptive_nil: markText('Contraceptive'),
};
const LIFESAVING_ASK = 'Is it one of the life-saving drugs listed in Notification 10/2025?';

export function RateQuestionCard({ question, options, chosen, onChoose, busy = false, compact = false, itemName = '' }: {
  question: string; options: readonly GstRateOption[]; chosen?: string | null; onChoose: (o: GstRateOption) => void;
  busy?: boolean; compact?: boolean; itemName?: string;
}) {
  const listed = options.find((o) => (LISTED_VARIANTS as readonly string[]).includes(o.variant));
  const others = options.filter((o) => o !== listed);
  const [pick, setPick] = useState(() => (listed?.variant === 'lifesaving' ? guessListedDrug(itemName) ?? '' : ''));
  const nil = translate('Nil');
  const ask = listed?.variant === 'lifesaving'
    ? translate(question).replace(translate(LIFESAVING_ASK), translate(markText('Is it one of the 37 drugs named in Annexure I of Notification 10/2025? Every other medicine is 5%.')))
    : translate(question);
  const explained = others.filter((o) => o.explain);
  return (
    <div role="group" aria-label={translate('GST rate question')} className="notice"
      style={compact ? { padding: '8px 12px' } : { margin: '8px 0', padding: 12, border: '1px solid var(--warning, #c80)', borderRadius: 8 }}>
      <div style={{ marginBottom: 6 }}>{ask}</div>
      <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
        {others.map((o) => (
          <button key={o.variant} type="button" className={`btn${o.variant === chosen ? ' primary' : ''}${compact ? ' small' : ''}`}
            aria-pressed={o.variant === chosen} disabled={busy} onClick={() => onChoose(o)}>
            {`${translate(o.label)} · ${optionRateText(o, nil)}`}
          </button>
        ))}
      </div>
      {listed && (
        <div className="row" style={{ gap: 6, marginTop: 6, flexWrap: 'wrap' }}>
          <select aria-label={translate('Which listed drug is it?')} value={pick} onChange={(e) => setPick(e.target.value)} disabled={busy}>
            <option value="">{translate(LISTED_FIRST[listed.variant]!)}</option>
            {LISTED_NIL_GOODS[listed.variant as keyof typeof LISTED_NIL_GOODS].map((n) => (
              <option key={n} value={n}>{listed.variant === 'lifesaving' ? n : translate(n)}</option>
            ))}
          </select>
          <button type="button" className={`btn${listed.variant === chosen ? ' primary' : ''}`} aria-pressed={listed.variant === chosen}
            disabled={busy || !pick} onClick={() => onChoose(listed)}>
            {`${translate(LISTED_BUTTON[listed.variant]!)} · ${nil}`}
          </button>
        </div>
      )}
      {explained.length > 0 && <ul style={{ margin: '6px 0 0', paddingLeft: 18 }}>{explained.map((o) => <li key={o.variant}>{translate(o.explain!)}</li>)}</ul>}
    </div>
  );
}
