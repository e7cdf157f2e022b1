// The shop's label list at the counter: what waits to be printed, printed on the label printer
// in blocks, the printed entries marked in the cloud, and an entry removed.
import { useEffect, useMemo, useState } from 'react';
import { markText, plural, translate, translateWith } from '../i18n/translate';
import { Modal } from '../shell/kit/Modal';
import { formatMoney } from '../shell/format';
import { useOnline } from '../shell/state/hooks';
import { ApiError } from '../cloud/errors';
import { listPosLabels, markPosLabelsPrinted, removePosLabel } from '../cloud/endpoints/counter';
import { printLabels } from '../print/printing';
import { hasSerialPrinter, netPrinterAddress, LABEL_TARGET } from '../print/settings';
import { labelBytes, labelLanguage, labelSize } from './labelBytes';
import { entryCode, labelBlocks, labelCount, labelListItems, printInBlocks, type LabelListEntry } from './labelList';
import './labels.css';

export const NOT_SWITCHED_ON = markText('This part comes with the next Quorvel update. It is not switched on for your shop yet.');

/** The text of a failed list request: the not-yet-switched-on text for a 404, else its message. */
export function labelFailure(error: unknown, fallback: string): string {
  if (error instanceof ApiError && error.status === 404) return translate(NOT_SWITCHED_ON);
  return error instanceof Error && error.message ? error.message : translate(fallback);
}

export function entriesOf(reply: unknown): LabelListEntry[] {
  const items = (reply as { items?: unknown } | null)?.items;
  if (!Array.isArray(items)) return [];
  return items.filter((e): e is LabelListEntry => Boolean(e) && typeof (e as LabelListEntry).id === 'string')
    .map((e) => ({ ...e, name: typeof e.name === 'string' ? e.name : '' }));
}

export function hasLabelPrinter(): boolean {
  return Boolean(netPrinterAddress(LABEL_TARGET)) || hasSerialPrinter(LABEL_TARGET);
}

export interface LabelListDialogProps {
  close: () => void;
  /** Where the bytes go; the label printer of this computer unless a test says otherwise. */
  print?: (bytes: readonly number[]) => Promise<void>;
}

type Note = { kind: 'ok' | 'fail'; text: string };

export function LabelListDialog({ close, print = printLabels }: LabelListDialogProps) {
  const online = useOnline();
  const [entries, setEntries] = useState<LabelListEntry[] | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [notes, setNotes] = useState<Note[]>([]);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (!online) return;
    let alive = true;
    setLoadError(null);
    listPosLabels().then(
      (reply) => { if (alive) setEntries(entriesOf(reply)); },
      (error: unknown) => { if (alive) setLoadError(labelFailure(error, markText('Could not load this'))); },
    );
    return () => { alive = false; };
  }, [online]);

  const plan = useMemo(() => labelListItems(entries ?? [], formatMoney), [entries]);
  const count = labelCount(plan.items);
  const printer = hasLabelPrinter();

  const remove = async (id: string) => {
    setNotes([]);
    try {
      await removePosLabel(id);
      setEntries((list) => (list ?? []).filter((e) => e.id !== id));
    } catch (error) {
      setNotes([{ kind: 'fail', text: labelFailure(error, markText('Could not save')) }]);
    }
  };

  const printAll = async () => {
    setBusy(true);
    setNotes([]);
    try {
      const size = labelSize();
      const language = labelLanguage();
      const result = await printInBlocks(labelBlocks(plan.items, plan.ids), (labels) => print(labelBytes(language, size, labels)));
      const out: Note[] = [];
      if (result.error !== null) {
        const e = result.error;
        out.push({ kind: 'fail', text: e instanceof Error && e.message ? e.message : translate('Could not print') });
      }
      if (result.sent.length) {
        try {
          setEntries(entriesOf(await markPosLabelsPrinted({ ids: result.sent })));
          if (result.error === null) out.push({ kind: 'ok', text: translate('Sent to the label printer.') });
        } catch (error) {
          out.push({ kind: 'fail', text: translateWith('The labels were sent to the printer, but the list could not be updated: {0}', labelFailure(error, markText('Could not save'))) });
        }
      }
      setNotes(out);
    } finally {
      setBusy(false);
    }
  };

  let body;
  if (!online) body = <p className="labels-note" role="status">{translate('The label list needs the internet.')}</p>;
  else if (loadError) body = <p className="labels-note" role="alert">{loadError}</p>;
  else if (entries === null) body = <p className="labels-note" role="status">{translate('Reading…')}</p>;
  else if (entries.length === 0) body = <p className="labels-note">{translate('No labels are waiting. Add an item from Price check, or from the Palvento phone.')}</p>;
  else {
    body = (
      <>
        <ul className="labels-rows" aria-label={translate('Label list')}>
          {entries.map((e) => (
            <li key={e.id} className="labels-row">
              <span className="labels-row-text">
                <strong>{e.name}</strong>
                {!entryCode(e) && <>{' · '}<span className="labels-warn">{translate('no barcode or SKU')}</span></>}
                {' · '}{plural('{0} label', '{0} labels', e.qty)}
              </span>
              <button type="button" className="btn" disabled={busy} onClick={() => { void remove(e.id); }}>{translate('Remove')}</button>
            </li>
          ))}
        </ul>
        {plan.noCode.length > 0 && <p className="labels-note">{translateWith('Not printed, because they have no barcode or SKU: {0}', plan.noCode.join(', '))}</p>}
        {!printer && <p className="labels-note" role="status">{translate('No label printer is set up on this computer. Set it up in Quorvel, under Invoice & Print.')}</p>}
        <div className="labels-actions">
          <button type="button" className="btn primary" disabled={busy || !printer || count === 0} onClick={() => { void printAll(); }}>
            {plural('Print {0} label', 'Print {0} labels', count)}
          </button>
        </div>
      </>
    );
  }
  return (
    <Modal title={translate('Label list')} onClose={close} wide>
      <div className="labels-dlg">
        {body}
        {notes.map((n, i) => <p key={i} className="labels-note" data-kind={n.kind} role={n.kind === 'fail' ? 'alert' : 'status'}>{n.text}</p>)}
      </div>
    </Modal>
  );
}
