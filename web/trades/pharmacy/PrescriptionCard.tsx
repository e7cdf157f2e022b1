// The prescription photo of a saved chemist's bill: shown and removed, or taken with the
// customer's consent and kept with the bill in the cloud. Needs the internet.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { markText, translate } from '../../i18n/translate';
import { useOnline } from '../../shell/state/hooks';
import { useLoad } from '../../shell/state/useLoad';
import { prepareRxPhoto } from './RxPhotoPicker';

export const RX_NEEDS_INTERNET = markText('The prescription photo needs the internet.');

const messageOf = (e: unknown) => (e instanceof Error && e.message ? e.message : translate('Could not save the photo. Try again.'));

export function PrescriptionCard({ invoiceId }: { invoiceId: string }) {
  const online = useOnline();
  return (
    <div className="card rx-card" role="region" aria-label={translate('Prescription')} style={{ padding: '12px 16px', borderRadius: 12 }}>
      <div style={{ fontWeight: 600, marginBottom: 6 }}>{translate('Prescription')}</div>
      {online ? <OnlineCard invoiceId={invoiceId} /> : <div className="muted" role="note">{translate(RX_NEEDS_INTERNET)}</div>}
    </div>
  );
}

function OnlineCard({ invoiceId }: { invoiceId: string }) {
  const consent = useLoad(() => tradeCalls.getPharmacyConsentText<{ text?: string }>(), []);
  // A failed read means the bill has no photo.
  const photo = useLoad(() => tradeCalls.getPharmacyPrescription<{ imageDataUrl?: string }>(invoiceId).then((r) => r?.imageDataUrl ?? null, () => null), [invoiceId]);
  const [agreed, setAgreed] = useState(false);
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const act = async (fn: () => Promise<unknown>) => {
    setBusy(true);
    setProblem(null);
    try { await fn(); photo.reload(); } catch (e) { setProblem(messageOf(e)); } finally { setBusy(false); }
  };
  const pick = async (file: File | undefined) => {
    if (!file || !agreed) return;
    const r = await prepareRxPhoto(file);
    if ('problem' in r) { setProblem(translate(r.problem)); return; }
    await act(() => tradeCalls.savePharmacyPrescription(invoiceId, { imageDataUrl: r.dataUrl, consent: agreed }));
  };
  if (photo.loading && photo.data === null) return <div className="skeleton" style={{ height: 60 }} />;
  const url = photo.data;
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 6, alignItems: 'flex-start' }}>
      {url ? (
        <>
          <img src={url} alt={translate('Prescription photo')} style={{ maxWidth: 260, maxHeight: 200, objectFit: 'contain', borderRadius: 8 }} />
          <button type="button" className="btn" disabled={busy} onClick={() => void act(() => tradeCalls.deletePharmacyPrescription(invoiceId))}>
            {translate('Remove photo')}</button>
        </>
      ) : (
        <>
          {consent.data?.text && <span className="muted" style={{ fontSize: 13 }}>{translate(consent.data.text)}</span>}
          <label className="row" style={{ gap: 6 }}>
            <input type="checkbox" role="switch" checked={agreed} onChange={(e) => setAgreed(e.target.checked)} />{translate('The customer agrees')}
          </label>
          <label className={`btn${agreed && !busy ? '' : ' disabled'}`} aria-disabled={!agreed || busy}>
            {translate('Upload photo')}
            <input type="file" accept="image/*" disabled={!agreed || busy} hidden onChange={(e) => { void pick(e.target.files?.[0]); e.target.value = ''; }} />
          </label>
          <span className="muted" style={{ fontSize: 12 }}>{translate('Kept private with this bill. Never printed or shared.')}</span>
        </>
      )}
      {problem && <span className="g-danger" role="alert">{problem}</span>}
    </div>
  );
}
