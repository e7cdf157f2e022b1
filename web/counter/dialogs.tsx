// The cart's small dialogs: the bill discount and the price change of a line.
import { useState } from 'react';
import { translate, translateWith } from '../i18n/translate';
import { Modal } from '../shell/kit/Modal';
import { currencySymbol, rupeesText, toPaise } from '../shell/format';
import { bpsPercentText, parseBrandDiscount } from './menu';
import type { CartDiscount } from './cart';
import { NumberField } from './NumberField';

/** What the discount field reads as: undefined when it does not read. */
export function readDiscount(mode: 'bps' | 'paise', text: string): CartDiscount | null | undefined {
  if (text.trim() === '') return null;
  if (mode === 'bps') {
    const b = parseBrandDiscount(text);
    return b !== null && b > 0 ? { bps: b } : undefined;
  }
  const p = toPaise(text);
  return p !== null && p > 0 ? { paise: p } : undefined;
}

export function discountButtonText(d: CartDiscount | undefined, money: (p: number) => string): string {
  if (!d) return translate('Apply discount');
  return translateWith('Discount {0}', 'bps' in d ? `${bpsPercentText(d.bps)}%` : money(d.paise));
}

export function BillDiscountDialog({ current, onApply, onClose }: {
  current: CartDiscount | undefined; onApply: (d: CartDiscount | null) => void; onClose: () => void;
}) {
  const [mode, setMode] = useState<'bps' | 'paise'>(current && 'paise' in current ? 'paise' : 'bps');
  const [text, setText] = useState(current ? ('bps' in current ? bpsPercentText(current.bps) : rupeesText(current.paise)) : '');
  const read = readDiscount(mode, text);
  const sym = currencySymbol();
  const apply = () => { if (read !== undefined) onApply(read); };
  return (
    <Modal title={translate('Bill discount')} onClose={onClose}>
      <div className="pos-dlg">
        <div className="pos-modes">
          <button type="button" className="btn" aria-pressed={mode === 'bps'} onClick={() => setMode('bps')}>%</button>
          <button type="button" className="btn" aria-pressed={mode === 'paise'} onClick={() => setMode('paise')}>{sym}</button>
        </div>
        <label className="field">
          <span>{mode === 'bps' ? translate('Discount (%)') : translateWith('Discount ({0})', sym)}</span>
          <NumberField label={mode === 'bps' ? translate('Discount (%)') : translateWith('Discount ({0})', sym)} value={text} onChange={setText} autoFocus
            onKeyDown={(e) => { if (e.key === 'Enter') { e.preventDefault(); apply(); } }} />
        </label>
        <p className="muted">{translate('Leave empty to remove the discount.')}</p>
        <button type="button" className="btn primary" disabled={read === undefined} onClick={apply}>{translate('Apply')}</button>
      </div>
    </Modal>
  );
}

export function PriceDialog({ name, pricePaise, onApply, onClose }: {
  name: string; pricePaise: number | null; onApply: (paise: number) => void; onClose: () => void;
}) {
  const [text, setText] = useState(pricePaise !== null ? rupeesText(pricePaise) : '');
  const p = toPaise(text);
  const ok = p !== null && p > 0;
  const label = translateWith('New price ({0})', currencySymbol());
  return (
    <Modal title={name} onClose={onClose}>
      <div className="pos-dlg">
        <label className="field">
          <span>{label}</span>
          <NumberField label={label} value={text} onChange={setText} autoFocus
            onKeyDown={(e) => { if (e.key === 'Enter' && ok) { e.preventDefault(); onApply(p); } }} />
        </label>
        <button type="button" className="btn primary" disabled={!ok} onClick={() => { if (ok) onApply(p); }}>{translate('Change price')}</button>
      </div>
    </Modal>
  );
}
