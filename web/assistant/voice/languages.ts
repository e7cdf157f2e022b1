// The languages the voice screen lists, and the event that hands a question to the assistant.

export type VoiceLanguage = { tag: string; label: string; english: string };

export const VOICE_LANGUAGES: ReadonlyArray<VoiceLanguage> = [
  { tag: 'gu-IN', label: 'ગુજરાતી', english: 'Gujarati' },
  { tag: 'hi-IN', label: 'हिन्दी', english: 'Hindi' },
  { tag: 'en-IN', label: 'English', english: 'English' },
  { tag: 'mr-IN', label: 'मराठी', english: 'Marathi' },
  { tag: 'pa-IN', label: 'ਪੰਜਾਬੀ', english: 'Punjabi' },
  { tag: 'bn-IN', label: 'বাংলা', english: 'Bengali' },
  { tag: 'ta-IN', label: 'தமிழ்', english: 'Tamil' },
  { tag: 'te-IN', label: 'తెలుగు', english: 'Telugu' },
  { tag: 'kn-IN', label: 'ಕನ್ನಡ', english: 'Kannada' },
  { tag: 'ml-IN', label: 'മലയാളം', english: 'Malayalam' },
  { tag: 'od-IN', label: 'ଓଡ଼ିଆ', english: 'Odia' },
];

const langPart = (tag: string) => tag.split('-')[0].toLowerCase();

export function voiceLanguageOf(tag: string | null | undefined): VoiceLanguage | null {
  if (!tag) return null;
  const want = langPart(tag);
  return VOICE_LANGUAGES.find((l) => langPart(l.tag) === want) ?? null;
}

export type AskQuestion =
  | { message: string; languageCode: string | null; asSpoken: string | null; typed?: undefined }
  | { message: string; languageCode: null; typed: true };

export const ASK_EVENT = 'vq:ask';

export function sendAskEvent(q: AskQuestion, target: EventTarget = window): boolean {
  const message = q.message.trim();
  if (message === '') return false;
  target.dispatchEvent(new CustomEvent(ASK_EVENT, { detail: { ...q, message } }));
  return true;
}

/** 7 → "0:07", 65 → "1:05". */
export function clockText(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}
