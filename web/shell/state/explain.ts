// One explainer for every failure a screen can meet: a plain title, what happened, what to do,
// and whether trying again can help. Texts are English keys, translated where they are shown.
import { ApiError } from '../../cloud/errors';
import { markText } from '../../i18n/translate';

export type ErrorExplanation = { title: string; body: string; hint: string | null; retryable: boolean };

export function explainError(error: unknown): ErrorExplanation {
  if (!(error instanceof ApiError)) {
    return {
      title: markText('Could not reach Quorvel'),
      body: markText('The request did not get through. Your books are untouched.'),
      hint: markText('Check the connection and try again.'),
      retryable: true,
    };
  }
  const s = error.status;
  const server = (title: string, hint: string | null, retryable: boolean): ErrorExplanation =>
    ({ title, body: error.message, hint, retryable });
  if (s === 401) {
    return {
      title: markText('You were signed out'),
      body: markText('For safety, a session ends after a while on a device.'),
      hint: markText('Sign in again and you will come straight back to this screen.'),
      retryable: false,
    };
  }
  if (s === 403 && error.message.startsWith('Module is disabled for this business')) {
    return {
      title: markText('This part of the app is switched off'),
      body: markText('It is off for this shop in Settings → Modules. Turning it on there brings it back — nothing was deleted.'),
      hint: markText('Only the owner or an admin can switch modules.'),
      retryable: false,
    };
  }
  if (s === 403) return server(markText('Your role does not allow this'), markText('Ask the owner to change your permissions under Settings → Team & Roles.'), false);
  if (s === 404) return server(markText('Not found'), markText('It may have been deleted or belong to another business.'), false);
  if (s === 409) return server(markText('That clashes with something already saved'), null, false);
  if (s === 429) {
    return {
      title: markText('Too many tries'),
      body: markText('You have asked for that more times than we allow in a minute.'),
      hint: markText('Wait a moment and try once more.'),
      retryable: true,
    };
  }
  if (s >= 500) {
    return {
      title: markText('Something went wrong at our end'),
      body: markText('Your data is safe and nothing was saved half-way.'),
      hint: markText('Try again in a moment. If it keeps happening, tell us from Help & Support.'),
      retryable: true,
    };
  }
  return server(markText('That did not go through'), null, true);
}
