// Asks how much of a loose item (sold by weight or measure) goes on the bill.
import { useState } from 'react';
import { translate, translateWith } from '../i18n/translate';
import type { Product } from '../items/product';
import { Modal } from '../shell/kit/Modal';
import { isLooseQty, looseUnitWord } from './saleItems';

export function LooseDialog({ item, onAdd, onClose }: { item: Product; onAdd: (qty: string) => void; onClose: () => void }) {
  const [qty, setQty] = useState('');
  const ok = isLooseQty(qty);
  const ask = translateWith('How much ({0})?', translate(looseUnitWord(item.unit)));
  return (
    <Modal title={item.name} onClose={onClose}>
      <label className="field">
        <span>{ask}</span>
        <input autoFocus inputMode="decimal" value={qty} onChange={(e) => setQty(e.target.value)}
          aria-label={ask}
          onKeyDown={(e) => { if (e.key === 'Enter' && ok) { e.preventDefault(); onAdd(qty.trim()); } }} />
      </label>
      <div className="pos-save">
        <button type="button" className="btn primary" disabled={!ok} onClick={() => onAdd(qty.trim())}>{translate('Add')}</button>
      </div>
    </Modal>
  );
}
