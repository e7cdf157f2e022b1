// The input-credit control of a purchase bill: the default, claimed anyway, or not claimed with the
// clause of section 17(5) that blocks it. The editor and the bill's correction form share it.
import { translate } from '../i18n/translate';
import { ITC_BLOCK_CLAUSES, ITC_CHOICES } from './model/itc';
import type { ItcChoice } from './model/lineForm';

export function ItcOverrideField({ id, choice, clause, onChange, label }: {
  id: string; choice: ItcChoice; clause: string; onChange: (choice: ItcChoice, clause: string) => void; label?: string;
}) {
  return (
    <span className="row pb-itc" style={{ gap: 6, flexWrap: 'wrap', alignItems: 'center' }}>
      <select id={id} aria-label={label ?? translate('Input Tax Credit')} value={choice}
        onChange={(e) => onChange(e.target.value as ItcChoice, clause || 'owner')}>
        {ITC_CHOICES.map((c) => <option key={c.value} value={c.value}>{translate(c.label)}</option>)}
      </select>
      {choice === 'BLOCK' && (
        <select aria-label={translate('Reason (section 17(5))')} value={clause || 'owner'} onChange={(e) => onChange(choice, e.target.value)}>
          {ITC_BLOCK_CLAUSES.map((c) => <option key={c.clause} value={c.clause}>{translate(c.label)}</option>)}
        </select>
      )}
    </span>
  );
}
