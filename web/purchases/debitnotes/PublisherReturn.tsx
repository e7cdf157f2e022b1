// A school-kit shop's end of season: unsold books named by their publisher go back, and the cloud
// drafts one supplier debit note for each purchase bill they came in on. The drafts are checked and
// issued on the debit note screen like any other.
import { useEffect, useRef, useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogueTrades';
import { markText, translate, translateWith } from '../../i18n/translate';
import { Modal } from '../../shell/kit/Modal';
import { useOnline } from '../../shell/state/hooks';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { parseQtyMillis } from '../../billing/helpers';
import { submissionFor, type Submission } from '../../sales/kit/submission';
import { isRefusal } from '../editor/submit';

export interface PublisherBook {
  productId: string; name?: string | null; publisher?: string | null; onHand?: string | number | null;
  returnable?: string | number | null; supplier?: string | null;
}
interface StockReply { publishers?: unknown; items?: unknown }
interface ReturnReply { items?: Array<{ productId?: string; returned?: string | number | null; error?: string | null }> }

// Read only once the typing pauses, so a publisher's name is not asked letter by letter.
const READ_AFTER_MS = 250;
const QTY_FORM = /^\d{1,6}(\.\d{1,3})?$/;

/** A typed quantity is marked when it is not a quantity, not above 0, or more than may go back. */
export function bookQtyBad(text: string, returnable: PublisherBook['returnable']): boolean {
  const t = text.trim();
  if (t === '') return false;
  if (!QTY_FORM.test(t)) return true;
  const q = parseQtyMillis(t);
  const can = parseQtyMillis(String(returnable ?? '0')) ?? 0;
  return q === null || q <= 0 || q > can;
}

const errText = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : translate(fallback));

export function PublisherReturn({ onClose, onMade }: { onClose: () => void; onMade: () => void }) {
  const online = useOnline();
  const [publisher, setPublisher] = useState('');
  const [publishers, setPublishers] = useState<string[]>([]);
  const [books, setBooks] = useState<PublisherBook[] | null>(null);
  const [reading, setReading] = useState(false);
  const [readError, setReadError] = useState<string | null>(null);
  const [qty, setQty] = useState<Record<string, string>>({});
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [result, setResult] = useState<string[]>([]);
  const asked = useRef(0);
  // A lost reply keeps the key for the next press, so the drafts are made once; a refusal starts a new one.
  const submission = useRef<Submission>(null);

  useEffect(() => {
    if (!online) return undefined;
    const n = ++asked.current;
    const timer = setTimeout(() => {
      setReading(true); setReadError(null);
      const text = publisher.trim();
      tradeCalls.getStationeryPublisherStock<StockReply>(text ? { publisher: text } : {})
        .then((r) => {
          if (n !== asked.current) return;
          setPublishers(Array.isArray(r?.publishers) ? r.publishers.filter((p): p is string => typeof p === 'string') : []);
          setBooks(Array.isArray(r?.items) ? (r.items as PublisherBook[]) : []);
        })
        .catch((e: unknown) => { if (n === asked.current) { setBooks(null); setReadError(errText(e, markText('Could not read the books.'))); } })
        .finally(() => { if (n === asked.current) setReading(false); });
    }, READ_AFTER_MS);
    return () => clearTimeout(timer);
  }, [publisher, online]);

  const list = books ?? [];
  const picked = list.filter((b) => (qty[b.productId] ?? '').trim() !== '');
  const marked = list.some((b) => bookQtyBad(qty[b.productId] ?? '', b.returnable));
  const ready = picked.length > 0 && !marked && online && !busy;

  const send = async () => {
    if (!ready) return;
    setBusy(true); setError(null); setResult([]);
    const body = { items: picked.map((b) => ({ productId: b.productId, quantity: qty[b.productId]!.trim() })) };
    const s = submissionFor(submission.current, body);
    submission.current = s;
    try {
      const r = await tradeCalls.createStationeryPublisherReturn<ReturnReply>(body, { key: s.key });
      submission.current = null;
      const nameOf = (id: string | undefined) => list.find((b) => b.productId === id)?.name || id || '';
      setResult((r?.items ?? []).map((x) => (x.error
        ? `${nameOf(x.productId)}: ${x.error}`
        : translateWith('{0}: {1} drafted for return.', nameOf(x.productId), String(x.returned ?? '')))));
      setQty({});
      onMade();
    } catch (e) {
      if (isRefusal(e)) submission.current = null;
      setError(errText(e, markText('Could not make the returns.')));
    }
    setBusy(false);
  };

  return (
    <Modal wide title={translate('Return unsold books to the publisher')} onClose={onClose}>
      <p className="muted">{translate('Pick the books going back. A draft return is made for each purchase bill they came in on; check and issue it under Drafts.')}</p>
      {!online && <div className="notice" role="status">{translate('Returning books needs the internet. Connect and try again.')}</div>}
      <label className="field">{translate('Publisher')}
        <input list="pr-publishers" value={publisher} placeholder={translate('e.g. Navneet Publications')} onChange={(e) => setPublisher(e.target.value)} />
        <datalist id="pr-publishers">{publishers.map((p) => <option key={p} value={p} />)}</datalist>
      </label>
      {readError && <div className="error" role="alert">{readError}</div>}
      {reading && !books && <SkeletonRows count={3} />}
      {books && books.length === 0 && !reading && (
        <div className="muted">{translate('No books in stock name this publisher. Type the publisher on the book (Add item › Publisher).')}</div>
      )}
      {list.length > 0 && (
        <ul className="pr-books" style={{ listStyle: 'none', padding: 0, margin: '8px 0' }}>
          {list.map((b) => {
            const text = qty[b.productId] ?? '';
            const none = (parseQtyMillis(String(b.returnable ?? '0')) ?? 0) <= 0;
            const facts = [b.publisher, translateWith('{0} in stock', String(b.onHand ?? 0)), translateWith('{0} can go back', String(b.returnable ?? 0)),
              b.supplier ? translateWith('Bought from {0}', b.supplier) : null].filter(Boolean).join(' · ');
            return (
              <li key={b.productId} className="row" data-testid="publisher-book" style={{ gap: 8, alignItems: 'center', padding: '4px 0', flexWrap: 'wrap' }}>
                <div style={{ flex: 1, minWidth: 200 }}><b>{b.name}</b><div className="muted" style={{ fontSize: 12 }}>{facts}</div></div>
                <input aria-label={translateWith('Books of {0} going back', b.name ?? '')} inputMode="decimal" placeholder="0" size={6} value={text} disabled={none}
                  className={bookQtyBad(text, b.returnable) ? 'bad' : undefined} onChange={(e) => setQty((q) => ({ ...q, [b.productId]: e.target.value }))} />
              </li>
            );
          })}
        </ul>
      )}
      {error && <div className="error" role="alert">{error}</div>}
      {result.length > 0 && <ul className="pr-result" role="status">{result.map((t, i) => <li key={i}>{t}</li>)}</ul>}
      <div className="row" style={{ justifyContent: 'flex-end', gap: 8, marginTop: 10 }}>
        <button type="button" className="btn" onClick={onClose}>{translate('Close')}</button>
        <button type="button" className="btn primary" disabled={!ready} onClick={() => void send()}>{busy ? translate('Making…') : translate('Make draft returns')}</button>
      </div>
    </Modal>
  );
}
