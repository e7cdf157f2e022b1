// The row of actions of a document in lists and views: Share, Print, Edit and a "More actions"
// menu (the caller's items, the picture and the PDF, then the caller's dangerous ones).
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { saveBlobAs } from '../../cloud/desktop';
import { translate } from '../../i18n/translate';
import { Modal } from '../../shell/kit/Modal';
import { downloadDocumentPdf } from '../delivery';
import { chosenPrintFormat, printDocument } from '../printing';
import { downloadFileName, shareAsImage, useShareActions } from './documentShare';
import { SharePanel, type ShareTarget } from './SharePanel';

export interface DocMenuItem {
  label: string;
  run?: () => Promise<unknown> | unknown;
  panel?: ReactNode;
  danger?: boolean;
}

/** The document (or plain text) to share, and the row's own extras. */
export interface DocActionBarProps extends ShareTarget {
  onEdit?: () => void;
  menu?: DocMenuItem[];
  compact?: boolean;
}

/** Room under the button below which the menu opens upwards. */
export const MENU_ROOM_PX = 280;

export function DocActionBar(props: DocActionBarProps) {
  const { output, id, number, totalPaise, text, onEdit, menu = [], compact, template } = props;
  const act = useShareActions();
  const [open, setOpen] = useState(false);
  const [up, setUp] = useState(false);
  const [dialog, setDialog] = useState<{ title: string; body: ReactNode } | null>(null);
  const rowRef = useRef<HTMLDivElement>(null);
  const moreRef = useRef<HTMLButtonElement>(null);
  const fileName = (ext: 'pdf' | 'png') => downloadFileName(output, number || id, ext);

  useLayoutEffect(() => {
    if (!open || !moreRef.current) return;
    setUp(window.innerHeight - moreRef.current.getBoundingClientRect().bottom < MENU_ROOM_PX);
  }, [open]);
  useEffect(() => {
    if (!open) return;
    const away = (e: MouseEvent) => { if (!rowRef.current?.contains(e.target as Node)) setOpen(false); };
    document.addEventListener('mousedown', away);
    return () => document.removeEventListener('mousedown', away);
  }, [open]);

  const items: DocMenuItem[] = [
    ...menu.filter((m) => !m.danger),
    ...(output ? [
      { label: translate('Share as image'), run: () => shareAsImage(output, id, fileName('png'), template) },
      { label: translate('Download PDF'), run: async () => { await saveBlobAs(await downloadDocumentPdf(output, id, chosenPrintFormat(), { template }), fileName('pdf')); } },
    ] : []),
    ...menu.filter((m) => m.danger),
  ];
  const canShare = Boolean(number) && Boolean(output || text || typeof totalPaise === 'number');
  const busy = act.busy !== null;

  const choose = (item: DocMenuItem) => {
    setOpen(false);
    if (item.panel) { setDialog({ title: item.label, body: item.panel }); return; }
    if (item.run) void act.run('menu', async () => { await item.run!(); });
  };

  return (
    <div className="doc-actions" ref={rowRef} onClick={(e) => e.stopPropagation()}>
      <div className="row" style={{ gap: compact ? 4 : 8, position: 'relative', alignItems: 'center', flexWrap: 'wrap' }}>
        {canShare && <button type="button" className="btn" disabled={busy}
          onClick={() => setDialog({ title: translate('Share'), body: <SharePanel target={props} fileName={fileName} /> })}>{translate('Share')}</button>}
        {output && <button type="button" className="btn" disabled={busy}
          onClick={() => void act.run('print', () => printDocument(output, id, { template }).then(() => null))}>
          {act.busy === 'print' ? translate('Printing…') : translate('Print')}</button>}
        {onEdit && <button type="button" className="btn" disabled={busy} onClick={onEdit}>{translate('Edit')}</button>}
        {items.length > 0 && (
          <span style={{ position: 'relative' }}>
            <button ref={moreRef} type="button" className="btn" aria-label={translate('More actions')} aria-haspopup="menu"
              aria-expanded={open} disabled={busy} onClick={() => setOpen((o) => !o)}>⋮</button>
            {open && (
              <div role="menu" className="card doc-menu" data-up={up ? 'yes' : 'no'}
                style={{ position: 'absolute', right: 0, minWidth: 220, zIndex: 40, padding: 4, display: 'flex', flexDirection: 'column',
                  ...(up ? { bottom: '100%', marginBottom: 4 } : { top: '100%', marginTop: 4 }) }}>
                {items.map((m) => (
                  <button key={m.label} type="button" role="menuitem" className="btn link"
                    style={{ textAlign: 'left', justifyContent: 'flex-start', ...(m.danger ? { color: 'var(--danger, #b42318)' } : {}) }}
                    onClick={() => choose(m)}>{m.label}</button>
                ))}
              </div>
            )}
          </span>
        )}
        {act.busy && act.busy !== 'print' && <span className="muted">{translate('Working…')}</span>}
      </div>
      {act.error && <div className="error" role="alert">{act.error}</div>}
      {dialog && <Modal title={dialog.title} onClose={() => setDialog(null)} wide>{dialog.body}</Modal>}
    </div>
  );
}
