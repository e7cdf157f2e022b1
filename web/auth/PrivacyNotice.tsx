// The privacy notice, in the current language (English where a text is missing).
import { invokeCommand, isPackagedBuild } from '../cloud/bridge';
import { markText, translate, translateWith } from '../i18n/translate';
import { Modal } from '../shell/kit/Modal';

export const NOTICE_VERSION = '2.1';

export const POLICY_SECTIONS: ReadonlyArray<{ id: string; heading: string; paras: readonly string[] }> = [
  { id: 'who', heading: markText('Who we are'), paras: [markText('Palvento is the counter edition of Quorvel, billing software for shops and trades in India. The maker of Quorvel looks after the data you keep in it.')] },
  { id: 'collect', heading: markText('What we collect'), paras: [markText('Your name, e-mail address and mobile number, your shop\'s details, and the bills, items, customers and payments you enter.')] },
  { id: 'why', heading: markText('Why we use it'), paras: [markText('To run your billing and books, keep your account safe, send the messages you ask for, and meet the law on tax records.')] },
  { id: 'share', heading: markText('Who receives your data'), paras: [markText('Only the services that run Quorvel for us, your accountant if you invite one, and the tax portals when you file. We do not sell your data.')] },
  { id: 'where', heading: markText('Where your data is kept'), paras: [markText('On our servers in India, and on this computer for billing without the internet.')] },
  { id: 'keep', heading: markText('How long we keep it'), paras: [markText('As long as your account is open, and tax records for as long as the law asks.')] },
  { id: 'ai', heading: markText('AI help'), paras: [markText('When you use the assistant or scanning, the text or picture is read to prepare your entry. You check every entry before it is saved.')] },
  { id: 'rights', heading: markText('Your rights'), paras: [markText('You can see, correct and export your data, and withdraw a consent you gave.')] },
  { id: 'delete', heading: markText('Deleting your account or your business'), paras: [markText('The owner can delete a business in Quorvel. Tax records we must keep are kept, then removed.')] },
  { id: 'children', heading: markText('Children'), paras: [markText('Quorvel is for businesses and is not meant for children.')] },
  { id: 'safe', heading: markText('Keeping your data safe'), paras: [markText('Your data travels encrypted, sign-in can use two-step login, and the app can be locked with a PIN.')] },
  { id: 'grievance', heading: markText('Questions and complaints'), paras: [markText('Write to us from Help & Support in Quorvel. Our grievance officer answers within the time the law sets.')] },
  { id: 'changes', heading: markText('Changes to this notice'), paras: [markText('When this notice changes, we show the new version in the app before it applies.')] },
];

// The maker's page is a deployment setting; without one the link is left out.
function privacyPageUrl(): string {
  return String(import.meta.env.VITE_PRIVACY_URL ?? '').trim();
}

function openOutside(url: string): void {
  if (isPackagedBuild()) void invokeCommand('plugin:opener|open_url', { url }).catch(() => {});
  else window.open(url, '_blank', 'noopener');
}

export function PrivacyNotice({ onClose }: { onClose: () => void }) {
  const title = translate('Privacy policy');
  const url = privacyPageUrl();
  return (
    <Modal title={title} onClose={onClose} wide>
      <div className="row" style={{ gap: 8, alignItems: 'center' }}>
        <span className="pill draft">{translate('Draft — under legal review')}</span>
        <span className="muted">{translateWith('Notice version {0}', NOTICE_VERSION)}</span>
      </div>
      <div className="policy-box" role="region" aria-label={title} tabIndex={0}>
        {POLICY_SECTIONS.map((s) => (
          <section key={s.id} id={`policy-${s.id}`}>
            <h4>{translate(s.heading)}</h4>
            {s.paras.map((p) => <p key={p}>{translate(p)}</p>)}
          </section>
        ))}
      </div>
      {url && (
        <p>{translate('The longer version is on our website:')}{' '}
          <a href={url} onClick={(e) => { e.preventDefault(); openOutside(url); }}>{url}</a></p>
      )}
      <div className="row" style={{ justifyContent: 'flex-end' }}>
        <button type="button" className="btn" onClick={onClose}>{translate('Close')}</button>
      </div>
    </Modal>
  );
}
