// "Continue with Google" inside the desktop shell; a plain line where the build has no client id.
import { useState } from 'react';
import { isPackagedBuild } from '../cloud/bridge';
import { translate } from '../i18n/translate';
import { getGoogleDesktopCode, googleClientId } from './google';
import { loginWithGoogleDesktop, type SignInOutcome } from './service';

function GoogleMark() {
  return (
    <svg width="18" height="18" viewBox="0 0 48 48" aria-hidden="true">
      <path fill="#EA4335" d="M24 9.5c3.5 0 6.6 1.2 9 3.5l6.7-6.7C35.6 2.4 30.2 0 24 0 14.6 0 6.6 5.4 2.7 13.3l7.8 6C12.4 13.7 17.7 9.5 24 9.5z" />
      <path fill="#4285F4" d="M46.1 24.5c0-1.6-.1-3.1-.4-4.5H24v9h12.4c-.5 2.9-2.2 5.3-4.6 6.9l7.4 5.7c4.3-4 6.9-9.9 6.9-17.1z" />
      <path fill="#FBBC05" d="M10.5 28.7A14.5 14.5 0 0 1 9.5 24c0-1.6.3-3.2.8-4.7l-7.8-6A24 24 0 0 0 0 24c0 3.9.9 7.5 2.6 10.7l7.9-6z" />
      <path fill="#34A853" d="M24 48c6.5 0 11.9-2.1 15.9-5.8l-7.4-5.7c-2.1 1.4-4.8 2.3-8.5 2.3-6.3 0-11.6-4.2-13.5-9.9l-7.9 6C6.5 42.6 14.6 48 24 48z" />
    </svg>
  );
}

export function GoogleSignInButton({ run, busy }: { run: (call: () => Promise<SignInOutcome>) => void; busy: boolean }) {
  const [flowing, setFlowing] = useState(false);
  if (!googleClientId()) {
    return <p className="muted">{translate('Google sign-in is not set up in this build — use your password or a one-time code here.')}</p>;
  }
  if (!isPackagedBuild()) return null;
  const click = () => run(async () => {
    setFlowing(true);
    try {
      return await loginWithGoogleDesktop(await getGoogleDesktopCode());
    } finally {
      setFlowing(false);
    }
  });
  return (
    <div className="auth-google">
      <button type="button" className="social-btn" style={{ width: '100%', justifyContent: 'center' }} disabled={busy || flowing} onClick={click}>
        <GoogleMark /> {flowing ? translate('Waiting for your browser…') : translate('Continue with Google')}
      </button>
    </div>
  );
}
