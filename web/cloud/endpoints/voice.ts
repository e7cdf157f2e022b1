// The cloud's reading of a recorded piece.
import { apiRequest } from '../api';

export type CloudTranscript = { transcript?: string | null; languageCode?: string | null; asSpoken?: string | null };

export function transcribeVoice(file: Blob): Promise<CloudTranscript> {
  const form = new FormData();
  form.append('file', file, 'note.webm');
  return apiRequest<CloudTranscript>('/voice/transcribe', { method: 'POST', body: form });
}
