// The procedure, price, tooth, first day, every and times fields of the intake and "plan more
// visits" forms.
import { useId } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { TkField } from '../tickets/TkField';
import { currencySymbol } from '../../shell/format';
import { isListed, type CareSection, type Procedure, type VisitsForm } from './careRules';

export function VisitsFields({ section, form, set, procedures }: {
  section: CareSection; form: VisitsForm; set: (f: VisitsForm) => void; procedures: readonly Procedure[];
}) {
  const list = useId();
  const listed = isListed(procedures, form.procedure);
  const digits = (t: string) => t.replace(/\D/g, '');
  return (
    <div className="tk-grid">
      <TkField label={translate('Procedure')}>
        <input name="procedure" list={list} maxLength={120} value={form.procedure} onChange={(e) => set({ ...form, procedure: e.target.value })} />
        <datalist id={list}>{procedures.filter((p) => p.section === section || !p.section).map((p) => <option key={p.name} value={p.name} />)}</datalist>
      </TkField>
      <TkField label={listed ? translateWith('Price ({0}), empty = from the list', currencySymbol()) : translateWith('Price ({0})', currencySymbol())}>
        <input name="price" inputMode="decimal" value={form.price} onChange={(e) => set({ ...form, price: e.target.value })} />
      </TkField>
      {section === 'dental' && (
        <TkField label={translate('Tooth')}><input name="tooth" maxLength={20} value={form.tooth} onChange={(e) => set({ ...form, tooth: e.target.value })} /></TkField>
      )}
      <TkField label={translate('First day')}><input name="firstDay" type="date" value={form.firstDay} onChange={(e) => set({ ...form, firstDay: e.target.value })} /></TkField>
      <TkField label={translate('Every (days)')}><input name="every" inputMode="numeric" maxLength={3} value={form.every} onChange={(e) => set({ ...form, every: digits(e.target.value) })} /></TkField>
      <TkField label={translate('How many times')}><input name="times" inputMode="numeric" maxLength={2} value={form.times} onChange={(e) => set({ ...form, times: digits(e.target.value) })} /></TkField>
    </div>
  );
}
