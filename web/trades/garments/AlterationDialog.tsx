// The "+ Alteration" dialog: the shop's own stitching and alteration services, and the usual two
// it has not made yet, which are made (online) with a question to the CA about SAC and rate.
import { useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { Modal } from '../../shell/kit/Modal';
import { postJson } from '../../cloud/endpoints/request';
import { percentTrimmed } from '../desk/amounts';
import { ASK_CA_REASON, type AlterationSuggestion, type KeptService } from './alteration';

export function AlterationDialog<S extends KeptService>({ yours, suggest, online, pick, made, close }: {
  yours: readonly S[]; suggest: readonly AlterationSuggestion[]; online: boolean;
  pick: (s: S) => void; made: () => Promise<void>; close: () => void;
}) {
  const [busy, setBusy] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const add = async (g: AlterationSuggestion) => {
    setBusy(g.key); setError(null);
    try {
      await postJson('/service-items', { name: translate(g.name), sacCode: g.sacCode, askCa: { reason: ASK_CA_REASON } });
      await made();
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : translate('Could not add the service.'));
    } finally { setBusy(null); }
  };
  return (
    <Modal title={translate('+ Alteration')} onClose={close}>
      {yours.length > 0 && (
        <>
          <b>{translate('Your services')}</b>
          {yours.map((s) => (
            <div key={s.id} className="row" style={{ gap: 8 }}>
              <button type="button" className="btn link" onClick={() => pick(s)}>{s.name}</button>
              <span className="muted">{s.sacCode ? translateWith('SAC {0}', s.sacCode) : translate('missing')}</span>
            </div>
          ))}
        </>
      )}
      {suggest.length > 0 && (
        <>
          <b>{translate('Add one of these (suggested)')}</b>
          {suggest.map((g) => (
            <div key={g.key} className="row" style={{ gap: 8 }}>
              <button type="button" className="btn" disabled={!online || busy !== null} onClick={() => void add(g)}>
                {translate(g.name)}{busy === g.key ? ' …' : ''}
              </button>
              <span className="muted">{translateWith('SAC {0}', g.sacCode)} · {percentTrimmed(g.rateBps)}%</span>
            </div>
          ))}
          <p className="muted">{translate('The SAC and the rate are only suggestions - your CA should confirm them. It is saved as a service of your shop and the question goes to your CA.')}</p>
          {!online && <p className="notice" role="status">{translate('Connect once to add an alteration service. Your bill stays as it is.')}</p>}
        </>
      )}
      {error && <div className="error" role="alert">{error}</div>}
    </Modal>
  );
}
