// What a failed export says: the server's own text, else that the file could not be downloaded.
import { ApiError } from '../../cloud/errors';
import { translateWith } from '../../i18n/translate';
import { actionErrorText } from '../../shell/kit/useAction';

export function downloadFailureText(e: unknown): string {
  if (e instanceof ApiError) return e.message || translateWith('Could not download that file ({0})', e.status);
  return actionErrorText(e);
}
