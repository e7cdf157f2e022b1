// The grid of a level's fields, the chip that opens a group of header fields in a pop-over, and
// the compact row of a line's fields.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { markText, translate } from '../../i18n/translate';
import type { TradeFieldDef } from '../fieldTypes';
import type { TradeFieldValues } from '../fieldValues';
import { filledFieldCount } from './fieldValue';
import { TradeFieldInput, type Suggestions } from './TradeFieldInput';

export const MORE_DETAILS_TEXT = markText('More details');
export const DONE_TEXT = markText('Done');

/** The props every part of the kit shares: the fields, their values and where a change goes. */
export interface TradeFieldsProps {
  /** The fields to show, in order (for example `useTradeFieldsOn(level, docKind)`). */
  fields: readonly TradeFieldDef[];
  /** The record's trade field values; none when it has none. */
  value: TradeFieldValues | null | undefined;
  /** The whole new object; none once the last key is gone. */
  onChange: (next: TradeFieldValues | null) => void;
  /** Keys the caller's last refusal named: drawn in the danger colour. */
  bad?: readonly string[];
  idPrefix?: string;
  suggestions?: Suggestions;
}

export interface TradeFieldGridProps extends TradeFieldsProps {
  /** False: fields marked "more" stay folded behind "More details". */
  showMore?: boolean;
  selfIds?: readonly string[];
}

export function TradeFieldGrid({ fields, value, onChange, bad = [], idPrefix = 'tf', suggestions, showMore = true, selfIds }: TradeFieldGridProps) {
  const [unfolded, setUnfolded] = useState(false);
  const open = showMore || unfolded;
  const shown = fields.filter((f) => !f.hidden && (open || !f.more));
  const folded = !open && fields.some((f) => !f.hidden && f.more);
  return (
    <div className="tf-grid">
      {shown.map((f) => (
        <TradeFieldInput key={f.key} def={f} values={value} onChange={onChange} idPrefix={idPrefix}
          suggestions={suggestions?.[f.key]} bad={bad.includes(f.key)} selfIds={selfIds} />
      ))}
      {folded && (
        <button type="button" className="btn link tf-more" onClick={() => setUnfolded(true)}>{translate(MORE_DETAILS_TEXT)}</button>
      )}
    </div>
  );
}

/**
 * A chip reading "Title · n" (drawn as off while nothing is filled) with a pencil mark, opening a
 * card headed by the title and "Done"; a click outside the card or Escape shuts it too.
 */
export function ChipCard({ title, filled, marked = false, children }: { title: string; filled: number; marked?: boolean; children: ReactNode }) {
  const [open, setOpen] = useState(false);
  const card = useRef<HTMLDivElement>(null);
  const chip = useRef<HTMLButtonElement>(null);
  const shut = () => { setOpen(false); chip.current?.focus(); };
  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      const t = e.target as Node;
      if (!card.current?.contains(t) && !chip.current?.contains(t)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => { if (e.key === 'Escape') { e.stopPropagation(); shut(); } };
    document.addEventListener('mousedown', onDown);
    document.addEventListener('keydown', onKey, true);
    return () => { document.removeEventListener('mousedown', onDown); document.removeEventListener('keydown', onKey, true); };
  }, [open]);
  return (
    <span className="tf-chip-wrap">
      <button ref={chip} type="button" className={`tf-chip-btn${filled ? '' : ' off'}${marked ? ' tf-bad' : ''}`}
        aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        {filled ? `${title} · ${filled}` : title} <span aria-hidden="true">✎</span>
      </button>
      {open && (
        <div ref={card} className="tf-pop" role="dialog" aria-label={title}>
          <div className="tf-pop-head">
            <strong>{title}</strong>
            <button type="button" className="btn primary" onClick={shut}>{translate(DONE_TEXT)}</button>
          </div>
          {children}
        </div>
      )}
    </span>
  );
}

export interface TradeFieldsChipProps extends TradeFieldsProps {
  /** Already in the current language. */
  title: string;
  showMore?: boolean;
}

/** A chip "Title · 2" opening a card with the group's fields; nothing when no field is visible. */
export function TradeFieldsChip({ title, fields, value, onChange, bad = [], idPrefix = 'tfc', suggestions, showMore = false }: TradeFieldsChipProps) {
  const visible = fields.filter((f) => !f.hidden);
  if (!visible.length) return null;
  return (
    <ChipCard title={title} filled={filledFieldCount(visible, value)} marked={visible.some((f) => bad.includes(f.key))}>
      <TradeFieldGrid fields={visible} value={value} onChange={onChange} bad={bad} idPrefix={idPrefix}
        suggestions={suggestions} showMore={showMore} />
    </ChipCard>
  );
}

export interface LineTradeFieldsProps extends TradeFieldsProps {
  /** Keys whose inputs are disabled for this user, with the note why. */
  locked?: readonly string[];
}

/** A line's typed fields (not hidden, not worked out) as compact inputs in a wrapping row. */
export function LineTradeFields({ fields, value, onChange, bad = [], idPrefix = 'tfl', suggestions, locked = [] }: LineTradeFieldsProps) {
  const typed = fields.filter((f) => !f.hidden && !f.readOnly);
  if (!typed.length) return null;
  return (
    <div className="tf-line">
      {typed.map((f) => (
        <TradeFieldInput key={f.key} def={f} values={value} onChange={onChange} compact idPrefix={idPrefix}
          suggestions={suggestions?.[f.key]} bad={bad.includes(f.key)} disabled={locked.includes(f.key)} />
      ))}
    </div>
  );
}
